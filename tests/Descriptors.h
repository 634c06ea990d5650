// The descriptors a test's own run opened, read from /proc/self/fd: those the process held when the
// snapshot was taken (what the runner left open and the process inherited, a file deleted since among
// them) are no part of it. For the tests that look at what the code under test holds open.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zp_test {

// The file a descriptor holds open: the name /proc shows for it (" (deleted)" after a file gone), and the
// file itself (device and inode), so that a number closed and taken again for another file is told apart.
struct TOpenFile {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TOpenFile&) const = default;
};

// Every descriptor the process holds now, by number (the listing's own left out).
inline std::map<int, TOpenFile> OpenDescriptors() {
    std::map<int, TOpenFile> open;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return open;
    while (const dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == ::dirfd(d)) continue;
        TOpenFile f;
        std::error_code ec;
        f.name = std::filesystem::read_symlink(std::string("/proc/self/fd/") + e->d_name, ec).string();
        struct stat st {};
        if (ec || ::fstat(static_cast<int>(fd), &st) != 0) continue; // closed meanwhile
        f.device = st.st_dev;
        f.inode = st.st_ino;
        open.emplace(static_cast<int>(fd), std::move(f));
    }
    ::closedir(d);
    return open;
}

// The descriptors held when it was made; New tells those opened since.
class TDescriptorSnapshot {
public:
    TDescriptorSnapshot() : before_(OpenDescriptors()) {}
    std::map<int, TOpenFile> New() const {
        std::map<int, TOpenFile> now = OpenDescriptors();
        std::erase_if(now, [&](const auto& d) {
            const auto was = before_.find(d.first);
            return was != before_.end() && was->second == d.second;
        });
        return now;
    }

private:
    std::map<int, TOpenFile> before_;
};

// While it lives, the process holds a descriptor (not closed on exec, so that every program it starts
// holds it too) to a file deleted in a folder of its own, as a test runner may leave one open: for the
// tests of the tests that read /proc/self/fd.
class TInheritedDeletedFile {
public:
    TInheritedDeletedFile() {
        char folder[] = "/tmp/zp_inherited_XXXXXX";
        if (!::mkdtemp(folder)) return;
        folder_ = folder;
        const std::string file = folder_ + "/held";
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600); // no O_CLOEXEC: passed on
        ::unlink(file.c_str());
    }
    ~TInheritedDeletedFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!folder_.empty()) ::rmdir(folder_.c_str());
    }
    TInheritedDeletedFile(const TInheritedDeletedFile&) = delete;
    TInheritedDeletedFile& operator=(const TInheritedDeletedFile&) = delete;
    bool Valid() const { return fd_ >= 0; }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    int fd_ = -1;
};

} // namespace zp_test
