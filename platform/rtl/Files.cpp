#include "platform/rtl/Files.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/SystemCause.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

TFileSyncFn& SyncHook() {
    static TFileSyncFn fn;
    return fn;
}

// Syncs a file or a folder: 0, or the errno of a failure to tell. A file system that cannot sync what it
// holds (EINVAL), or a disk mounted read-only (EROFS), holds nothing to be synced.
int Sync(int fd) {
    const int r = SyncHook() ? SyncHook()(fd) : ::fsync(fd);
    if (r == 0 || errno == EINVAL || errno == EROFS) return 0;
    return errno != 0 ? errno : EIO;
}

} // namespace

void SetFileSync(TFileSyncFn fn) {
    SyncHook() = std::move(fn);
}

// ---------------------------------------------------------------------------------------------
// Whole buffers

bool ReadWhole(int fd, void* into, size_t size, size_t& got, int& error, long long at) {
    char* p = static_cast<char*>(into);
    got = 0;
    error = 0;
    while (got < size) {
        const ssize_t n = at < 0 ? ::read(fd, p + got, size - got)
                                 : ::pread(fd, p + got, size - got, static_cast<off_t>(at) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) break; // the end of the file
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteWhole(const TWriteStep& step, const void* data, size_t size, int& error) {
    const char* p = static_cast<const char*>(data);
    error = 0;
    const TFileSizeLimitScope limit;
    while (size > 0) {
        errno = 0;
        const long n = step(p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is the disk's way of saying it is full.
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteWhole(int fd, const void* data, size_t size, int& error, long long at) {
    const char* const start = static_cast<const char*>(data);
    return WriteWhole(
        [&](const char* p, size_t n) -> long {
            return at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, static_cast<off_t>(at + (p - start)));
        },
        data, size, error);
}

TPieceWriter::TPieceWriter(TSink sink, size_t piece) : sink_(std::move(sink)), piece_(piece > 0 ? piece : 1) {
    gathered_.reserve(piece_);
}

void TPieceWriter::Hand(const char* data, size_t size) {
    if (size == 0 || failed_) return;
    if (const int e = sink_(data, size); e != 0) {
        failed_ = true;
        error_ = e > 0 ? e : 0;
    }
}

bool TPieceWriter::Write(const void* data, size_t size) {
    if (failed_) return false;
    const char* p = static_cast<const char*>(data);
    if (gathered_.size() + size > piece_) {
        Flush();
        if (failed_) return false;
    }
    // A piece or more goes on as it is, once what was gathered before it went.
    if (size >= piece_)
        Hand(p, size);
    else
        gathered_.append(p, size);
    return !failed_;
}

bool TPieceWriter::Flush() {
    Hand(gathered_.data(), gathered_.size());
    gathered_.clear();
    return !failed_;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "é uma pasta, não um arquivo comum";
    if (S_ISFIFO(mode)) return "é um FIFO, não um arquivo comum";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "é um dispositivo, não um arquivo comum";
    if (S_ISSOCK(mode)) return "é um socket, não um arquivo comum";
    return "não é um arquivo comum";
}

std::string LimitText(size_t limit) {
    constexpr size_t MiB = size_t{1} << 20, GiB = size_t{1} << 30;
    if (limit >= GiB && limit % GiB == 0) return std::to_string(limit / GiB) + " GiB";
    if (limit >= MiB && limit % MiB == 0) return std::to_string(limit / MiB) + " MiB";
    return std::to_string(limit) + " bytes";
}

std::string ReadFailure(const std::string& path, const std::string& reason) {
    return "Não foi possível ler o arquivo \"" + path + "\": " + reason + ".";
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw EInOutError(ReadFailure(path, reason));
}

// The reason of a failed read: a folder in the file's place told by its kind, as the other kinds are.
std::string ReadReason(int e) {
    return e == EISDIR ? KindOf(S_IFDIR) : CauseReason(e);
}

// The file opened for reading once it is known to be a regular file of at most `limit` bytes.
int OpenRegularFile(const std::string& path, size_t limit, struct stat& st) {
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; the descriptor is
    // then refused below before anything is read from it.
    const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (raw < 0) {
        const int e = errno;
        // A socket (and a device without its driver) cannot be opened at all: told by its kind, as a FIFO
        // is, and not by the cause of the failed open.
        struct stat kind {};
        if (::stat(path.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode))
            Fail(path, KindOf(kind.st_mode));
        Fail(path, ReadReason(e));
    }
    Fd fd(raw);
    if (::fstat(fd.get(), &st) != 0) Fail(path, ReadReason(errno));
    if (!S_ISREG(st.st_mode)) Fail(path, KindOf(st.st_mode));
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit)
        Fail(path, "tem " + std::to_string(st.st_size) + " bytes e passa do limite de " + LimitText(limit));
    return fd.release();
}

// A sum of a block's bytes that another block of the same size practically never shares: four lanes of
// 8-byte words, each mixed by a multiplication, so that it keeps up with the reading.
uint64_t SumOf(std::string_view bytes) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h[4] = {1, 2, 3, 4};
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n >= 32) {
        for (uint64_t& lane : h) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            lane = (lane ^ w) * kMul;
            lane ^= lane >> 29;
            p += 8;
        }
        n -= 32;
    }
    uint64_t tail = bytes.size();
    for (size_t i = 0; i < n; ++i)
        tail = (tail ^ static_cast<unsigned char>(p[i])) * kMul;
    uint64_t r = tail;
    for (uint64_t lane : h)
        r = (r ^ lane) * kMul ^ (r >> 31);
    return r;
}

} // namespace

