#include "platform/rtl/SettingsFile.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// Reasons in the module's own words where the system's text would vary with the desktop's language.
std::string Reason(int e) {
    switch (e) {
    case EACCES:
    case EPERM:
        return "sem permissão de leitura";
    case ELOOP:
        return "laço de links simbólicos";
    case ENOENT:
        return "o arquivo não existe";
    case ENOTDIR:
        return "uma parte do caminho não é uma pasta";
    case ENAMETOOLONG:
        return "nome longo demais";
    case EISDIR:
        return "é uma pasta, não um arquivo comum";
    default: {
        char buf[256];
        return std::string(strerror_r(e, buf, sizeof buf));
    }
    }
}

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

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw EInOutError("Não foi possível ler o arquivo \"" + path + "\": " + reason + ".");
}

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

} // namespace

namespace {

// The file opened for reading once it is known to be a regular file of at most `limit` bytes.
int OpenRegularFile(const std::string& path, size_t limit, struct stat& st) {
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; the descriptor is
    // then refused below before anything is read from it.
    const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (raw < 0) {
        const int e = errno;
        // A socket (and a device without its driver) cannot be opened at all: told by its kind, as a FIFO
        // is, and not by the system's text for the failed open.
        struct stat kind {};
        if (::stat(path.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode) && !S_ISDIR(kind.st_mode))
            Fail(path, KindOf(kind.st_mode));
        Fail(path, Reason(e));
    }
    Fd fd(raw);
    if (::fstat(fd.get(), &st) != 0) Fail(path, Reason(errno));
    if (!S_ISREG(st.st_mode)) Fail(path, KindOf(st.st_mode));
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit)
        Fail(path, "tem " + std::to_string(st.st_size) + " bytes e passa do limite de " + LimitText(limit));
    return fd.release();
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
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(path, Reason(errno));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > limit)
            Fail(path, "passa do limite de " + LimitText(limit));
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

TRegularFileBlocks::TRegularFileBlocks(const std::string& path, size_t limit, size_t block)
    : path_(path), limit_(limit), block_(block > 0 ? block : 1) {
    struct stat st {};
    fd_ = OpenRegularFile(path, limit, st);
    size_ = static_cast<unsigned long long>(st.st_size);
}

TRegularFileBlocks::~TRegularFileBlocks() {
    if (fd_ >= 0) ::close(fd_);
}

size_t TRegularFileBlocks::Fill(std::string& bytes, size_t want) {
    // No more room than what is left of the file (and a byte to see its end).
    if (total_ < size_ && size_ - total_ + 1 < want) want = static_cast<size_t>(size_ - total_ + 1);
    const size_t at = bytes.size();
    bytes.resize(at + want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd_, bytes.data() + at + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            bytes.resize(at + got);
            Fail(path_, Reason(e));
        }
        if (n == 0) {
            eof_ = true;
            break;
        }
        got += static_cast<size_t>(n);
        // A file that grows while it is read (or reports no size) is still held to the limit.
        if (total_ + got > limit_) {
            bytes.resize(at + got);
            Fail(path_, "passa do limite de " + LimitText(limit_));
        }
    }
    bytes.resize(at + got);
    total_ += got;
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
    if (cut == 0) return false;
    carry_.assign(bytes, cut);
    bytes.resize(cut);
    return true;
}

void TRegularFileBlocks::ReadAt(unsigned long long offset, size_t size, std::string& bytes) {
    bytes.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd_, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            bytes.resize(got);
            Fail(path_, Reason(e));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
}

std::string ReadSettingsFileBytes(const std::string& path, size_t limit) {
    return ReadRegularFileBytes(path, limit);
}

TSettings TSettings::Parse(std::string bytes) {
    const std::string text = DecodeTextBytes(std::move(bytes));
    TSettings s;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + pos, end - pos);
        pos = end;
        if (pos < text.size())
            pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;

        const size_t eq = raw.find('=');
        const size_t semi = raw.find(';');
        if (semi != std::string_view::npos && (eq == std::string_view::npos || semi < eq))
            raw = raw.substr(0, semi);
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            section = Trim(std::string_view(line).substr(1, line.size() - 2));
            bool listed = false;
            for (const std::string& known : s.sections_)
                listed = listed || known == section;
            if (!listed) s.sections_.push_back(section);
            continue;
        }
        const size_t at = line.find('=');
        if (at == std::string::npos) continue;
        s.entries_.push_back({section, Trim(std::string_view(line).substr(0, at)),
                              Trim(std::string_view(line).substr(at + 1))});
    }
    return s;
}

TSettings TSettings::Load(const std::string& path) {
    return Parse(ReadSettingsFileBytes(path));
}

std::optional<std::string> TSettings::Find(std::string_view key) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (SameText(it->Key, key)) return it->Value;
    return std::nullopt;
}

std::optional<std::string> TSettings::Find(std::string_view section, std::string_view key) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (SameText(it->Section, section) && SameText(it->Key, key)) return it->Value;
    return std::nullopt;
}

namespace {

struct Identity {
    int statError = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeSec = 0, mtimeNsec = 0;
    // What a chmod, chown or ACL change alters (the contents stay): a file made readable is read again.
    long long ctimeSec = 0, ctimeNsec = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Identity&) const = default;
};

struct Cached {
    std::string path;
    Identity id;
    TSettingsFile file;
};

// The cache belongs to its function: a module's load constructor reads settings before the globals
// of the files linked into it need have been constructed.
struct Cache {
    std::mutex mutex;
    std::map<std::string, Cached> files; // by variable
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}
constinit std::atomic<size_t> g_reads{0};

} // namespace

TSettingsFile SettingsFileOf(const char* variable) {
    const char* value = std::getenv(variable);
    TSettingsFile none;
    none.Settings = std::make_shared<const TSettings>();
    if (!value || !*value) return none;
    none.Path = value;

    Identity id;
    struct stat st {};
    if (::stat(value, &st) != 0) {
        id.statError = errno;
        // A name that does not exist is no file.
        if (id.statError == ENOENT || id.statError == ENOTDIR) return none;
    } else {
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtimeSec = st.st_mtim.tv_sec;
        id.mtimeNsec = st.st_mtim.tv_nsec;
        id.ctimeSec = st.st_ctim.tv_sec;
        id.ctimeNsec = st.st_ctim.tv_nsec;
        id.mode = st.st_mode;
        id.uid = st.st_uid;
        id.gid = st.st_gid;
    }

    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.files.find(variable);
    if (it != cache.files.end() && it->second.path == none.Path && it->second.id == id)
        return it->second.file;

    TSettingsFile read;
    read.Path = none.Path;
    ++g_reads;
    try {
        if (id.statError) Fail(read.Path, Reason(id.statError));
        read.Settings = std::make_shared<const TSettings>(TSettings::Load(read.Path));
    } catch (const Exception& e) {
        read.Settings = none.Settings;
        read.Error = e.Message;
        std::fprintf(stderr, "%s: %s\n", variable, e.Message.c_str());
    }
    cache.files[variable] = Cached{read.Path, id, read};
    return read;
}

size_t SettingsFileReads() {
    return g_reads.load();
}

} // namespace rtl
