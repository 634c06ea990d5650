#include "platform/rtl/SettingsFile.h"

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
        // A name the system cannot look up is told by the read's own failure to open it.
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