std::string ReadRegularFileBytes(const std::string& path, size_t limit) {
    struct stat st {};
    Fd fd(OpenRegularFile(path, limit, st));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    // A file that grows while it is read (or reports no size) is still held to the limit.
    char buf[65536];
    for (;;) {
        size_t n = 0;
        int e = 0;
        if (!ReadWhole(fd.get(), buf, sizeof buf, n, e)) Fail(path, ReadReason(e));
        if (bytes.size() + n > limit) Fail(path, "passa do limite de " + LimitText(limit));
        bytes.append(buf, n);
        if (n < sizeof buf) break; // the end of the file
    }
    return bytes;
}

std::string ReadCredentialFile(const std::string& path) {
    return ReadRegularFileBytes(path, kCredentialFileLimit);
}

TRegularFileBlocks::TRegularFileBlocks(const std::string& path, size_t limit, size_t block)
    : path_(path), limit_(limit), block_(block > 0 ? block : 1) {
    struct stat st {};
    fd_ = OpenRegularFile(path, limit, st);
    size_ = static_cast<unsigned long long>(st.st_size);
    mtime_[0] = st.st_mtim.tv_sec;
    mtime_[1] = st.st_mtim.tv_nsec;
}

TRegularFileBlocks::~TRegularFileBlocks() {
    if (fd_ >= 0) ::close(fd_);
}

void TRegularFileBlocks::Changed() const {
    throw EFileChanged(ReadFailure(path_, "o arquivo foi alterado por outro programa enquanto era lido"));
}

// The size and the time its contents last changed (its status may change: a chmod, or another file
// renamed over it, which leaves the open one as it was).
void TRegularFileBlocks::CheckUnchanged() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(path_, ReadReason(errno));
    if (static_cast<unsigned long long>(st.st_size) != size_ || st.st_mtim.tv_sec != mtime_[0] ||
        st.st_mtim.tv_nsec != mtime_[1])
        Changed();
}

size_t TRegularFileBlocks::Fill(std::string& bytes, size_t want) {
    // Never more room than what is left of the file as it was opened.
    const unsigned long long left = total_ < size_ ? size_ - total_ : 0;
    if (want > left) want = static_cast<size_t>(left);
    const size_t at = bytes.size();
    bytes.resize(at + want);
    size_t got = 0;
    int e = 0;
    const bool read = ReadWhole(fd_, bytes.data() + at, want, got, e);
    bytes.resize(at + got);
    if (!read) Fail(path_, ReadReason(e));
    if (got < want) Changed(); // shorter than it was when opened
    total_ += got;
    if (total_ == size_) {
        // At the end the file had: one byte more tells a file that grew.
        char probe;
        size_t n = 0;
        if (!ReadWhole(fd_, &probe, 1, n, e)) Fail(path_, ReadReason(e));
        if (n > 0) {
            if (total_ + 1 > limit_) Fail(path_, "passa do limite de " + LimitText(limit_));
            Changed();
        }
        eof_ = true;
    }
    return got;
}

