#pragma once
// Files being made that are not yet what the user asked for (a temporary file that will replace a
// target, a database being generated): while a TPendingFile names one, a SIGTERM, SIGINT,
// SIGHUP or SIGQUIT that ends the process removes it first, so an interrupted run leaves none of them
// behind. The signal then takes the course it had before (the process ends as the signal ends it, a
// handler installed earlier still runs); a signal the process ignores stays ignored and removes
// nothing.
//
// The handlers are installed while at least one file is pending and the earlier ones restored when
// none is left, so an image that is unloaded leaves no handler behind. Removing the file on the
// ordinary roads (failure, success) stays its owner's work.
#include <string>

namespace rtl {

class TPendingFile {
public:
    TPendingFile() = default;
    explicit TPendingFile(const std::string& path) { Set(path); }
    ~TPendingFile() { Clear(); }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Names the file (the one named before is no longer pending). A path longer than the system's
    // limit, or more files pending than the table holds, is left unguarded.
    void Set(const std::string& path);
    // The file is no longer pending (kept, renamed or removed by its owner).
    void Clear();
    bool Pending() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// Files pending now (tests).
int PendingFileCount();

} // namespace rtl
