#pragma once
// A small file system that is full, for tests of writing on a full disk: a tmpfs mounted on a folder
// (root only; Valid() is false where mounting is impossible, and the test skips) and filled to the
// last byte, so that a file can still be created but takes no data. Unmounted when it goes.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fulldisk {

class FullDisk {
public:
    explicit FullDisk(std::filesystem::path at) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        if (::mount("zp-full", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0) {
            why_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Valid() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return at_; }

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

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace fulldisk