bool TRegularFileBlocks::Next(std::string& bytes) {
    bytes.assign(carry_);
    carry_.clear();
    size_t searched = 0; // no cut before this
    size_t cut = 0;
    for (;;) {
        if (!eof_) Fill(bytes, bytes.size() < block_ ? block_ - bytes.size() : block_);
        // The last line end: an LF, or a CR known not to be the first half of a CR LF.
        size_t i = bytes.size();
        while (i > searched) {
            --i;
            if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 < bytes.size())) {
                cut = i + 1;
                break;
            }
        }
        if (cut > 0 || eof_) break;
        // A line longer than a block: the block grows until it ends (a CR at the end still open).
        searched = bytes.empty() ? 0 : bytes.size() - 1;
    }
    if (cut == 0) cut = bytes.size();
    if (cut == 0) {
        CheckUnchanged();
        return false;
    }
    carry_.assign(bytes, cut);
    bytes.resize(cut);
    const unsigned long long end = (blocks_.empty() ? 0 : blocks_.back().End) + cut;
    blocks_.push_back({end, SumOf(bytes)});
    return true;
}

void TRegularFileBlocks::ReadBlock(size_t i, std::string& bytes) {
    const unsigned long long from = i == 0 ? 0 : blocks_.at(i - 1).End;
    const size_t size = static_cast<size_t>(blocks_.at(i).End - from);
    bytes.resize(size);
    size_t got = 0;
    int e = 0;
    const bool read = ReadWhole(fd_, bytes.data(), size, got, e, static_cast<long long>(from));
    bytes.resize(got);
    if (!read) Fail(path_, ReadReason(e));
    if (got < size) Changed();
    // Told after the read, so that a change made while it ran is seen too.
    CheckUnchanged();
    if (SumOf(bytes) != blocks_[i].Sum) Changed();
}

