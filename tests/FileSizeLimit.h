// A write that meets the process's file-size limit (RLIMIT_FSIZE: ulimit -f, a service's LimitFSIZE=),
// tried in a child process: for the tests of the writers that must take the limit as a failed write
// (EFBIG) told in the module's words, leave nothing behind and leave the process's signal settings as
// they were.
#pragma once

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zp_test {

// SIGXFSZ as the process and this thread hold it: its disposition, whether the thread blocks it and
// whether one is pending.
struct TFileSizeSignal {
    void* handler = nullptr;
    int flags = 0;
    bool blocked = false;
    bool pending = false;

    static TFileSizeSignal Now() {
        TFileSizeSignal s;
        struct sigaction a {};
        ::sigaction(SIGXFSZ, nullptr, &a);
        s.handler = reinterpret_cast<void*>(a.sa_handler);
        s.flags = a.sa_flags;
        sigset_t mask, pending;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        s.blocked = sigismember(&mask, SIGXFSZ) == 1;
        ::sigpending(&pending);
        s.pending = sigismember(&pending, SIGXFSZ) == 1;
        return s;
    }
    bool operator==(const TFileSizeSignal&) const = default;
};

// Runs `first` (when given), sets the soft file-size limit to `limit` bytes, runs `write` and ends the
// process: status 0 when it threw an rtl::Exception whose message is `expected`, `left()` (what the write
// left that it should not) is empty and SIGXFSZ is as it was before; status 1 otherwise, with what differed
// on the standard error stream. A write that the limit ends by its signal dies of SIGXFSZ instead. The
// statement of a death test (EXPECT_FAILS_AT_FILE_SIZE_LIMIT).
[[noreturn]] inline void WriteAtFileSizeLimit(rlim_t limit, const std::function<void()>& write,
                                              const std::string& expected,
                                              const std::function<std::string()>& left,
                                              const std::function<void()>& first = nullptr) {
    // What the process holds before the write, as it may (SIGXFSZ blocked, or ignored).
    if (first) first();
    const TFileSizeSignal before = TFileSizeSignal::Now();
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) {
        std::fprintf(stderr, "no file-size limit set\n");
        std::exit(1);
    }
    std::string message = "(nothing thrown)";
    try {
        write();
    } catch (const rtl::Exception& e) {
        message = e.Message;
    }
    const TFileSizeSignal after = TFileSizeSignal::Now();
    bool ok = true;
    if (message != expected) {
        std::fprintf(stderr, "message: %s\nexpected: %s\n", message.c_str(), expected.c_str());
        ok = false;
    }
    if (const std::string l = left(); !l.empty()) {
        std::fprintf(stderr, "left behind: %s\n", l.c_str());
        ok = false;
    }
    if (!(after == before)) {
        std::fprintf(
            stderr, "SIGXFSZ changed: handler %p -> %p, flags %d -> %d, blocked %d -> %d, pending %d -> %d\n",
            before.handler, after.handler, before.flags, after.flags, before.blocked, after.blocked,
            before.pending, after.pending);
        ok = false;
    }
    // Ended as a process ends (exit, not _exit): what a library left in a stream is written then, as it
    // would be at the end of a run.
    std::exit(ok ? 0 : 1);
}

} // namespace zp_test

// Expects the write to fail at the limit as WriteAtFileSizeLimit (given the same arguments) says, in a child
// of the death tests' "threadsafe" style (the child runs the test program anew up to here: no thread of
// this one is copied half-way through).
#define EXPECT_FAILS_AT_FILE_SIZE_LIMIT(...)                                                                 \
    do {                                                                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        EXPECT_EXIT(zp_test::WriteAtFileSizeLimit(__VA_ARGS__), ::testing::ExitedWithCode(0), "");           \
    } while (0)
