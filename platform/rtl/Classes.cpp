#include "platform/rtl/Classes.h"

#include "platform/rtl/PendingFiles.h"
#include "platform/rtl/SettingsFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/SystemCause.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

// ---------------------------------------------------------------------------------------------
// TStringList
// ---------------------------------------------------------------------------------------------

void TStringList::Check(int i) const {
    if (i < 0 || i >= Count()) {
        throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
    }
}

const std::string& TStringList::operator[](int i) const {
    Check(i);
    return items_[static_cast<size_t>(i)];
}

std::string& TStringList::operator[](int i) {
    Check(i);
    return items_[static_cast<size_t>(i)];
}

int TStringList::Add(std::string s) {
    return AddObject(std::move(s), nullptr);
}

int TStringList::AddObject(std::string s, TObject* object) {
    items_.push_back(std::move(s));
    objects_.push_back(object);
    return Count() - 1;
}

TObject* TStringList::Objects(int i) const {
    Check(i);
    return objects_[static_cast<size_t>(i)];
}

void TStringList::SetObject(int i, TObject* object) {
    Check(i);
    objects_[static_cast<size_t>(i)] = object;
}

void TStringList::Insert(int index, const std::string& s) {
    if (index < 0 || index > Count()) {
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    items_.insert(items_.begin() + index, s);
    objects_.insert(objects_.begin() + index, nullptr);
}

void TStringList::Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
    objects_.erase(objects_.begin() + index);
}

void TStringList::AddStrings(const TStringList& other) {
    // Copies first, so adding a list to itself doubles it.
    const std::vector<std::string> items = other.items_;
    const std::vector<TObject*> objects = other.objects_;
    items_.insert(items_.end(), items.begin(), items.end());
    objects_.insert(objects_.end(), objects.begin(), objects.end());
}

int TStringList::IndexOf(const std::string& s) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (SameText(items_[i], s)) return static_cast<int>(i);
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i] == object) return static_cast<int>(i);
    }
    return -1;
}

void TStringList::Exchange(int a, int b) {
    Check(a);
    Check(b);
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
}

void TStringList::Move(int from, int to) {
    if (from == to) return;
    Check(from);
    Check(to);
    std::string s = std::move(items_[static_cast<size_t>(from)]);
    TObject* o = objects_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    objects_.erase(objects_.begin() + from);
    items_.insert(items_.begin() + to, std::move(s));
    objects_.insert(objects_.begin() + to, o);
}

void TStringList::Sort() {
    std::vector<size_t> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareText(items_[a], items_[b]) < 0; });
    std::vector<std::string> items;
    std::vector<TObject*> objects;
    items.reserve(order.size());
    objects.reserve(order.size());
    for (size_t i : order) {
        items.push_back(std::move(items_[i]));
        objects.push_back(objects_[i]);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
}

std::string TStringList::Text() const {
    std::string r;
    size_t total = 0;
    for (const std::string& s : items_)
        total += s.size() + 2;
    r.reserve(total);
    for (const std::string& s : items_) {
        r += s;
        r += "\r\n";
    }
    return r;
}

void TStringList::SetText(const std::string& text) {
    Clear();
    const char* const base = text.data();
    const size_t size = text.size();
    // Room for a line at every LF (the lines of a text with CR alone come on top, as they come).
    size_t lines = 1;
    for (const char* p = base; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - base)))); ++p)
        ++lines;
    items_.reserve(lines);
    objects_.reserve(lines);
    // The next LF and the next CR at or after `start`, each searched again only once `start` has passed
    // it: every byte is looked at once for each, whatever the mix of line ends (a text with CR alone
    // has no LF to find, and is not searched again for one at every line).
    constexpr size_t kUnknown = static_cast<size_t>(-1);
    size_t lf = kUnknown, cr = kUnknown; // size once there is none left
    const auto next = [&](char c, size_t from, size_t& at) {
        if (at != kUnknown && at >= from) return;
        const auto* p = static_cast<const char*>(std::memchr(base + from, c, size - from));
        at = p ? static_cast<size_t>(p - base) : size;
    };
    size_t start = 0;
    while (start < size) {
        next('\n', start, lf);
        next('\r', start, cr);
        const size_t end = std::min(lf, cr); // size when neither is left: the last line, without an end
        items_.emplace_back(text, start, end - start);
        objects_.push_back(nullptr);
        start = end == cr && cr + 1 == lf ? lf + 1 : end + 1; // CR LF is one line end
    }
}