namespace {

// UTF-16 to UTF-8; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes, size_t from, bool bigEndian) {
    std::string out;
    const auto unit = [&](size_t i) -> char32_t {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t(b0) << 8 | b1) : (char32_t(b1) << 8 | b0);
    };
    size_t i = from;
    while (i + 1 < bytes.size()) {
        char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            const char32_t lo = unit(i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                i += 2;
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

// The byte-order mark opening a file's bytes.
enum class TMark { None, Utf8, Utf16Le, Utf16Be };

TMark MarkOf(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return TMark::Utf16Le;
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return TMark::Utf16Be;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return TMark::Utf8;
    return TMark::None;
}

} // namespace

std::string DecodeTextBytes(std::string bytes) {
    const TMark mark = MarkOf(bytes);
    if (mark == TMark::Utf16Le || mark == TMark::Utf16Be) return Utf16ToUtf8(bytes, 2, mark == TMark::Utf16Be);
    // A UTF-8 mark before bytes that are no UTF-8 (a program that writes the mark and then its own code
    // page): the rest is decoded as a file without the mark is.
    if (mark == TMark::Utf8) bytes.erase(0, 3);
    if (IsValidUtf8(bytes)) return bytes;
    return Windows1252ToUtf8(bytes);
}

TTextFileBlocks::TTextFileBlocks(const std::string& path, size_t limit, size_t block)
    : file_(path, limit, block) {
    // A first pass decides the encoding from the whole file, as DecodeTextBytes does, and marks where
    // each block ends; a block of whole lines holds whole UTF-8 sequences (a line end is no part of one),
    // so the file is UTF-8 exactly when every block is.
    std::string bytes;
    while (file_.Next(bytes)) {
        std::string_view text(bytes);
        if (file_.Count() == 1) {
            const TMark mark = MarkOf(bytes);
            if (mark == TMark::Utf16Le || mark == TMark::Utf16Be) {
                // UTF-16 has no line ends of single bytes: the whole file is decoded at once, one block.
                std::string rest;
                while (file_.Next(rest))
                    bytes += rest;
                whole_ = Utf16ToUtf8(bytes, 2, mark == TMark::Utf16Be);
                utf16_ = true;
                return;
            }
            utf8Mark_ = mark == TMark::Utf8;
            if (utf8Mark_) text.remove_prefix(3);
        }
        if (utf8_) utf8_ = IsValidUtf8(text);
    }
}

std::string_view TTextFileBlocks::Read(size_t i, std::string& buffer) {
    ascii_ = false;
    if (utf16_) return whole_;
    std::string& bytes = utf8_ ? buffer : raw_;
    file_.ReadBlock(i, bytes);
    std::string_view text(bytes);
    if (i == 0 && utf8Mark_) text.remove_prefix(3);
    if (utf8_) {
        // ASCII is UTF-8 (one pass over a block of ASCII only, the usual return).
        ascii_ = IsAscii(text);
        return text;
    }
    buffer.clear();
    AppendWindows1252AsUtf8(buffer, text);
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string LinkedFile(const std::string& path, int& error) {
    error = 0;
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (hops == 40) {
            error = ELOOP;
            return path;
        }
        std::error_code ec;
        std::string to = std::filesystem::read_symlink(at, ec).string();
        if (ec) {
            error = ec.value();
            return path;
        }
        const auto slash = at.find_last_of('/');
        if (to[0] != '/' && slash != std::string::npos) to.insert(0, at, 0, slash + 1);
        at = std::move(to);
    }
}

namespace {

// Why something that is there cannot be replaced by a file: a folder, a device, a FIFO or a socket;
// "" for a file.
std::string NotAFileText(mode_t mode, const std::string& shown) {
    if (S_ISDIR(mode)) return WriteCauseText(EISDIR, shown, shown);
    if (!S_ISREG(mode)) return "\"" + shown + "\" não é um arquivo comum: informe o nome do arquivo a gravar.";
    return {};
}

// A file made exclusively (mode 0600, never through a symbolic link) at `name` in the folder `dir`
// (AT_FDCWD: the name is a path), its last six characters ("XXXXXX") made up until a name is free:
// mkostemp's rule, in a folder held open. Its descriptor, or -1 with errno set.
int MakeTemporary(int dir, std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    const size_t at = name.size() - 6;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint64_t bits = random();
        for (size_t i = 0; i < 6; ++i, bits /= 62)
            name[at + i] = kLetters[bits % 62];
        const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The longest name a folder takes.
size_t NameMax(const std::string& dir) {
    const long n = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<size_t>(n) : 255;
}

} // namespace

unsigned NewDocumentMode(const std::string& statusFile) {
    // Read without setting it: setting the umask to learn it would change it for every thread meanwhile.
    // Where it cannot be read, the strictest: the owner's alone.
    constexpr unsigned kStrictest = 0600;
    std::string status;
    try {
        status = ReadRegularFileBytes(statusFile, 1 << 20);
    } catch (const EInOutError&) {
        return kStrictest;
    }
    static constexpr std::string_view kKey = "Umask:";
    for (size_t at = 0; at < status.size();) {
        size_t end = status.find('\n', at);
        if (end == std::string::npos) end = status.size();
        std::string_view line(status.data() + at, end - at);
        at = end + 1;
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        unsigned mask = 0;
        size_t digits = 0;
        for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '7' && digits < 4; ++digits)
            mask = mask * 8 + static_cast<unsigned>(line[digits] - '0');
        if (digits == 0 || digits != line.size()) return kStrictest;
        return 0666 & ~(mask & 0777);
    }
    return kStrictest;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string NotAFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    return NotAFileText(st.st_mode, path);
}

TTempTarget::TTempTarget(std::string target, TEmpty empty) : target_(std::move(target)), empty_(empty) {
    // Through a symbolic link the file it points to is replaced, in its own folder: the link stays.
    int linkError = 0;
    file_ = LinkedFile(target_, linkError);
    if (linkError != 0) throw EWriteError(Cause(linkError), linkError);
    const auto slash = file_.find_last_of('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : file_.substr(0, slash);
    const std::string base = slash == std::string::npos ? file_ : file_.substr(slash + 1);
    if (base.empty()) throw EWriteError(Cause(EISDIR), EISDIR);
    fileAt_ = file_;
    Reserve(slash == std::string::npos ? std::string() : file_.substr(0, slash + 1), base);
}

TTempTarget::TTempTarget(const TPrivateFile& file, TEmpty empty)
    : target_(file.Path()), file_(file.Path()), folder_(file.FolderPath()), fileAt_(file.Name()),
      empty_(empty) {
    dir_ = ::fcntl(file.Folder(), F_DUPFD_CLOEXEC, 0);
    if (dir_ < 0) {
        const int e = errno;
        throw EWriteError(Cause(e), e);
    }
    Reserve(std::string(), file.Name());
}

void TTempTarget::Reserve(const std::string& prefix, std::string base) {
    struct stat st {};
    if (::fstatat(dir_, fileAt_.c_str(), &st, 0) == 0) {
        if (const std::string why = NotAFileText(st.st_mode, target_); !why.empty())
            throw EWriteError(why, S_ISDIR(st.st_mode) ? EISDIR : 0);
        // A file the user may not write is not replaced behind its back.
        if (::faccessat(dir_, fileAt_.c_str(), W_OK, AT_EACCESS) != 0) {
            const int e = errno;
            throw EWriteError(Cause(e, TRefused::File), e);
        }
        mode_ = st.st_mode & 0777;
    } else {
        mode_ = NewDocumentMode();
    }
    // ".<name>.XXXXXX" fits where the name does: a long name is cut (at a character's start) to leave room.
    const size_t room = NameMax(folder_ + "/") - 8;
    base.resize(Utf8Fit(base, room));
    tempAt_ = prefix + "." + base + ".XXXXXX";
    // Made exclusively, mode 0600, in the folder held (or by its path).
    fd_ = MakeTemporary(dir_, tempAt_);
    if (fd_ < 0) {
        const int e = errno;
        throw EWriteError(Cause(e), e);
    }
    temp_ = dir_ == AT_FDCWD ? tempAt_ : folder_ + "/" + tempAt_;
    pending_.Set(temp_);
}

TTempTarget::~TTempTarget() {
    if (!committed_) Discard();
    if (dir_ >= 0) ::close(dir_);
}

void TTempTarget::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempAt_.empty()) ::unlinkat(dir_, tempAt_.c_str(), 0);
    tempAt_.clear();
    pending_.Clear();
}

