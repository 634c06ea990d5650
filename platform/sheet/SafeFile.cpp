/*
 * Writes a user-named file all or nothing. TTempTarget follows a symbolic link to the file it
 * points to and refuses folders, devices and files the user may not write. It then reserves a
 * temporary file beside that file with mkstemp and registers it in pending_. WriteWholeFile fills
 * that file, syncs and closes it, and only then calls Commit, which gives it the permission bits
 * and renames it over the target. Until Commit succeeds, the destructor unlinks the temporary
 * file, so an existing target stays as it was.
 */
#include "platform/sheet/SafeFile.h"

#include "platform/rtl/Classes.h"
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
    // umask can only be read by setting it, so it is set to 0 and restored at once; a mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Why something that is there cannot be replaced by a file: a folder, a device, a FIFO or a socket;
// "" for a file.
std::string NotAFileText(mode_t mode, const std::string& shown) {
    if (S_ISDIR(mode)) return CauseText(EISDIR, shown);
    // Anything that exists but is neither a folder nor a regular file, such as a device, FIFO or
    // socket.
    if (!S_ISREG(mode)) return "\"" + shown + "\" não é um arquivo comum: informe o nome do arquivo a gravar.";
    return {};
}

} // namespace

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string NotAFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    return NotAFileText(st.st_mode, path);
}

TTempTarget::TTempTarget(std::string target) : target_(std::move(target)) {
    // Through a symbolic link the file it points to is replaced, in its own folder: the link stays.
    int linkError = 0;
    file_ = rtl::LinkedFile(target_, linkError);
    if (linkError != 0) throw EWriteError(CauseText(linkError, target_));
    const auto slash = file_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : file_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? file_ : file_.substr(slash + 1);
    // A path ending in '/' has an empty base name and is refused as a folder.
    if (base.empty()) throw EWriteError(CauseText(EISDIR, target_));
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0) {
        if (const std::string why = NotAFileText(st.st_mode, target_); !why.empty()) throw EWriteError(why);
        // A file the user may not write is not replaced behind its back.
        if (::faccessat(AT_FDCWD, file_.c_str(), W_OK, AT_EACCESS) != 0) {
            if (errno == EACCES || errno == EPERM)
                throw EWriteError("Sem permissão para gravar o arquivo \"" + target_ + "\".");
            throw EWriteError(Cause(errno));
        }
        // The existing file's permission bits are kept, without its type bits.
        mode_ = st.st_mode & 0777;
    } else {
        // The finished file gets the permissions of a file created the ordinary way.
        mode_ = defaultMode();
    }
    // For "/data/out.xlsx" the pattern is "/data/.out.xlsx.XXXXXX": the same folder keeps the
    // later rename on one filesystem.
    std::string pattern = dir + "." + base + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) throw EWriteError(Cause(errno));
    temp_.assign(buf.data());
    pending_.Set(temp_);
    ::close(fd);
}

TTempTarget::~TTempTarget() {
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TTempTarget::Commit() {
    if (committed_) return;
    struct stat st {};
    // An empty temporary file counts as nothing written, so writing zero bytes fails here.
    if (::stat(temp_.c_str(), &st) != 0 || st.st_size == 0)
        throw EWriteError("O arquivo \"" + target_ + "\" não foi gravado.");
    if (::chmod(temp_.c_str(), static_cast<mode_t>(mode_)) != 0) throw EWriteError(Cause(errno));
    // file_ is renamed over, not target_, so a symbolic link stays and its target is replaced.
    if (::rename(temp_.c_str(), file_.c_str()) != 0) throw EWriteError(Cause(errno));
    committed_ = true;
    pending_.Clear();
}

void WriteWholeFile(const std::string& target, const void* data, unsigned long size) {
    TTempTarget t(target);
    const int fd = ::open(t.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) throw EWriteError(t.Cause(errno));
    const char* p = static_cast<const char*>(data);
    int err = 0;
    for (unsigned long left = size; left > 0 && err == 0;) {
        const ssize_t n = ::write(fd, p, left);
        // An interrupted write is retried without moving forward.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes no bytes is reported as a full disk.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<unsigned long>(n);
    }
    // EINVAL and EROFS from fsync are ignored, since the data was already written.
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) throw EWriteError(t.Cause(err));
    t.Commit();
}

std::string TTempTarget::Cause(int err) const {
    return CauseText(err, target_, file_.empty() ? target_ : file_);
}

std::string TTempTarget::Shown(std::string message) const {
    if (temp_.empty()) return message;
    // The search resumes past the inserted target name, so a target that contains the temporary
    // path is not replaced again.
    for (size_t at = message.find(temp_); at != std::string::npos; at = message.find(temp_, at + target_.size()))
        message.replace(at, temp_.size(), target_);
    return message;
}

} // namespace sheet
