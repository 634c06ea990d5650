// A child process that does some work, says it is ready and then waits to be signalled: for the
// tests of what a signal that ends a run leaves behind.
#pragma once

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zp_test {

// Runs work in a child, sends it the signals in turn once it is ready and returns its wait status
// (-1 when it could not be started). work runs in the child only; the child never returns from it
// into the test.
inline int SignalledChild(const std::function<void()>& work, std::initializer_list<int> toSend) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::close(ready[0]);
        // A signal that dumps core (QUIT) leaves no core file of the child's.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        work();
        const char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(120);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool started = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (started)
        for (int sig : toSend)
            ::kill(child, sig);
    else
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return started ? status : -1;
}

} // namespace zp_test
