#include "platform/rtl/FileSizeLimit.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

namespace rtl {

namespace {

sigset_t OnlyFileSizeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}

bool FileSizeSignalPending() {
    sigset_t pending;
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
}

std::atomic<unsigned long long> scopeCalls{0};

// The scopes alive in this thread: the mask as the first of them found it, how many signals the limit
// raised were taken off since the thread began one, and the thread's number among those that began one
// (0 before its first). Nothing to destroy: scopes run in the process's last destructors too.
struct TThreadWatch {
    int depth = 0;
    bool wasBlocked = false;
    bool wasPending = false;
    unsigned long long met = 0;
    unsigned long long thread = 0;
};
thread_local TThreadWatch watch;

// The scopes other threads ended, by the number of the thread that began them, until that thread settles
// them; `unsettled` counts them all, so that a scope finds none without taking the lock. A thread that
// ended with scopes alive is there with their count below zero, until others have ended them all. Never
// destroyed, for the same reason.
std::atomic<unsigned long long> lastThread{0};
std::atomic<long> unsettled{0};
std::mutex& EndedElsewhereLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<unsigned long long, int>& EndedElsewhere() {
    static auto* m = new std::map<unsigned long long, int>;
    return *m;
}

// How many scopes of the thread others ended since it last asked.
int TakeScopesEndedElsewhere(unsigned long long thread) {
    if (unsettled.load(std::memory_order_acquire) == 0) return 0;
    const std::lock_guard<std::mutex> lock(EndedElsewhereLock());
    const auto it = EndedElsewhere().find(thread);
    if (it == EndedElsewhere().end() || it->second <= 0) return 0;
    const int n = it->second;
    EndedElsewhere().erase(it);
    unsettled.fetch_sub(n, std::memory_order_relaxed);
    return n;
}

// Notes a scope of that thread that this one ended.
void EndedHere(unsigned long long thread) {
    const std::lock_guard<std::mutex> lock(EndedElsewhereLock());
    const auto it = EndedElsewhere().try_emplace(thread, 0).first;
    if (it->second < 0) { // the thread is gone: nothing to settle
        if (++it->second == 0) EndedElsewhere().erase(it);
        return;
    }
    ++it->second;
    unsettled.fetch_add(1, std::memory_order_release);
}

// At a thread's end, what others ended of its scopes is dropped (no one is left to settle it), and the
// scopes still alive are noted, so that their end elsewhere leaves nothing to settle.
struct TThreadEnd {
    bool armed = false;
    ~TThreadEnd() {
        if (!armed) return;
        const std::lock_guard<std::mutex> lock(EndedElsewhereLock());
        int alive = watch.depth;
        if (const auto it = EndedElsewhere().find(watch.thread); it != EndedElsewhere().end()) {
            alive -= it->second;
            unsettled.fetch_sub(it->second, std::memory_order_relaxed);
            EndedElsewhere().erase(it);
        }
        if (alive > 0) EndedElsewhere()[watch.thread] = -alive;
    }
};
thread_local TThreadEnd threadEnd;

// This thread's number, given at its first scope.
unsigned long long ThisThread() {
    if (watch.thread == 0) {
        watch.thread = lastThread.fetch_add(1, std::memory_order_relaxed) + 1;
        threadEnd.armed = true;
    }
    return watch.thread;
}

bool Counted(bool result) {
    scopeCalls.fetch_add(1, std::memory_order_relaxed);
    return result;
}

// Takes off a signal the limit raised while the thread's scopes held it.
void TakeOffFileSizeSignal() {
    if (watch.wasPending || !Counted(FileSizeSignalPending())) return;
    const sigset_t xfsz = OnlyFileSizeSignal();
    const timespec now{0, 0};
    while (!Counted(::sigtimedwait(&xfsz, nullptr, &now) >= 0) && errno == EINTR) {
    }
    ++watch.met;
}

// Lets the mask be as it was when the scopes alive here are all scopes other threads ended.
void SettleScopesEndedElsewhere() {
    if (watch.thread == 0) return;
    const int n = TakeScopesEndedElsewhere(watch.thread);
    if (n == 0) return;
    watch.depth -= n;
    if (watch.depth > 0) return;
    watch.depth = 0;
    TakeOffFileSizeSignal();
    if (!watch.wasBlocked) {
        const sigset_t xfsz = OnlyFileSizeSignal();
        Counted(::pthread_sigmask(SIG_UNBLOCK, &xfsz, nullptr) == 0);
    }
}

} // namespace

bool FileSizeLimited() {
    rlimit r{};
    return Counted(::getrlimit(RLIMIT_FSIZE, &r) != 0 || r.rlim_cur != RLIM_INFINITY);
}

TFileSizeLimitScope::TFileSizeLimitScope() {
    SettleScopesEndedElsewhere();
    if (watch.depth == 0) {
        // Without a limit no write raises the signal: the mask is left alone.
        if (!FileSizeLimited()) return;
        const sigset_t xfsz = OnlyFileSizeSignal();
        sigset_t before;
        if (!Counted(::pthread_sigmask(SIG_BLOCK, &xfsz, &before) == 0)) return;
        watch.wasBlocked = sigismember(&before, SIGXFSZ) == 1;
        watch.wasPending = Counted(FileSizeSignalPending());
    }
    ++watch.depth;
    metAt_ = watch.met;
    home_ = ThisThread();
    active_ = true;
}

TFileSizeLimitScope::~TFileSizeLimitScope() {
    // One that others outlive leaves the signal to the last of them.
    if (active_ && home_ == watch.thread) {
        SettleScopesEndedElsewhere();
        if (watch.depth > 1) {
            active_ = false;
            --watch.depth;
            return;
        }
    }
    End();
}

bool TFileSizeLimitScope::End() {
    if (!active_) return exceeded_;
    active_ = false;
    // Ended in another thread: that thread's mask is its own; the one that began it settles it.
    if (home_ != watch.thread) {
        EndedHere(home_);
        return exceeded_;
    }
    const int saved = errno;
    SettleScopesEndedElsewhere();
    // The kernel sends a write at the limit its signal, blocked here: taken off, so that nothing of it
    // is left once the mask is as it was.
    TakeOffFileSizeSignal();
    exceeded_ = watch.met != metAt_;
    if (--watch.depth == 0 && !watch.wasBlocked) {
        const sigset_t xfsz = OnlyFileSizeSignal();
        Counted(::pthread_sigmask(SIG_UNBLOCK, &xfsz, nullptr) == 0);
    }
    errno = saved;
    return exceeded_;
}

unsigned long long TFileSizeLimitScope::KernelCalls() {
    return scopeCalls.load(std::memory_order_relaxed);
}

} // namespace rtl
