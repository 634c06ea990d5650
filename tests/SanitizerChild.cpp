// A program that makes the sanitizer report it is told to, after writing its process number on its
// standard output: "leak" leaves a block unreachable, "overflow" overflows a signed number. It ends with
// status 1 where no report ends it first.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Blocks left unreachable: many, each one's address overwritten by the next, since the leak check takes
// any word of the stack for a pointer and the address of the last may linger there (under clang it does).
void* volatile lost;
__attribute__((noinline)) void Lose() {
    for (int i = 0; i < 64; ++i)
        lost = std::malloc(40);
    lost = nullptr;
}

int main(int argc, char** argv) {
    std::printf("%ld\n", static_cast<long>(::getpid()));
    std::fflush(stdout);
    const char* how = argc > 1 ? argv[1] : "";
    if (!std::strcmp(how, "leak")) Lose();
    if (!std::strcmp(how, "overflow")) {
        volatile int n = INT_MAX;
        std::printf("%d\n", n + 1);
    }
    return 1;
}
