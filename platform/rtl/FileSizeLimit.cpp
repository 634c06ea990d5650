#include "platform/rtl/FileSizeLimit.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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
// (0 before its first) with its id in the kernel. Nothing to destroy, and nothing to do at the thread's end:
// an image that has something done at each thread's end is kept loaded by the C library past its unload,
// and scopes run in the process's last destructors too.
struct TThreadWatch {
    int depth = 0;
    bool wasBlocked = false;
    bool wasPending = false;
    unsigned long long met = 0;
    unsigned long long thread = 0;
    pid_t id = 0;
};
thread_local TThreadWatch watch;
static_assert(std::is_trivially_destructible_v<TThreadWatch>);

// The scopes other threads ended, by the number of the thread that began them (with its id), until that
// thread settles them; `unsettled` counts them all, so that a scope finds none without taking the lock. A
// thread's end is seen by the kernel alone: a scope that ends after the thread that began it is gone
// leaves nothing to settle, and what was left for a thread that ended without settling it is dropped once
// a scope elsewhere, taking the lock, finds the thread gone (every kSweep such scopes, the first among
// them). Never destroyed, for the same reason; without entries the table holds no memory.
struct TEnded {
    pid_t id;
    int count;
};
using TEndedTable = std::map<unsigned long long, TEnded>;
constexpr unsigned kSweep = 64;
std::atomic<unsigned long long> lastThread{0};
std::atomic<long> unsettled{0};
std::mutex endedLock;
static_assert(std::is_trivially_destructible_v<std::mutex>);
unsigned sinceSweep = 0; // under endedLock
TEndedTable& Ended() {
    alignas(TEndedTable) static unsigned char room[sizeof(TEndedTable)];
    static TEndedTable* const table = new (room) TEndedTable;
    return *table;
}

// This thread's id in the kernel.
pid_t OwnId() {
    scopeCalls.fetch_add(1, std::memory_order_relaxed);
    return ::gettid();
}

// Whether the thread of that id has ended: the kernel knows it in this process no more (a thread that has
// just ended may be known a little longer).
bool Gone(pid_t id) {
    const int saved = errno;
    scopeCalls.fetch_add(2, std::memory_order_relaxed);
    const bool gone = ::syscall(SYS_tgkill, ::getpid(), id, 0) != 0 && errno == ESRCH;
    errno = saved;
    return gone;
}

void Drop(TEndedTable::iterator& it) {
    unsettled.fetch_sub(it->second.count, std::memory_order_relaxed);
    it = Ended().erase(it);
}

// How many scopes of the thread others ended since it last asked.
int TakeScopesEndedElsewhere(unsigned long long thread) {
    if (unsettled.load(std::memory_order_acquire) == 0) return 0;
    const std::lock_guard<std::mutex> held(endedLock);
    TEndedTable& ended = Ended();
    if (auto it = ended.find(thread); it != ended.end()) {
        const int n = it->second.count;
        Drop(it);
        return n;
    }
    if (sinceSweep++ % kSweep == 0)
        for (auto it = ended.begin(); it != ended.end();) {
            if (Gone(it->second.id)) Drop(it);
            else ++it;
        }
    return 0;
}

// Notes a scope of that thread (of that id) that this one ended.
void EndedHere(unsigned long long thread, pid_t id) {
    const std::lock_guard<std::mutex> held(endedLock);
    TEndedTable& ended = Ended();
    auto it = ended.find(thread);
    if (it == ended.end()) {
        if (Gone(id)) return; // no one is left to settle it
        it = ended.emplace(thread, TEnded{id, 0}).first;
    }
    ++it->second.count;
    unsettled.fetch_add(1, std::memory_order_release);
}

// A fork copies the table while no thread changes it; the child, whose only thread is the one that forked,
// keeps that thread's scopes alone, under the id the thread has there.
void BeforeFork() { endedLock.lock(); }
void AfterForkInParent() { endedLock.unlock(); }
void AfterForkInChild() {
    if (watch.thread != 0) watch.id = OwnId();
    TEndedTable& ended = Ended();
    for (auto it = ended.begin(); it != ended.end();) {
        if (it->first != watch.thread) {
            Drop(it);
            continue;
        }
        it->second.id = watch.id;
        ++it;
    }
    endedLock.unlock();
}

// The fork's handlers, set as the image loads. Set at a thread's first scope instead (under a static's
// guard, or once), a fork at that moment would leave the child waiting on the guard for ever, or with them
// set twice.
[[maybe_unused]] const int forkHandled = ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);

// This thread's number, given at its first scope.
unsigned long long ThisThread() {
    if (watch.thread == 0) {
        watch.id = OwnId();
        watch.thread = lastThread.fetch_add(1, std::memory_order_relaxed) + 1;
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
    homeId_ = watch.id;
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
        EndedHere(home_, homeId_);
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

long TFileSizeLimitScope::Unsettled() {
    return unsettled.load(std::memory_order_acquire);
}

} // namespace rtl
