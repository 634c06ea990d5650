#include "platform/sheet/SafeFile.h"

#include "platform/sheet/Sheet.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheet {

namespace {

mode_t defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

TTempTarget::TTempTarget(std::string target) : target_(std::move(target)) {
    const auto slash = target_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (base.empty()) throw EWriteError(CauseText(EISDIR, target_));
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw EWriteError(CauseText(EISDIR, target_));
    std::string pattern = dir + "." + base + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) throw EWriteError(CauseText(errno, target_));
    // The finished file gets the permissions of a file created the ordinary way.
    ::fchmod(fd, defaultMode());
    ::close(fd);
    temp_.assign(buf.data());
}

TTempTarget::~TTempTarget() {
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TTempTarget::Commit() {
    if (committed_) return;
    struct stat st {};
    if (::stat(temp_.c_str(), &st) != 0 || st.st_size == 0)
        throw EWriteError("O arquivo \"" + target_ + "\" não foi gravado.");
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw EWriteError(CauseText(errno, target_));
    committed_ = true;
}

std::string TTempTarget::Shown(std::string message) const {
    if (temp_.empty()) return message;
    for (size_t at = message.find(temp_); at != std::string::npos; at = message.find(temp_, at + target_.size()))
        message.replace(at, temp_.size(), target_);
    return message;
}

} // namespace sheet