void TTempTarget::Throw(std::string message, int err) {
    Discard();
    failure_ = message;
    failureCause_ = err;
    throw EWriteError(std::move(message), err);
}

void TTempTarget::Fail(int err) {
    if (!failure_.empty()) throw EWriteError(failure_, failureCause_);
    Throw(err != 0 ? Cause(err) : "O arquivo \"" + target_ + "\" não foi gravado.", err);
}

void TTempTarget::Write(const void* data, size_t size) {
    if (!failure_.empty() || fd_ < 0) Fail(0);
    if (int e = 0; !WriteWhole(fd_, data, size, e)) Fail(e);
}

void TTempTarget::Commit() {
    if (committed_) {
        if (!failure_.empty()) throw EWriteError(failure_, failureCause_);
        return;
    }
    if (!failure_.empty() || fd_ < 0) Fail(0);
    // The file another library writes by its name must be the one made here, and hold something; until
    // it does, nothing is written (and it may still be).
    struct stat st {}, named {};
    if (::fstat(fd_, &st) != 0 || ::fstatat(dir_, tempAt_.c_str(), &named, 0) != 0 ||
        named.st_ino != st.st_ino || named.st_dev != st.st_dev ||
        (st.st_size == 0 && empty_ == TEmpty::NotWritten))
        throw EWriteError("O arquivo \"" + target_ + "\" não foi gravado.");
    if (const int e = Sync(fd_); e != 0) Fail(e);
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno);
    if (::renameat(dir_, tempAt_.c_str(), dir_, fileAt_.c_str()) != 0) {
        // Replacing a file in a folder where only owners may (the sticky /tmp): the file refused.
        const int e = errno;
        Throw(Cause(e, RefusedBy(e, file_, true)), e);
    }
    committed_ = true;
    pending_.Clear();
    // The new name is on disk once the folder is. A folder the user may write but not read cannot be
    // opened to be synced: nothing to tell then.
    const int folder = dir_ >= 0 ? dir_ : ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const int e = Sync(folder);
    if (folder != dir_) ::close(folder);
    if (e != 0) {
        failure_ = Cause(e);
        failureCause_ = e;
        throw EWriteError(failure_, e);
    }
}

std::string TTempTarget::Cause(int err, TRefused by) const {
    return WriteCauseText(err, target_, file_.empty() ? target_ : file_, by);
}

std::string TTempTarget::Shown(std::string message) const {
    if (temp_.empty()) return message;
    for (size_t at = message.find(temp_); at != std::string::npos; at = message.find(temp_, at + target_.size()))
        message.replace(at, temp_.size(), target_);
    return message;
}

