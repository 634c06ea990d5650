#include "platform/db/EngineConfig.h"

#include "platform/db/SqlLexer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>

extern char** environ;

namespace db {

namespace {

std::mutex& configMutex() {
    static std::mutex& m = *new std::mutex;
    return m;
}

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
    if (const char* file = std::getenv("ZDB_CONFIG"); file && *file) {
        try {
            LoadFile(file);
        } catch (const rtl::Exception&) {
            // An unreadable configuration leaves the aliases unknown; connecting reports that.
        }
    }
    loadEnvironment();
}

void EngineConfig::loadEnvironment() {
    static const std::string prefix = "ZDB_ALIAS_";
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = entry.substr(prefix.size(), eq - prefix.size());
        AliasInfo a;
        if (!parseSpec(name, entry.substr(eq + 1), a)) continue;
        if (const char* off = std::getenv(("ZDB_SYSDATE_OFFSET_" + name).c_str()))
            a.sysdateOffset = parseSeconds(off);
        aliases_[keyOf(name)] = a;
    }
}

void EngineConfig::LoadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw rtl::EInOutError("Cannot open file \"" + path + "\"");
    std::map<std::string, AliasInfo> read;
    AliasInfo* cur = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (auto sc = line.find(';'); sc != std::string::npos && line.find('=') > sc) line = line.substr(0, sc);
        line = rtl::Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string name = rtl::Trim(line.substr(1, line.size() - 2));
            cur = &read[keyOf(name)];
            cur->name = name;
            continue;
        }
        auto eq = line.find('=');
        if (!cur || eq == std::string::npos) continue;
        applyKey(*cur, line.substr(0, eq), line.substr(eq + 1));
    }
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
