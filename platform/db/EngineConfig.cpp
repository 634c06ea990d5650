/*
 * Holds the process-wide table of engine aliases, keyed by the trimmed, upper-cased alias name.
 * The single instance fills it on first use: first from the INI file named by ZDB_CONFIG, then
 * from ZDB_ALIAS_ environment entries, which overwrite file aliases of the same key. Later
 * LoadFile and SetAlias calls replace whole entries, and lookups return copies. Lookups and
 * changes made after construction take one shared mutex.
 */
#include "platform/db/EngineConfig.h"

#include "platform/db/SqlLexer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SettingsFile.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <mutex>

extern char** environ;

namespace db {

namespace {

std::mutex& configMutex() {
    // Allocated once and never deleted, so the lock stays usable even for code that runs during
    // static destruction.
    static std::mutex& m = *new std::mutex;
    return m;
}

// Reads a decimal number of seconds from the start of the trimmed text. "3600" gives 3600, and
// "12s" gives 12 because from_chars stops at the first unusable character. "abc" or an empty text
// gives 0.
double parseSeconds(const std::string& text) {
    std::string t = rtl::Trim(text);
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

std::string keyOf(const std::string& alias) {
    std::string k = sql::UpperAscii(rtl::Trim(alias));
    return k;
}

// Every key is stored in extra under its trimmed upper-case name, so unknown keys are kept too.
// The known keys also set their field, and a later duplicate overwrites the earlier value. DRIVER
// is upper-cased, so "sqlite" matches "SQLITE".
void applyKey(AliasInfo& a, const std::string& key, const std::string& value) {
    std::string k = sql::UpperAscii(rtl::Trim(key));
    std::string v = rtl::Trim(value);
    a.extra[k] = v;
    if (k == "DRIVER") a.driver = sql::UpperAscii(v);
    else if (k == "PATH") a.path = v;
    else if (k == "CONNECT") a.connect = v;
    else if (k == "SYSDATE OFFSET" || k == "SYSDATE_OFFSET") a.sysdateOffset = parseSeconds(v);
}

// "sqlite:<folder>" / "odbc:<connect>"
bool parseSpec(const std::string& name, const std::string& spec, AliasInfo& out) {
    // Splits at the first colon only, so "sqlite:memory:T" gives the path "memory:T". The kind
    // before the colon is compared in upper case. Any other kind, or no colon at all, makes the
    // caller skip the entry.
    auto colon = spec.find(':');
    if (colon == std::string::npos) return false;
    std::string kind = sql::UpperAscii(spec.substr(0, colon));
    out = AliasInfo{};
    out.name = name;
    if (kind == "SQLITE") {
        out.driver = "SQLITE";
        out.path = spec.substr(colon + 1);
    } else if (kind == "ODBC") {
        out.driver = "ODBC";
        out.connect = spec.substr(colon + 1);
    } else {
        return false;
    }
    return true;
}

} // namespace

EngineConfig& EngineConfig::Instance() {
    static EngineConfig& config = *new EngineConfig;
    return config;
}

EngineConfig::EngineConfig() {
    // A file that fails to load is only reported: its message is kept for LoadError and printed,
    // and construction goes on.
    if (const char* file = std::getenv("ZDB_CONFIG"); file && *file) {
        try {
            LoadFile(file);
        } catch (const rtl::Exception& e) {
            // The aliases stay unknown; connecting to one of them says why.
            loadError_ = e.Message;
            std::fprintf(stderr, "ZDB_CONFIG: %s\n", e.Message.c_str());
        }
    }
    // Runs after the file, so an environment alias replaces a file alias of the same key.
    loadEnvironment();
}

void EngineConfig::loadEnvironment() {
    static const std::string prefix = "ZDB_ALIAS_";
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // The name is taken as written after the prefix. "ZDB_ALIAS_ZEPRA=sqlite:/data" makes
        // alias ZEPRA with path "/data", and its offset is looked up under the same spelling,
        // ZDB_SYSDATE_OFFSET_ZEPRA.
        std::string name = entry.substr(prefix.size(), eq - prefix.size());
        AliasInfo a;
        if (!parseSpec(name, entry.substr(eq + 1), a)) continue;
        if (const char* off = std::getenv(("ZDB_SYSDATE_OFFSET_" + name).c_str()))
            a.sysdateOffset = parseSeconds(off);
        aliases_[keyOf(name)] = a;
    }
}

void EngineConfig::LoadFile(const std::string& path) {
    // Collects into a local map first, so a file that cannot be read throws before any stored
    // alias changes.
    const rtl::TSettings file = rtl::TSettings::Load(path);
    std::map<std::string, AliasInfo> read;
    for (const rtl::TSettingsEntry& e : file.Entries()) {
        // Keys written before the first section header belong to no alias and are skipped.
        if (e.Section.empty()) continue;
        // Sections that differ only in case merge into one alias, whose name keeps the spelling
        // seen first.
        AliasInfo& a = read[keyOf(e.Section)];
        if (a.name.empty()) a.name = e.Section;
        applyKey(a, e.Key, e.Value);
    }
    // A section without keys still names an alias.
    for (const std::string& section : file.Sections())
        if (read.find(keyOf(section)) == read.end()) read[keyOf(section)].name = section;
    // Each alias of the file replaces the stored one of that key whole; aliases the file does not
    // name are kept.
    std::lock_guard lock(configMutex());
    for (auto& [k, v] : read) aliases_[k] = v;
}

std::optional<AliasInfo> EngineConfig::Find(const std::string& alias) const {
    std::lock_guard lock(configMutex());
    auto it = aliases_.find(keyOf(alias));
    if (it == aliases_.end()) return std::nullopt;
    return it->second;
}

void EngineConfig::SetAlias(const AliasInfo& info) {
    std::lock_guard lock(configMutex());
    AliasInfo a = info;
    a.driver = sql::UpperAscii(a.driver);
    aliases_[keyOf(info.name)] = a;
}

void EngineConfig::RemoveAlias(const std::string& alias) {
    std::lock_guard lock(configMutex());
    aliases_.erase(keyOf(alias));
}

void EngineConfig::SetSysdateOffset(const std::string& alias, double seconds) {
    std::lock_guard lock(configMutex());
    auto it = aliases_.find(keyOf(alias));
    if (it != aliases_.end()) it->second.sysdateOffset = seconds;
}

double EngineConfig::SysdateOffset(const std::string& alias) const {
    std::lock_guard lock(configMutex());
    auto it = aliases_.find(keyOf(alias));
    return it == aliases_.end() ? 0.0 : it->second.sysdateOffset;
}

} // namespace db
