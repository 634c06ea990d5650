#pragma once
// The SQLITE driver: the ERP database stand-in, Oracle SQL through the dialect.
//
// A connection opens an in-memory main database and attaches every "<SCHEMA>.db" file of the
// alias's folder under the schema's name (upper case), or, for "memory:<name>", the schemas
// registered for that name with AddMemorySchemas (shared in memory by every connection of the
// process). Dates are stored as text "YYYY-MM-DD HH:MM:SS"; columns declared DATE read back as
// date-times, NUMBER/INTEGER/REAL as floats, BLOB/RAW as blobs, CLOB/LONG as memos. A value of a
// DATE or numeric column that is no date or number fails the fetch, naming the column.
//
// Per connection the driver registers the Oracle functions of the dialect, SYSDATE (system clock
// plus the alias's offset) and USER ("USER NAME" upper-cased), makes LIKE case-sensitive and turns
// double-quoted unknown names into errors. Setups added with AddConnectionSetup (the stand-in's
// packages) then run on every new connection, in the order added.
#include "platform/db/Driver.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/SessionFormats.h"
#include "platform/db/SqliteErrors.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace db::sqlite {

class SqliteConnection;

// A routine callable from SQL. Arguments arrive as variants: NULL, Int64/Double, String (dates as
// "YYYY-MM-DD HH:MM:SS" text), Bytes. A returned DateTime variant is stored as that text.
// Throwing rtl::Exception makes the statement fail with its message.
using Routine = std::function<rtl::Variant(SqliteConnection&, std::span<const rtl::Variant>)>;

class SqliteConnection : public Connection, public oracle::Catalog {
public:
    SqliteConnection(const rtl::TStringList& params, const AliasInfo& alias);
    ~SqliteConnection() override;

    std::string DriverName() const override { return "SQLITE"; }
    std::string UserName() const override { return user_; }
    std::unique_ptr<Cursor> Execute(const std::string& sql, const std::vector<StatementParam>& params,
                                    int64_t* rowsAffected = nullptr) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    // Plain SQLite, no dialect (set-up scripts of the stand-in).
    void ExecNative(const std::string& sql);
    // The first column of the first row of a plain SQLite statement (a pragma) as an integer; 0
    // without a row.
    int64_t NativeInteger(const std::string& sql);
    sqlite3* Raw() const { return db_; }
    const AliasInfo& Alias() const { return alias_; }
    // The folder of the database files (empty for a database in memory).
    std::string Folder() const;
    const rtl::TStringList& Params() const { return params_; }
    rtl::TDateTime SysDate() const; // the server clock

    // Routines under their dotted Oracle name (any case); nArg -1 takes any count.
    // Procedures are routines whose result is ignored.
    void RegisterRoutine(const std::string& dotted, int nArg, Routine fn);
    // "SCHEMA.TABLE" to be read as replacement (e.g. a private temp table).
    void RedirectTable(const std::string& schemaTable, const std::string& replacement);
    // SET ROLE <role> IDENTIFIED BY <password> calls this; without a handler the statement fails.
    void SetRoleHandler(std::function<void(const std::string& role, const std::string& password)> h);
    // The session's formats for texts compared with DATE and NUMBER columns (set by the session's
    // set-up); without them such texts bind as they are.
    void SetSessionFormats(std::optional<SessionFormats> formats) { formats_ = std::move(formats); }
    const std::optional<SessionFormats>& Formats() const { return formats_; }

    // State of the set-ups (package variables), by key; owned by the connection.
    template <class T> T& State(const std::string& key) {
        auto& slot = state_[key];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // oracle::Catalog
    bool FindRoutine(const std::string& dotted, std::string& sqlName) const override;
    bool FindTableRedirect(const std::string& schemaTable, std::string& replacement) const override;
    bool ColumnTypeOf(const std::string& sqliteSelect, TFieldType& type) const override;

    void CallRole(const std::string& role, const std::string& password);
    oracle::TranslationCache& Cache() { return cache_; }

    struct RoutineEntry;

private:
    sqlite3* db_ = nullptr;
    rtl::TStringList params_;
    AliasInfo alias_;
    std::string user_;
    std::map<std::string, std::string> routineNames_; // dotted upper -> sql function name
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::map<std::string, std::string> redirects_;
    std::function<void(const std::string&, const std::string&)> roleHandler_;
    std::map<std::string, std::shared_ptr<void>> state_;
    oracle::TranslationCache cache_;
    std::optional<SessionFormats> formats_;
    bool inTransaction_ = false;
};

using ConnectionSetup = std::function<void(SqliteConnection&)>;
// Runs on every new SQLITE connection after the driver's own set-up; a key added again replaces.
void AddConnectionSetup(const std::string& key, ConnectionSetup setup);
void RemoveConnectionSetup(const std::string& key);

// For "memory:<name>": the schemas to attach (each shared in memory under "<name>/<SCHEMA>").
void AddMemorySchemas(const std::string& name, const std::vector<std::string>& schemas);
std::vector<std::string> MemorySchemas(const std::string& name);

// The SQLITE driver object (registered by name when the engine starts).
std::shared_ptr<Driver> MakeDriver();

// Date text as stored: "YYYY-MM-DD HH:MM:SS". Parsing also takes what other programs store in SQLite:
// "YYYY-MM-DD" alone, 'T' between date and time, a time without seconds, fractions of a second (dropped:
// a DATE keeps whole seconds) and a zone ("Z", "+HH:MM", "-HH:MM": the time is then told in UTC, as
// SQLite's date functions read it).
std::string DateTimeToText(rtl::TDateTime d);
bool TextToDateTime(std::string_view s, rtl::TDateTime& out);

} // namespace db::sqlite
