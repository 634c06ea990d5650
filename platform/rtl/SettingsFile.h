#pragma once
// Settings and configuration files: one bounded reader and one parser for every file an
// installation writes by hand (the module's settings, the engine's configuration, the localizer's
// texts, the stand-in's settings).
//
// Reading (ReadRegularFileBytes, which any reader of a whole file a user names can use): the file is
// opened once, without blocking and without becoming the controlling terminal, then checked on the
// open descriptor: only a regular file is read (a folder, a FIFO, a device or a socket is refused
// before any read), and never more than the limit (a larger file is refused naming its size). Every
// failure is an rtl::EInOutError "Não foi possível ler o arquivo \"<path>\": <reason>.".
//
// Text: a byte-order mark (UTF-8, UTF-16) decides the encoding, else well-formed UTF-8 is UTF-8 and
// anything else Windows-1252 (as TStringList::LoadFromFile). Lines end with CR LF, LF or CR.
// A line, trimmed, is
//   - blank, or a comment when it starts with ';' or '#';
//   - "[name]": the section the following lines belong to (before the first one: section "");
//   - "key=value": an entry; key and value trimmed, the value is everything after the first '='.
// A ';' before the first '=' of a line starts a comment ("[ZEPRA] ; the alias"); after it, it
// belongs to the value ("CONNECT=DSN=x;UID=y"). Lines of any other form carry nothing.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

constexpr size_t kSettingsFileLimit = size_t{1} << 20; // 1 MiB

// The whole of a regular file, at most `limit` bytes; EInOutError naming the file otherwise.
std::string ReadRegularFileBytes(const std::string& path, size_t limit);
// The same with the settings files' limit.
std::string ReadSettingsFileBytes(const std::string& path, size_t limit = kSettingsFileLimit);

// A regular file read in blocks of whole lines, with the checks of ReadRegularFileBytes (made when it is
// opened, the limit held as it is read) and its messages.
class TRegularFileBlocks {
public:
    TRegularFileBlocks(const std::string& path, size_t limit, size_t block);
    ~TRegularFileBlocks();
    TRegularFileBlocks(const TRegularFileBlocks&) = delete;
    TRegularFileBlocks& operator=(const TRegularFileBlocks&) = delete;

    // The next block into `bytes` (its space reused): up to `block` bytes ending after the last line end
    // they hold (LF, CR LF or CR; a CR LF never split), more when one line is longer than a block, and the
    // rest of the file at its end. False past the end.
    bool Next(std::string& bytes);
    // The `size` bytes at `offset` (fewer where the file now ends), as a block Next gave.
    void ReadAt(unsigned long long offset, size_t size, std::string& bytes);
    const std::string& Path() const { return path_; }

private:
    size_t Fill(std::string& bytes, size_t want);

    std::string path_;
    size_t limit_;
    size_t block_;
    int fd_ = -1;
    unsigned long long total_ = 0;
    unsigned long long size_ = 0; // as opened
    bool eof_ = false;
    std::string carry_; // read past the last block's end
};

struct TSettingsEntry {
    std::string Section; // as written, trimmed ("" before the first section)
    std::string Key;     // as written, trimmed
    std::string Value;   // trimmed
};

class TSettings {
public:
    // Parses the bytes of a settings file (decoded as above).
    static TSettings Parse(std::string bytes);
    // Reads (bounded, as above) and parses a file. EInOutError naming the file when unreadable.
    static TSettings Load(const std::string& path);

    // Every entry, in file order.
    const std::vector<TSettingsEntry>& Entries() const { return entries_; }
    // The sections, in the order they first appear, each once (a repeated section adds to the first).
    const std::vector<std::string>& Sections() const { return sections_; }

    // The value of the last entry with this key (ASCII case-insensitive), in any section; nullopt
    // when no entry has it.
    std::optional<std::string> Find(std::string_view key) const;
    // The same, within one section (its name compared without regard to ASCII case).
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

private:
    std::vector<TSettingsEntry> entries_;
    std::vector<std::string> sections_;
};

// The settings file named by an environment variable, as every reader of that variable sees it.
struct TSettingsFile {
    std::string Path;                          // the variable's value; "" when unset or empty
    std::shared_ptr<const TSettings> Settings; // the file's entries (none when absent or unreadable)
    std::string Error;                         // why the file could not be read; "" when it could
};

// Reads the file named by `variable` when it is first asked for and keeps it: a later call reads it
// again only when the variable names another file or the file was replaced or changed (size, times
// of change of its contents and of its status, permissions, owner),
// so many readers of one file share one read and one parse. A name that does not exist is no file
// and no error. An unreadable file gives an empty Settings and its Error, also kept; the error is
// written once to the standard error stream.
TSettingsFile SettingsFileOf(const char* variable);

// Files read and parsed by SettingsFileOf since the process started (tests).
size_t SettingsFileReads();

} // namespace rtl
