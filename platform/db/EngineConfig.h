#pragma once
// Engine configuration: what a "SERVER NAME" alias stands for.
//
// Read once, on first use, from the file named by the environment variable ZDB_CONFIG (INI form):
//
//   [ZEPRA]                      ; the alias, compared without regard to case
//   DRIVER=SQLITE                ; SQLITE (the ERP stand-in) or ODBC
//   PATH=/var/lib/zepra          ; SQLITE: folder with one <SCHEMA>.db file per schema,
//                                ;   or "memory:<name>" for a stand-in held in memory
//   SYSDATE OFFSET=0             ; SQLITE: seconds added to the system clock for SYSDATE
//   CONNECT=DSN=ORCL             ; ODBC: connection string; UID/PWD come from USER NAME/PASSWORD
//
// An alias may also come from the environment: ZDB_ALIAS_<NAME>=sqlite:<folder> or
// ZDB_ALIAS_<NAME>=odbc:<connection string> (the name upper-cased, blanks as underscores), with
// ZDB_SYSDATE_OFFSET_<NAME>=<seconds> beside it; the environment wins over the file. Tests and
// tools register aliases directly with SetAlias.
// No credential belongs here: logins and passwords come with the database's parameters.
#include <map>
#include <optional>
#include <string>

namespace db {

struct AliasInfo {
    std::string name;          // the alias as configured
    std::string driver;        // "SQLITE" or "ODBC"
    std::string path;          // SQLITE: folder or "memory:<name>"
    std::string connect;       // ODBC: connection string
    double sysdateOffset = 0;  // SQLITE: seconds
    std::map<std::string, std::string> extra; // every key of the section, upper case
};

class EngineConfig {
public:
    static EngineConfig& Instance();
    // Alias by name (case-insensitive); nullopt when unknown.
    std::optional<AliasInfo> Find(const std::string& alias) const;
    void SetAlias(const AliasInfo& info);
    void RemoveAlias(const std::string& alias);
    // Reads an INI file of the form above (rtl::TSettings: a regular file of at most 1 MiB); aliases it
    // names replace earlier ones. rtl::EInOutError naming the file when it cannot be read.
    void LoadFile(const std::string& path);
    // Why the file named by ZDB_CONFIG could not be read ("" when it was, or none is named).
    const std::string& LoadError() const { return loadError_; }
    // Changes the SYSDATE offset of an alias; connections opened afterwards use it, and open
    // stand-in connections of that alias read it on their next SYSDATE.
    void SetSysdateOffset(const std::string& alias, double seconds);
    double SysdateOffset(const std::string& alias) const; // 0 for an unknown alias

private:
    EngineConfig();
    void loadEnvironment();
    std::map<std::string, AliasInfo> aliases_; // key: upper-case name
    std::string loadError_;
};

} // namespace db
