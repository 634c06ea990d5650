// The image's static objects, destroyed by the image's own unload once the module's cleanup is done, on
// every road the image goes: at dlclose, or at the process's exit when the C library kept the image loaded
// past dlclose (a library it pulls in, RTLD_NODELETE, a destructor registered for each thread). Left to the
// C library, they would be destroyed at exit among every other image's objects, before the image's unload
// runs, which would then find them gone. The image is linked with --wrap=__cxa_atexit: every destructor of
// a static object, and every atexit, of the image's code is registered here.
#include "module/MainBlock.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>

extern "C" {
extern void* __dso_handle;
int __real___cxa_atexit(void (*fn)(void*), void* arg, void* dso);
int __wrap___cxa_atexit(void (*fn)(void*), void* arg, void* dso);
}

namespace {

struct TExit {
    void (*fn)(void*);
    void* arg;
};

// In the order registered; memory of the C library's allocator, freed once all have run.
std::mutex lock;
TExit* exits = nullptr;
size_t count = 0, room = 0;

} // namespace

int __wrap___cxa_atexit(void (*fn)(void*), void* arg, void* dso) {
    // What is registered for another image stays the C library's.
    if (dso != &__dso_handle) return __real___cxa_atexit(fn, arg, dso);
    const std::lock_guard<std::mutex> held(lock);
    if (count == room) {
        const size_t more = room == 0 ? 64 : room * 2;
        void* grown = std::realloc(exits, more * sizeof(TExit));
        if (!grown) return -1;
        exits = static_cast<TExit*>(grown);
        room = more;
    }
    exits[count++] = {fn, arg};
    return 0;
}

namespace module {

void DestroyImageStatics() {
    // The last registered first; one a destructor registers (a static object it makes) runs too.
    for (;;) {
        TExit e;
        {
            const std::lock_guard<std::mutex> held(lock);
            if (count == 0) {
                std::free(exits);
                exits = nullptr;
                room = 0;
                return;
            }
            e = exits[--count];
        }
        e.fn(e.arg);
    }
}

} // namespace module