namespace {

std::string JoinDelimited(const std::vector<std::string>& items, char delimiter, char quote, bool strict) {
    if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) r += delimiter;
        const std::string& s = items[i];
        bool quoted = false;
        for (char c : s) {
            if (c == delimiter || c == quote || c == '\0' ||
                (!strict && static_cast<unsigned char>(c) <= ' ')) {
                quoted = true;
            }
        }
        if (!quoted) {
            r += s;
            continue;
        }
        r += quote;
        for (char c : s) {
            r += c;
            if (c == quote) r += quote;
        }
        r += quote;
    }
    return r;
}

bool IsSpace(char c) {
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string TStringList::DelimitedText() const {
    return JoinDelimited(items_, Delimiter, QuoteChar, StrictDelimiter);
}

std::string TStringList::CommaText() const {
    return JoinDelimited(items_, ',', '"', false);
}

void TStringList::SetDelimitedText(const std::string& text) {
    Clear();
    const size_t n = text.size();
    size_t p = 0;
    const auto skipSpaces = [&] {
        if (!StrictDelimiter) {
            while (p < n && IsSpace(text[p]))
                ++p;
        }
    };
    skipSpaces();
    while (p < n) {
        std::string item;
        if (text[p] == QuoteChar) {
            ++p;
            while (p < n) {
                if (text[p] == QuoteChar) {
                    if (p + 1 < n && text[p + 1] == QuoteChar) {
                        item += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && text[p] != Delimiter && (StrictDelimiter || !IsSpace(text[p])))
                ++p;
            item = text.substr(start, p - start);
        }
        Add(item);
        skipSpaces();
        if (p < n && text[p] == Delimiter) {
            if (p + 1 == n) Add("");
            ++p;
            skipSpaces();
        }
    }
}

void TStringList::SetCommaText(const std::string& text) {
    const char d = Delimiter, q = QuoteChar;
    const bool strict = StrictDelimiter;
    Delimiter = ',';
    QuoteChar = '"';
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}

std::string TStringList::Names(int i) const {
    const std::string& s = (*this)[i];
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& s = (*this)[i];
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const size_t p = items_[i].find('=');
        if (p != std::string::npos && p == name.size() && SameText(items_[i].substr(0, p), name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string TStringList::Values(const std::string& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    if (i < 0) {
        Add(name + "=" + value);
    } else {
        items_[static_cast<size_t>(i)] = name + "=" + value;
    }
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

std::string ErrnoText(int e) {
    char buf[256];
    // GNU strerror_r returns the text; it need not use buf.
    return std::string(strerror_r(e, buf, sizeof buf));
}

} // namespace

namespace {

// The whole file, or EInOutError with the system's reason (a directory or unreadable file included).
std::string ReadAll(const std::string& path) {
    const auto fail = [&](int e) {
        return EFOpenError("Cannot open file \"" + path + "\". " + ErrnoText(e));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail(errno);
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            throw fail(e);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

namespace {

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
    if (mark == TMark::Utf16Le || mark == TMark::Utf16Be)
        return Utf16ToUtf8(bytes, 2, mark == TMark::Utf16Be);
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
    bool utf8 = true;
    unsigned long long end = 0;
    while (file_.Next(bytes)) {
        std::string_view text(bytes);
        if (ends_.empty()) {
            const TMark mark = MarkOf(bytes);
            if (mark == TMark::Utf16Le || mark == TMark::Utf16Be) {
                // UTF-16 has no line ends of single bytes: the whole file is decoded at once, one block.
                std::string rest;
                while (file_.Next(rest))
                    bytes += rest;
                whole_ = Utf16ToUtf8(bytes, 2, mark == TMark::Utf16Be);
                kind_ = TKind::Utf16;
                ends_.push_back(bytes.size());
                return;
            }
            utf8Mark_ = mark == TMark::Utf8;
            if (utf8Mark_) text.remove_prefix(3);
        }
        if (utf8) utf8 = IsValidUtf8(text);
        end += bytes.size();
        ends_.push_back(end);
    }
    kind_ = utf8 ? TKind::Utf8 : TKind::Windows1252;
}

std::string_view TTextFileBlocks::Read(size_t i, std::string& buffer) {
    ascii_ = false;
    if (kind_ == TKind::Utf16) return whole_;
    const unsigned long long from = i == 0 ? 0 : ends_.at(i - 1);
    std::string& bytes = kind_ == TKind::Utf8 ? buffer : raw_;
    file_.ReadAt(from, static_cast<size_t>(ends_.at(i) - from), bytes);
    std::string_view text(bytes);
    if (i == 0 && utf8Mark_ && MarkOf(text) == TMark::Utf8) text.remove_prefix(3);
    if (kind_ == TKind::Utf8) {
        // ASCII is UTF-8 (one pass over a block of ASCII only, the usual return).
        ascii_ = IsAscii(text);
        if (ascii_ || IsValidUtf8(text)) return text;
        // Bytes changed since the first pass: the text stays UTF-8, this block read as the code page.
        raw_.assign(text);
        text = raw_;
    }
    buffer.clear();
    AppendWindows1252AsUtf8(buffer, text);
    return buffer;
}

void TStringList::LoadFromFile(const std::string& path) {
    SetText(DecodeTextBytes(ReadAll(path)));
}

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
constexpr size_t kPiece = 1 << 20;
} // namespace

TTextFileWriter::TTextFileWriter(const std::string& path, TTextEncoding encoding)
    : name_(path), encoding_(encoding) {
    piece_.reserve(kPiece + 4096);
}

TTextFileWriter::~TTextFileWriter() {
    if (!done_) Discard();
}

void TTextFileWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tmp_.c_str());
    }
    pending_.reset();
}

void TTextFileWriter::Fail(int error) {
    Discard();
    done_ = true;
    throw EFCreateError(WriteCauseText(error, name_, path_.empty() ? name_ : path_));
}

void TTextFileWriter::Open() {
    // A symbolic link is written through: the file it names is replaced, the link stays.
    int linkError = 0;
    path_ = LinkedFile(name_, linkError);
    if (linkError != 0) Fail(linkError);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tmp_ = path_ + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) Fail(errno);
    pending_ = std::make_unique<TPendingFile>(tmp_);
    // An existing file keeps its permissions.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
}

void TTextFileWriter::Flush(bool last) {
    if (fd_ < 0) Open();
    size_t done = 0;
    while (done < piece_.size()) {
        const ssize_t n = ::write(fd_, piece_.data() + done, piece_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    // A piece that more will follow goes to the disk while the next ones are made, so that the sync at the
    // end waits for the last piece only. Only a request: a failure to write is told by that sync.
    if (!last)
        ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(done), SYNC_FILE_RANGE_WRITE);
    written_ += done;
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
    if (::fsync(fd_) != 0) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp_.c_str());
        Fail(e);
    }
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp_.c_str());
        Fail(e);
    }
    pending_.reset();
    done_ = true;
}

void TStringList::SaveToFile(const std::string& name, TTextEncoding encoding) const {
    TTextFileWriter file(name, encoding);
    for (const std::string& s : items_)
        file.Add(s);
    file.Commit();
}

// ---------------------------------------------------------------------------------------------
// Class registry
// ---------------------------------------------------------------------------------------------
namespace {

struct TRegistry {
    std::mutex mutex;
    std::map<std::string, TClassFactory> classes; // key: upper-cased name
};

TRegistry& Registry() {
    static TRegistry r;
    return r;
}

} // namespace

void RegisterClass(const std::string& name, TClassFactory factory) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes.emplace(UpperCase(name), std::move(factory));
}

bool IsClassRegistered(const std::string& name) {
    return GetClass(name) != nullptr;
}

const TClassFactory* GetClass(const std::string& name) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.classes.find(UpperCase(name));
    // Map nodes are stable: the pointer stays valid while the entry lives.
    return it == r.classes.end() ? nullptr : &it->second;
}

const TClassFactory& FindClass(const std::string& name) {
    const TClassFactory* f = GetClass(name);
    if (!f) throw EClassNotFound("Class " + name + " not found");
    return *f;
}

} // namespace rtl