void WriteWholeFile(const std::string& target, const void* data, size_t size) {
    TTempTarget t(target, TTempTarget::TEmpty::Written);
    t.Write(data, size);
    t.Commit();
}

namespace {
constexpr size_t kPiece = 1 << 20;
} // namespace

TTextFileWriter::TTextFileWriter(const std::string& path, TTextEncoding encoding)
    : name_(path), encoding_(encoding) {
    piece_.reserve(kPiece + 4096);
}

TTextFileWriter::~TTextFileWriter() = default;

void TTextFileWriter::Flush(bool last) {
    if (!failure_.empty()) throw EWriteError(failure_, failureCause_);
    try {
        if (!file_) file_ = std::make_unique<TTempTarget>(name_, TTempTarget::TEmpty::Written);
        file_->Write(piece_.data(), piece_.size());
    } catch (const EWriteError& e) {
        failure_ = e.Message;
        failureCause_ = e.Cause;
        file_.reset();
        throw;
    }
    // A piece that more will follow goes to the disk while the next ones are made, so that the sync at the
    // end waits for the last piece only. Only a request: a failure to write is told by that sync.
    if (!last)
        ::sync_file_range(file_->Fd(), static_cast<off_t>(written_), static_cast<off_t>(piece_.size()),
                          SYNC_FILE_RANGE_WRITE);
    written_ += piece_.size();
    piece_.clear();
}

void TTextFileWriter::EndLine(size_t from) {
    // Each line encoded on its own (the line ends are ASCII, so this is the encoding of the whole text).
    if (encoding_ == TTextEncoding::Windows1252 && !IsAscii(std::string_view(piece_).substr(from))) {
        const std::string encoded = Utf8ToWindows1252(piece_.substr(from));
        piece_.replace(from, std::string::npos, encoded);
    }
    piece_ += "\r\n";
    ++lines_;
    if (piece_.size() >= kPiece) Flush(false);
}

void TTextFileWriter::Commit() {
    if (done_) return;
    Flush(true);
    try {
        file_->Commit();
    } catch (const EWriteError& e) {
        failure_ = e.Message;
        failureCause_ = e.Cause;
        file_.reset();
        throw;
    }
    done_ = true;
}

// ---------------------------------------------------------------------------------------------
// Files the module makes on its own in the temporary folder

namespace {

[[noreturn]] void ClaimFailure(int err, const std::string& path) {
    throw EWriteError(WriteCauseText(err, path, path), err);
}

// The folder at the path opened when it is one of ours to claim files in: a folder (not a symbolic link)
// owned by this process's user, mode 0700. -1 otherwise.
int OpenOwnFolder(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0700)
        return -1;
    return fd.release();
}

// The kind's private folder (0700) under the temporary folder, opened: the one made before while it is
// still ours, else one made now. `folder` gets its path.
int PrivateFolder(const std::string& kind, const std::string& name, std::string& folder) {
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, std::string> folders; // kind, base: folder
    const std::string base = TemporaryFolder();
    // Never a private folder in the root.
    if (base == "/") ClaimFailure(EACCES, "/" + name);
    std::lock_guard<std::mutex> held(lock);
    std::string& kept = folders[{kind, base}];
    if (!kept.empty()) {
        if (const int fd = OpenOwnFolder(kept); fd >= 0) {
            folder = kept;
            return fd;
        }
    }
    std::string pattern = base + "/" + kind + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) ClaimFailure(errno, base + "/" + name);
    // mkdtemp's 0700 less the umask: the folder made is ours, and its mode is set to 0700 whatever the mask.
    Fd made(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0) ClaimFailure(errno, pattern + "/" + name);
    if (::fchmod(made.get(), 0700) != 0) ClaimFailure(errno, pattern + "/" + name);
    kept = folder = pattern;
    return made.release();
}

} // namespace

TPrivateFile::TPrivateFile(int folder, std::string folderPath, std::string name)
    : folder_(folder), folderPath_(std::move(folderPath)), name_(std::move(name)),
      path_(folderPath_ + "/" + name_) {}

TPrivateFile::TPrivateFile(TPrivateFile&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), folderPath_(std::move(other.folderPath_)),
      name_(std::move(other.name_)), path_(std::move(other.path_)) {}

TPrivateFile::~TPrivateFile() {
    if (folder_ >= 0) ::close(folder_);
}

