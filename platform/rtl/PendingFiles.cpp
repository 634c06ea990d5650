#include "platform/rtl/PendingFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <signal.h>
#include <unistd.h>

namespace rtl {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A slot's path is read by the handler only while the slot is live: it is written before the slot
// turns live and left alone until it is free again.
enum : int { kFree = 0, kFilling = 1, kLive = 2 };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
constexpr int kSlots = 64;
Slot slots[kSlots];

std::mutex guard;             // the count and the handlers' installation
int live = 0;                 // slots in use
bool installed[kSignalCount]; // our handler was installed for the signal and not taken back
struct sigaction previous[kSignalCount];

void OnSignal(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == kLive) ::unlink(s.path);
    int k = 0;
    while (k < kSignalCount && kSignals[k] != sig)
        ++k;
    if (k < kSignalCount) {
        const struct sigaction before = previous[k];
        if (before.sa_flags & SA_SIGINFO) {
            if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
        } else if (before.sa_handler == SIG_DFL) {
            // Ended as the signal ends a process: delivered again once this handler returns.
            ::sigaction(sig, &before, nullptr);
            ::raise(sig);
        } else if (before.sa_handler != SIG_IGN) {
            before.sa_handler(sig);
        }
    }
    errno = saved;
}

bool Ours(const struct sigaction& a) {
    return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == OnSignal;
}

// Under guard. A signal that is ignored stays ignored. Where our handler is still in place (or in
// the chain of a handler installed after it, which hands the signal on to it) nothing changes.
void Install() {
    for (int k = 0; k < kSignalCount; ++k) {
        if (installed[k]) continue;
        struct sigaction now {};
        if (::sigaction(kSignals[k], nullptr, &now) != 0) continue;
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
        struct sigaction mine {};
        mine.sa_sigaction = OnSignal;
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&mine.sa_mask);
        for (int s : kSignals)
            sigaddset(&mine.sa_mask, s);
        previous[k] = now;
        if (::sigaction(kSignals[k], &mine, nullptr) == 0) installed[k] = true;
    }
}

// Under guard. Only a handler that is still the one in place is taken back: one installed after it
// hands the signal on to it, and restores it when it goes.
void Uninstall() {
    for (int k = 0; k < kSignalCount; ++k) {
        if (!installed[k]) continue;
        struct sigaction now {};
        if (::sigaction(kSignals[k], nullptr, &now) == 0 && Ours(now) &&
            ::sigaction(kSignals[k], &previous[k], nullptr) == 0)
            installed[k] = false;
    }
}

// When the image that holds this code goes, no handler of it may stay in place.
struct TakeBackAtUnload {
    ~TakeBackAtUnload() {
        std::lock_guard lock(guard);
        Uninstall();
    }
} takeBackAtUnload;

} // namespace

void TPendingFile::Set(const std::string& path) {
    Clear();
    if (path.empty() || path.size() >= sizeof(Slot::path)) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        {
            std::lock_guard lock(guard);
            if (live++ == 0) Install();
        }
        slots[i].state.store(kLive, std::memory_order_release);
        slot_ = i;
        return;
    }
}

void TPendingFile::Clear() {
    if (slot_ < 0) return;
    slots[slot_].state.store(kFilling, std::memory_order_release);
    slots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
    std::lock_guard lock(guard);
    if (--live == 0) Uninstall();
}

int PendingFileCount() {
    std::lock_guard lock(guard);
    return live;
}

} // namespace rtl
