#pragma once
// Writing a file in full or not at all: the data goes to a temporary file beside the target, which
// replaces the target only when it is complete. A failure leaves an existing target intact. A target
// that is a symbolic link is written through: the file it points to is replaced, in its own folder,
// and the link stays (rtl::LinkedFile). For the files the user names; files that hold personal or
// secret data are created exclusively and never through a link, by their own writers.
#include "platform/rtl/PendingFiles.h"

#include <string>

namespace sheet {

class TTempTarget {
public:
    // Reserves the temporary file in the target's folder. EWriteError with the cause (folder
    // missing, no permission, disk full) when the folder cannot take it, when the target is no file
    // (NotAFile), and when the target exists and the user may not write it (refused as writing it directly would be, before anything is
    // written).
    explicit TTempTarget(std::string target);
    // Removes the temporary file unless committed; so does a SIGTERM, SIGINT, SIGHUP or SIGQUIT that ends the
    // process meanwhile (rtl::TPendingFile).
    ~TTempTarget();
    TTempTarget(const TTempTarget&) = delete;
    TTempTarget& operator=(const TTempTarget&) = delete;

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }
    // Replaces the target with the temporary file, which takes the permission bits of the file it
    // replaces (a new file those of a file created the ordinary way). EWriteError when the temporary
    // file is missing or empty (nothing was written) or cannot be renamed.
    void Commit();
    bool Committed() const { return committed_; }
    // A message about the temporary file told about the target: the user knows only the target.
    std::string Shown(std::string message) const;
    // The cause of a failure to write the target (CauseText): the folder told is the one the file is
    // written in, which through a link is the linked file's, not the link's.
    std::string Cause(int err) const;

private:
    std::string target_;
    std::string file_;
    std::string temp_;
    unsigned mode_ = 0;
    bool committed_ = false;
    rtl::TPendingFile pending_;
};

// Writes the bytes as the file target, complete or not at all (through a TTempTarget; every write and
// the flush to disk checked). EWriteError with the cause naming the target.
void WriteWholeFile(const std::string& target, const void* data, unsigned long size);

// True when a file (or anything else) exists at the path.
bool PathExists(const std::string& path);

// Why what is at the path (through links) cannot be replaced by the file to write: it is a folder,
// a device, a FIFO or a socket. "" when nothing is there or a file is.
std::string NotAFile(const std::string& path);

} // namespace sheet
