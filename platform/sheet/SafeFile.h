#pragma once
// Writing a file in full or not at all: the data goes to a temporary file beside the target, which
// replaces the target only when it is complete. A failure leaves an existing target intact.
#include <string>

namespace sheet {

class TTempTarget {
public:
    // Reserves the temporary file in the target's folder. EWriteError with the cause (folder
    // missing, no permission, disk full) when the folder cannot take it.
    explicit TTempTarget(std::string target);
    // Removes the temporary file unless committed.
    ~TTempTarget();
    TTempTarget(const TTempTarget&) = delete;
    TTempTarget& operator=(const TTempTarget&) = delete;

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }
    // Replaces the target with the temporary file. EWriteError when the temporary file is missing or
    // empty (nothing was written) or cannot be renamed.
    void Commit();
    bool Committed() const { return committed_; }
    // A message about the temporary file told about the target: the user knows only the target.
    std::string Shown(std::string message) const;

private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};

// True when a file (or anything else) exists at the path.
bool PathExists(const std::string& path);

} // namespace sheet
