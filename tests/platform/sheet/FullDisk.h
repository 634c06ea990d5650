#pragma once
// Small file systems for tests of writing where the disk refuses: one that is full, one that is
// mounted read-only.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fulldisk {

// A small tmpfs mounted on a folder (root only; Valid() is false where mounting is impossible, and
// the test skips), of 256 KiB unless options say otherwise ("nr_inodes=1": no file can be made in it).
// Unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(std::filesystem::path at, const std::string& options = {}) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        const std::string all = "size=256k,mode=0700" + (options.empty() ? "" : "," + options);
        if (::mount("zp-small", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, all.c_str()) != 0) {
            why_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Valid() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return at_; }

protected:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

// A disk that is full: filled to the last byte, so that a file can still be created but takes no data.
class FullDisk : public SmallDisk {
public:
    using SmallDisk::SmallDisk;

    // Takes every free byte; files already there stay as they are.
    bool Fill() const {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0) return false;
        const std::string block(4096, '\0');
        for (size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        ::close(fd);
        return true;
    }
};

// A write-protected disk (a locked stick, a share mounted read-only): the test puts its files on it,
// then Protect mounts it read-only, so that every write fails with EROFS whatever the permissions.
class ReadOnlyDisk : public SmallDisk {
public:
    using SmallDisk::SmallDisk;

    bool Protect() {
        if (::mount("zp-small", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                    nullptr) != 0) {
            why_ = std::strerror(errno);
            return false;
        }
        return true;
    }
};

} // namespace fulldisk
