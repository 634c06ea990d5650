#pragma once
// The process's file-size limit (RLIMIT_FSIZE: ulimit -f, a service's LimitFSIZE=) met by a write: a
// failed write (EFBIG, the file too large), never the end of the process by SIGXFSZ. Every writer of the
// file unit (Files.h) runs under a scope of this unit, and so do the writers of other libraries.

namespace rtl {

// Whether the process has a file-size limit (RLIMIT_FSIZE other than unlimited, or one that cannot be read).
bool FileSizeLimited();

// While it lives, a write in this thread beyond the process's file-size limit (RLIMIT_FSIZE) fails with
// EFBIG instead of ending the process by SIGXFSZ: the signal is blocked in this thread alone, and one the
// limit raised meanwhile is taken off before the thread's mask is as it was again. The signal's
// disposition is never touched, nor any other thread's mask; with no limit set, the mask is left alone.
// Every write loop here runs under one; a library that writes files of its own (the spreadsheet's) is
// called under one, and End tells whether one of its writes met the limit (the library may not tell).
// A scope begun while another is alive in the thread asks the kernel nothing (the outermost holds the
// mask, and takes off a signal left when it ends), unless End is called on it: so a writer may hold one
// over a long run of small calls that each open their own. Scopes end in any order, and one may end in
// another thread than the one that began it (a workbook made in one and destroyed in another): the mask
// of the thread that ends it is left alone, End tells nothing (false), and the thread that began it
// settles it as its next scope begins or ends, its mask as it was then if no other scope lives there
// (until then the signal stays held off there: a write beyond the limit fails with EFBIG). A thread that
// has ended leaves nothing to settle, nothing being done at its end; a child process keeps the scopes of
// the thread that forked it alone.
class TFileSizeLimitScope {
public:
    TFileSizeLimitScope();
    ~TFileSizeLimitScope();
    TFileSizeLimitScope(const TFileSizeLimitScope&) = delete;
    TFileSizeLimitScope& operator=(const TFileSizeLimitScope&) = delete;
    // Ends the scope (once; later calls tell the same): whether a write in this thread met the limit while
    // it lived. Not known (false) when SIGXFSZ was already pending, blocked, as the outermost scope began.
    bool End();
    // Whether the scope holds the signal off (a limit was set when it began).
    bool Active() const { return active_; }
    // How many system calls the scopes and FileSizeLimited made so far in the process (tests count them).
    static unsigned long long KernelCalls();
    // How many scopes ended in other threads wait for the thread that began them to settle them (tests
    // read it).
    static long Unsettled();

private:
    bool active_ = false;
    unsigned long long metAt_ = 0; // the thread's count of signals taken off when it began
    bool exceeded_ = false;
    unsigned long long home_ = 0; // the number of the thread that began it (while active)
    int homeId_ = 0;              // that thread's id in the kernel
};

} // namespace rtl