void TPrivateFile::Remove() const {
    if (folder_ >= 0) ::unlinkat(folder_, name_.c_str(), 0);
}

TPrivateFile ClaimPrivateFile(const std::string& kind, const std::string& name) {
    const auto dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = name.substr(stem.size());
    const auto nth = [&](int n) { return n == 1 ? name : stem + "-" + std::to_string(n) + extension; };
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string folder;
        // The file is made in the folder checked, whatever comes to stand at its name meanwhile.
        Fd dir(PrivateFolder(kind, name, folder));
        int err = 0;
        for (int n = 1; n <= kClaimNames; ++n) {
            const std::string path = folder + "/" + nth(n);
            const int fd = ::openat(dir.get(), nth(n).c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                return TPrivateFile(dir.release(), folder, nth(n));
            }
            err = errno;
            if (err == EEXIST) continue;
            if (err == ENOENT && attempt == 0) break; // the folder went away meanwhile: made again
            ClaimFailure(err, path);
        }
        if (err == EEXIST)
            throw EWriteError("Os nomes de \"" + folder + "/" + name + "\" a \"" + folder + "/" + nth(kClaimNames) +
                                  "\" já estão em uso.",
                              EEXIST);
    }
    ClaimFailure(ENOENT, TemporaryFolder() + "/" + name);
}

// ---------------------------------------------------------------------------------------------
// Appending

void AppendToFile(const std::string& path, const void* data, size_t size) {
    // O_NONBLOCK: a FIFO is refused at once, never waited on for a reader.
    Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0600));
    struct stat st {};
    if (fd.get() < 0) {
        const int e = errno;
        // A symbolic link (ELOOP under O_NOFOLLOW), a socket or a FIFO without a reader: told by its kind.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw EWriteError(NotAFileText(st.st_mode, path), e);
        // A log that is there is opened without the folder: then the file refused.
        throw EWriteError(WriteCauseText(e, path, path, RefusedBy(e, path, false)), e);
    }
    if (::fstat(fd.get(), &st) != 0) throw EWriteError(WriteCauseText(errno, path, path), errno);
    if (!S_ISREG(st.st_mode)) throw EWriteError(NotAFileText(st.st_mode, path));
    if (int e = 0; !WriteWhole(fd.get(), data, size, e)) throw EWriteError(WriteCauseText(e, path, path), e);
}

// ---------------------------------------------------------------------------------------------
// Scratch

TTemporaryFolder ChooseTemporaryFolder() {
    TTemporaryFolder chosen;
    if (const char* env = std::getenv("TMPDIR"); env && *env) {
        chosen.Path = env;
        chosen.Variable = "TMPDIR";
    } else {
        chosen.Path = "/tmp";
    }
    while (chosen.Path.size() > 1 && chosen.Path.back() == '/')
        chosen.Path.pop_back();
    return chosen;
}

std::string TemporaryFolder() {
    return ChooseTemporaryFolder().Path;
}

TScratchFile::TScratchFile() : folder_(TemporaryFolder()) {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No nameless files on this file system: a name of our own, gone as soon as it is open.
        std::string name = (folder_ == "/" ? "" : folder_) + "/.zp-scratch.XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) Fail(true, errno);
}

TScratchFile::~TScratchFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TemporaryWriteFailure(const std::string& folder, int err) {
    throw EWriteError("Não foi possível gravar um arquivo temporário na pasta \"" + folder +
                          "\": " + CauseReason(err) + ".",
                      err);
}

void TScratchFile::Fail(bool writing, int error) const {
    if (writing) TemporaryWriteFailure(folder_, error);
    throw EInOutError("Não foi possível ler um arquivo temporário da pasta \"" + folder_ +
                      "\": " + CauseReason(error) + ".");
}

void TScratchFile::Append(const void* data, size_t size) {
    if (int e = 0; !WriteWhole(fd_, data, size, e, static_cast<long long>(size_))) Fail(true, e);
    size_ += size;
}

void TScratchFile::ReadAt(unsigned long long offset, void* into, size_t size) const {
    if (offset > size_ || size > size_ - offset) Fail(false, EIO);
    size_t got = 0;
    int e = 0;
    if (!ReadWhole(fd_, into, size, got, e, static_cast<long long>(offset))) Fail(false, e);
    if (got < size) Fail(false, EIO);
}

} // namespace rtl
