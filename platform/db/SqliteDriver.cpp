/*
 * Implements the SQLITE driver. A connection opens an in-memory main database, attaches one
 * database per schema (from a folder of .db files or a named in-memory set), registers the Oracle
 * functions and runs every registered setup. Execute fetches a translation from cache_, prepares
 * each translated statement, binds parameters by name, and either returns a SqliteCursor over the
 * final query or runs every statement to completion, wrapping a block of several statements in a
 * savepoint. A process-wide registry under a mutex holds the setups and the in-memory schema lists
 * shared by all connections.
 */
#include "platform/db/SqliteDriver.h"

#include "platform/db/OracleFunctions.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/SqliteFiles.h"
#include "platform/rtl/SysUtils.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <unistd.h>

namespace db::sqlite {

namespace {

// setups keeps insertion order and is keyed by a string. memory maps a name to its upper-cased
// schema names.
struct SetupRegistry {
    std::mutex m;
    std::vector<std::pair<std::string, ConnectionSetup>> setups;
    std::map<std::string, std::vector<std::string>> memory;
};

SetupRegistry& registry() {
    // Allocated once and never deleted, so it stays usable even during static destruction.
    static SetupRegistry& r = *new SetupRegistry;
    return r;
}

// A schema name as the stand-in's folder may give it: a letter, then letters, digits and '_'.
bool PlainSchemaName(std::string_view s) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // At most 128 characters, and the first must be an ASCII letter.
    if (s.empty() || s.size() > 128 || !letter(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

// Embedded quotes are doubled: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Blanks here are the space and the characters from tab to carriage return.
bool OnlyBlanks(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

[[noreturn]] void sqliteFail(sqlite3* db, const std::string& folder = {}, std::string_view sqlText = {},
                             const std::string& file = {}) {
    throw EDatabaseError(ErrorText(db, folder, sqlText, file));
}

// SQLITE_DONE and SQLITE_ROW count as success, so step results can be checked with the same
// helper.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) sqliteFail(db);
}

// Substring tests run in order and the first match wins. "LONG RAW" is Memo because LONG is tested
// before RAW. "VARCHAR2(40)" is String through CHAR. INTEGER, NUMBER and REAL all become ftFloat.
// A column with no declaration, such as an expression, stays ftUnknown.
TFieldType typeOfDecl(const char* decl) {
    if (!decl) return TFieldType::ftUnknown;
    std::string d = sql::UpperAscii(decl);
    auto has = [&](const char* k) { return d.find(k) != std::string::npos; };
    if (has("DATE") || has("TIMESTAMP")) return TFieldType::ftDateTime;
    if (has("CLOB") || has("LONG") || has("MEMO")) return TFieldType::ftMemo;
    if (has("BLOB") || has("RAW") || has("BINARY")) return TFieldType::ftBlob;
    if (has("CHAR") || has("TEXT") || has("STRING")) return TFieldType::ftString;
    if (has("NUM") || has("INT") || has("REAL") || has("FLOA") || has("DOUB") || has("DEC")) return TFieldType::ftFloat;
    return TFieldType::ftUnknown;
}

// A braced list evaluates left to right, so the byte count is read after the value has been
// converted to text and gives that text's length.
std::string_view textOf(sqlite3_value* v) {
    return {reinterpret_cast<const char*>(sqlite3_value_text(v)),
            static_cast<size_t>(sqlite3_value_bytes(v))};
}

// A value a column of its declared type cannot hold, told naming the column and showing the value
// (its beginning, when long).
[[noreturn]] void unreadable(const std::string& column, sqlite3_value* v, const char* what,
                             const char* stored) {
    std::string shown;
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        shown = "dados binários";
    } else {
        std::string_view t = textOf(v);
        constexpr size_t kShown = 40;
        if (t.size() > kShown) {
            shown = "\"" + std::string(t.substr(0, rtl::Utf8Fit(t, kShown))) + "...\""; // whole characters
        } else {
            shown = "\"" + std::string(t) + "\"";
        }
    }
    throw EDatabaseError("Não foi possível ler o valor " + shown + " da coluna " + column + " como " + what +
                         stored);
}

// A DATE column's value: a text as TextToDateTime reads it, a number as a date-time serial, '' as
// NULL (Oracle keeps no empty texts). Anything else fails when the column is declared DATE (a
// computed column keeps its text).
rtl::Variant dateValue(sqlite3_value* v, const std::string& column, bool declared) {
    // Numbers are taken directly as date-time serials. Text is parsed first and only then tested
    // for emptiness, so '' gives NULL.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return rtl::Variant::FromDateTime(sqlite3_value_double(v));
    case SQLITE_BLOB:
        if (declared)
            unreadable(column, v, "data", ": a coluna guarda datas como texto AAAA-MM-DD HH:MM:SS.");
        return rtl::Variant(std::string(textOf(v)));
    default: {
        std::string_view s = textOf(v);
        rtl::TDateTime d;
        if (TextToDateTime(s, d)) return rtl::Variant::FromDateTime(d);
        if (s.empty()) return {};
        if (declared)
            unreadable(column, v, "data", ": a coluna guarda datas como texto AAAA-MM-DD HH:MM:SS.");
        return rtl::Variant(std::string(s));
    }
    }
}

// A text in a column declared numeric: a number written in it (read without regard to the process
// locale), '' as NULL; anything else fails.
rtl::Variant numberText(sqlite3_value* v, const std::string& column) {
    // Only spaces and tabs are trimmed. The number is always read with '.' as the decimal
    // character, whatever the session's formats, and is returned as a double.
    std::string_view s = textOf(v);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (s.empty()) return {};
    rtl::TDecimal n;
    double d = 0;
    if (rtl::TryStrToDecimal(s, '.', n) && rtl::DecimalToFloat(n, d)) return rtl::Variant(d);
    unreadable(column, v, "número", ".");
}

rtl::Variant plainValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    // Integers come back as doubles here, unlike argOf, which keeps them as int64.
    case SQLITE_INTEGER: return rtl::Variant(static_cast<double>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return rtl::Variant(sqlite3_value_double(v));
    case SQLITE_BLOB: {
        auto p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
        return rtl::Variant(rtl::TBytes(p, p + sqlite3_value_bytes(v)));
    }
    default:
        return rtl::Variant(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                        static_cast<size_t>(sqlite3_value_bytes(v))));
    }
}

// Owns the prepared statement and finalizes it when destroyed. tr_ keeps the translation alive for
// its column hints.
class SqliteCursor : public Cursor {
public:
    // firstStepped means Execute has already stepped once. hasRow tells whether that step produced
    // a row, and the first Fetch uses that outcome instead of stepping again.
    SqliteCursor(sqlite3* db, sqlite3_stmt* st, std::shared_ptr<const oracle::Translation> tr, bool firstStepped,
                 bool hasRow, std::string folder)
        : db_(db), st_(st), tr_(std::move(tr)), pending_(firstStepped), hasRow_(hasRow), folder_(std::move(folder)) {
        int n = sqlite3_column_count(st_);
        cols_.resize(static_cast<size_t>(n));
        fixed_.resize(static_cast<size_t>(n), true);
        declared_.resize(static_cast<size_t>(n), false);
        for (int i = 0; i < n; ++i) {
            auto& c = cols_[static_cast<size_t>(i)];
            c.name = sqlite3_column_name(st_, i);
            const char* decl = sqlite3_column_decltype(st_, i);
            c.type = typeOfDecl(decl);
            // A column's type comes first from its declaration, then from the translation's hint
            // at the same position, and otherwise from the first non-NULL value that Fetch sees.
            declared_[static_cast<size_t>(i)] = c.type != TFieldType::ftUnknown;
            // atoi reads the digits after '(': "VARCHAR2(40)" gives size 40.
            if (decl && (c.type == TFieldType::ftString))
                if (const char* p = std::strchr(decl, '(')) c.size = std::atoi(p + 1); // VARCHAR2(40) -> 40
            if (c.type == TFieldType::ftUnknown && tr_ && static_cast<size_t>(i) < tr_->columnHints.size())
                c.type = tr_->columnHints[static_cast<size_t>(i)];
            if (c.type == TFieldType::ftUnknown) fixed_[static_cast<size_t>(i)] = false;
        }
    }
    ~SqliteCursor() override { sqlite3_finalize(st_); }

    const std::vector<ColumnInfo>& Columns() const override {
        // Columns that are still undecided are fixed as ftString. cols_ is mutable so that this
        // const call can settle them, and a later Fetch no longer retypes them.
        for (size_t i = 0; i < cols_.size(); ++i)
            if (!fixed_[i] && cols_[i].type == TFieldType::ftUnknown) cols_[i].type = TFieldType::ftString;
        return cols_;
    }

    bool Fetch(std::vector<rtl::Variant>& row) override {
        // The first call after construction uses the step Execute already made.
        if (pending_) {
            pending_ = false;
            if (!hasRow_) return false;
        } else {
            int rc = sqlite3_step(st_);
            if (rc == SQLITE_DONE) return false;
            if (rc != SQLITE_ROW) sqliteFail(db_, folder_, sqlite3_sql(st_));
        }
        size_t n = cols_.size();
        row.resize(n);
        for (size_t i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_column_value(st_, static_cast<int>(i));
            auto& c = cols_[i];
            // An undecided column takes the type of the first non-NULL value. A NULL leaves it
            // undecided for later rows.
            if (!fixed_[i] && c.type == TFieldType::ftUnknown) {
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: c.type = TFieldType::ftFloat; break;
                case SQLITE_TEXT: c.type = TFieldType::ftString; break;
                case SQLITE_BLOB: c.type = TFieldType::ftBlob; break;
                default: break;
                }
            }
            switch (c.type) {
            case TFieldType::ftDateTime:
            case TFieldType::ftDate:
            case TFieldType::ftTime:
                row[i] = dateValue(v, c.name, declared_[i]);
                break;
            case TFieldType::ftFloat:
                // Text or blobs in a column declared numeric must read as a number or raise an
                // error. Columns typed by a hint or by their first value pass through unchanged.
                if (declared_[i] && sqlite3_value_type(v) == SQLITE_TEXT)
                    row[i] = numberText(v, c.name);
                else if (declared_[i] && sqlite3_value_type(v) == SQLITE_BLOB)
                    unreadable(c.name, v, "número", ".");
                else
                    row[i] = plainValue(v);
                break;
            case TFieldType::ftString:
            case TFieldType::ftMemo:
                // SQLite renders the number as text, so 42 becomes "42" in a text column.
                if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
                    const unsigned char* t = sqlite3_value_text(v);
                    row[i] = rtl::Variant(std::string(reinterpret_cast<const char*>(t)));
                } else {
                    row[i] = plainValue(v);
                }
                break;
            default: row[i] = plainValue(v); break;
            }
        }
        return true;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
    std::shared_ptr<const oracle::Translation> tr_;
    mutable std::vector<ColumnInfo> cols_;
    // False only while the type is still to be inferred from the values.
    std::vector<bool> fixed_;
    std::vector<bool> declared_; // the type comes from the column's declaration
    bool pending_;
    bool hasRow_;
    std::string folder_; // named by the errors of files that cannot be opened or written
};

// With ftUnknown, the type is resolved from the Variant. Booleans bind as 64-bit integers and any
// other unlisted kind binds as text.
void bindOne(sqlite3* db, sqlite3_stmt* st, int idx, const StatementParam& p) {
    const rtl::Variant& v = p.value;
    int rc = SQLITE_OK;
    if (v.IsNull()) {
        rc = sqlite3_bind_null(st, idx);
    } else {
        TFieldType t = p.type;
        if (t == TFieldType::ftUnknown) {
            switch (v.VarType()) {
            case rtl::TVarType::Integer:
            case rtl::TVarType::Int64:
            case rtl::TVarType::Boolean: t = TFieldType::ftLargeint; break;
            case rtl::TVarType::Double:
            case rtl::TVarType::Currency: t = TFieldType::ftFloat; break;
            case rtl::TVarType::DateTime: t = TFieldType::ftDateTime; break;
            case rtl::TVarType::Bytes: t = TFieldType::ftBlob; break;
            default: t = TFieldType::ftString; break;
            }
        }
        switch (t) {
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD: rc = sqlite3_bind_double(st, idx, v.AsFloat()); break;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftLargeint: rc = sqlite3_bind_int64(st, idx, v.AsInt64()); break;
        case TFieldType::ftBoolean: rc = sqlite3_bind_int(st, idx, v.AsBoolean() ? 1 : 0); break;
        // ftDate drops the time of day by flooring the serial before it is written as text.
        case TFieldType::ftDate: {
            std::string s = DateTimeToText(std::floor(v.AsDateTime()));
            rc = sqlite3_bind_text(st, idx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
        case TFieldType::ftDateTime:
        case TFieldType::ftTime: {
            std::string s = DateTimeToText(v.AsDateTime());
            rc = sqlite3_bind_text(st, idx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic: {
            rtl::TBytes b = v.AsBytes();
            rc = sqlite3_bind_blob(st, idx, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        // Covers ftString, ftMemo and every type not listed above.
        default: {
            std::string s = v.AsString();
            // Oracle keeps no empty texts: '' is NULL.
            if (s.empty()) rc = sqlite3_bind_null(st, idx);
            else rc = sqlite3_bind_text(st, idx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    check(db, rc);
}

// The parameter at position i of the translation binds to SQLite index i+1. A name matches
// case-insensitively, and when names repeat the last match wins. Names past the statement's
// parameter count are neither bound nor checked.
void bindAll(sqlite3* db, sqlite3_stmt* st, const oracle::Translation& tr, const std::vector<StatementParam>& params,
             const std::optional<SessionFormats>& formats) {
    int count = sqlite3_bind_parameter_count(st);
    for (size_t i = 0; i < tr.paramNames.size(); ++i) {
        int idx = static_cast<int>(i) + 1;
        if (idx > count) break;
        const StatementParam* p = nullptr;
        for (const auto& sp : params)
            if (sql::IEquals(sp.name, tr.paramNames[i])) p = &sp;
        if (!p) throw EDatabaseError("ORA-01008: not all variables bound (" + tr.paramNames[i] + ")");
        // A text compared with a DATE or NUMBER column reads by the session's formats, as Oracle converts it.
        if (formats && i < tr.paramKinds.size())
            if (auto read = SessionValue(*p, tr.paramKinds[i], *formats)) {
                // The converted value replaces the original; otherwise the parameter binds as it
                // was given.
                bindOne(db, st, idx, *read);
                continue;
            }
        bindOne(db, st, idx, *p);
    }
}

// Routine call bridge.
rtl::Variant argOf(sqlite3_value* v) {
    // Converts SQLite arguments for a routine, keeping integers as int64.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return rtl::Variant(static_cast<int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return rtl::Variant(sqlite3_value_double(v));
    case SQLITE_BLOB: {
        auto p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
        return rtl::Variant(rtl::TBytes(p, p + sqlite3_value_bytes(v)));
    }
    default:
        return rtl::Variant(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                        static_cast<size_t>(sqlite3_value_bytes(v))));
    }
}

// Date-times return as the same text DateTimeToText writes, and an empty string returns NULL.
void resultOf(sqlite3_context* ctx, const rtl::Variant& r) {
    switch (r.VarType()) {
    case rtl::TVarType::Null: sqlite3_result_null(ctx); break;
    case rtl::TVarType::Integer:
    case rtl::TVarType::Int64: sqlite3_result_int64(ctx, r.AsInt64()); break;
    case rtl::TVarType::Boolean: sqlite3_result_int(ctx, r.AsBoolean() ? 1 : 0); break;
    case rtl::TVarType::Double:
    case rtl::TVarType::Currency: sqlite3_result_double(ctx, r.AsFloat()); break;
    case rtl::TVarType::DateTime: {
        std::string s = DateTimeToText(r.AsDateTime());
        sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case rtl::TVarType::Bytes: {
        auto b = r.AsBytes();
        sqlite3_result_blob(ctx, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case rtl::TVarType::String: {
        std::string s = r.AsString();
        if (s.empty()) sqlite3_result_null(ctx);
        else sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

} // namespace

// Passed to SQLite as a function's user data. Each entry is owned through a unique_ptr in
// routines_, so its address stays fixed while the vector grows.
struct SqliteConnection::RoutineEntry {
    SqliteConnection* conn;
    Routine fn;
};

namespace {

// Any exception the routine throws becomes the SQL function's error message rather than crossing
// SQLite's C frames.
void routineCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* e = static_cast<SqliteConnection::RoutineEntry*>(sqlite3_user_data(ctx));
    try {
        std::vector<rtl::Variant> a;
        a.reserve(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i) a.push_back(argOf(argv[i]));
        resultOf(ctx, e->fn(*e->conn, a));
    } catch (const std::exception& ex) {
        sqlite3_result_error(ctx, ex.what(), -1);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::string DateTimeToText(rtl::TDateTime d) {
    // whole seconds, rounded
    double secs = std::round(d * 86400.0);
    // Rounding to whole seconds before splitting into days keeps 23:59:59.6 from printing as
    // 24:00:00; it rolls into the next day instead. floor keeps the remainder non-negative for
    // negative serials.
    double day = std::floor(secs / 86400.0);
    int64_t rem = static_cast<int64_t>(secs - day * 86400.0);
    int y, m, dd;
    rtl::DecodeDate(day, y, m, dd);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, dd, static_cast<int>(rem / 3600),
                  static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
    return buf;
}

bool TextToDateTime(std::string_view s, rtl::TDateTime& out) {
    // As SQLite's own date functions read a date: a blank or 'T' before the time, a zone "+HH:MM" of at
    // most fourteen hours, no leap second.
    static constexpr rtl::TIsoRules kRules{.TimeSeparators = " T", .MaxZoneHours = 14};
    rtl::TIsoDateTime x;
    // A fraction of a second is parsed but then dropped, and a zone offset is applied through
    // AsUTC.
    if (!rtl::TryReadIsoDateTime(s, x, kRules)) return false;
    x.MSec = 0; // a DATE keeps the second it falls in
    out = x.AsUTC();
    return true;
}

// The user name is trimmed and upper-cased; when it is empty, the logon is refused. The main
// database is always an empty ":memory:" opened through NotingVfs, and each schema is attached to
// it.
SqliteConnection::SqliteConnection(const rtl::TStringList& params, const AliasInfo& alias)
    : params_(params), alias_(alias) {
    user_ = sql::UpperAscii(rtl::Trim(params.Values("USER NAME")));
    if (user_.empty()) throw EDatabaseError("ORA-01017: invalid username/password; logon denied");
    if (alias_.path.empty()) throw EDatabaseError("ORA-12154: TNS:could not resolve the connect identifier specified");
    int rc = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                             NotingVfs());
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw EDatabaseError(msg);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Turning off double-quoted string literals makes "x" always an identifier, as in Oracle.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // LIKE becomes case-sensitive, as in Oracle.
        ExecNative("PRAGMA case_sensitive_like = ON");
        // schemas
        std::vector<std::pair<std::string, std::string>> attach; // schema, uri
        const std::string memPrefix = "memory:";
        if (alias_.path.compare(0, memPrefix.size(), memPrefix) == 0) {
            std::string name = alias_.path.substr(memPrefix.size());
            // A memdb file name that starts with '/' is shared by every connection in the process,
            // so connections opened with the same memory name see the same data.
            for (const auto& s : MemorySchemas(name)) attach.emplace_back(s, "file:/" + name + "/" + s + "?vfs=memdb");
        } else {
            namespace fs = std::filesystem;
            std::error_code ec;
            if (!fs::is_directory(alias_.path, ec))
                throw EDatabaseError("ORA-12154: TNS:could not resolve the connect identifier specified");
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(alias_.path, ec))
                if (e.is_regular_file() && e.path().extension() == ".db") files.push_back(e.path());
            // A folder that cannot be listed has no schemas to offer: that is said, not skipped.
            if (ec)
                throw EDatabaseError(FolderErrorText(
                    "Não foi possível ler a pasta do banco de dados \"" + alias_.path + "\"", ec.value()));
            // Sorting gives a fixed attach order regardless of directory order.
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                // The file's stem is the schema's name: only a plain name is taken.
                std::string schema = sql::UpperAscii(f.stem().string());
                // A file whose stem is not a plain name fails the whole connection instead of
                // being skipped. For example, "sales.db" attaches as SALES.
                if (!PlainSchemaName(schema))
                    throw EDatabaseError("Database file '" + f.filename().string() +
                                         "' does not name a schema (letters, digits and '_' only, a letter first)");
                attach.emplace_back(std::move(schema), f.string());
            }
        }
        for (const auto& [schema, uri] : attach) {
            sqlite3_stmt* st = nullptr;
            // The URI and the schema name are bound as parameters, so neither needs quoting.
            check(db_, sqlite3_prepare_v2(db_, "ATTACH DATABASE ?1 AS ?2", -1, &st, nullptr));
            sqlite3_bind_text(st, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
            int r = sqlite3_step(st);
            sqlite3_finalize(st);
            // The low byte of the extended code is the primary code. A file that cannot be opened
            // is reported with EROFS when it sits on a read-only disk, and otherwise with the
            // system errno.
            if (r != SQLITE_DONE && (sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_CANTOPEN)
                throw EDatabaseError(
                    FolderErrorText("Não foi possível abrir o arquivo do banco de dados \"" + uri + "\"",
                                    OnReadOnlyDisk(uri) ? EROFS : sqlite3_system_errno(db_)));
            if (r != SQLITE_DONE) sqliteFail(db_, Folder(), {}, uri);
            // a page cache that holds a stand-in's working set (pages are taken only as needed); one
            // statement, the (plain) schema name quoted
            st = nullptr;
            // In SQLite, a negative cache_size is in KiB, so this allows up to 64 MiB of pages per
            // schema.
            const std::string pragma = "PRAGMA " + QuoteIdentifier(schema) + ".cache_size = -65536";
            check(db_, sqlite3_prepare_v2(db_, pragma.c_str(), -1, &st, nullptr));
            r = sqlite3_step(st);
            sqlite3_finalize(st);
            if (r != SQLITE_DONE && r != SQLITE_ROW) sqliteFail(db_, Folder(), {}, uri);
        }
        oracle_functions::Register(*this);
        std::vector<std::pair<std::string, ConnectionSetup>> setups;
        {
            // The setups are copied under the lock and run after it is released. A setup may
            // therefore call AddConnectionSetup without deadlocking on the non-recursive mutex.
            auto& reg = registry();
            std::lock_guard lock(reg.m);
            setups = reg.setups;
        }
        for (auto& [key, fn] : setups) fn(*this);
    } catch (...) {
        // Any failure after the open closes the handle, so the destructor never sees a half-built
        // connection.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

// Empty for memory aliases, so their error messages name no folder.
std::string SqliteConnection::Folder() const {
    return alias_.path.compare(0, 7, "memory:") == 0 ? std::string() : alias_.path;
}

SqliteConnection::~SqliteConnection() {
    if (db_) sqlite3_close_v2(db_);
}

void SqliteConnection::ExecNative(const std::string& sqlText) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sqlText.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        // When exec's message is just the connection's own error, it is replaced by ErrorText,
        // which adds the folder and the SQL.
        if (msg == sqlite3_errmsg(db_)) msg = ErrorText(db_, Folder(), sqlText);
        sqlite3_free(err);
        throw EDatabaseError(msg);
    }
}

// Returns the first column of the first row, or 0 when there is no row. The statement is finalized
// before any throw.
int64_t SqliteConnection::NativeInteger(const std::string& sqlText) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sqlText.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    const std::string msg =
        rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : ErrorText(db_, Folder(), sqlText);
    sqlite3_finalize(st);
    if (!msg.empty()) throw EDatabaseError(msg);
    return value;
}

rtl::TDateTime SqliteConnection::SysDate() const {
    double off = EngineConfig::Instance().SysdateOffset(alias_.name);
    // The offset is in seconds; dividing by 86400 turns it into days. An alias unknown to the
    // config uses its own offset.
    if (!EngineConfig::Instance().Find(alias_.name)) off = alias_.sysdateOffset;
    return rtl::Now() + off / 86400.0;
}

void SqliteConnection::RegisterRoutine(const std::string& dotted, int nArg, Routine fn) {
    std::string up = sql::UpperAscii(dotted);
    std::string name;
    // Dots become "__", so "PKG.FN" is registered in SQLite as "PKG__FN".
    for (char c : up) {
        if (c == '.') name += "__";
        else name += c;
    }
    routines_.push_back(std::make_unique<RoutineEntry>(RoutineEntry{this, std::move(fn)}));
    int rc = sqlite3_create_function_v2(db_, name.c_str(), nArg, SQLITE_UTF8, routines_.back().get(), routineCall,
                                        nullptr, nullptr, nullptr);
    check(db_, rc);
    // The key is the upper-cased dotted name, which FindRoutine looks up exactly.
    routineNames_[up] = name;
    // The translation cache is cleared so that later Execute calls translate again and can see the
    // new routine.
    cache_.Clear();
}

void SqliteConnection::RedirectTable(const std::string& schemaTable, const std::string& replacement) {
    // Keys are stored upper-cased, but FindTableRedirect does no case folding, so callers must
    // look up upper-case names.
    redirects_[sql::UpperAscii(schemaTable)] = replacement;
    cache_.Clear();
}

void SqliteConnection::SetRoleHandler(std::function<void(const std::string&, const std::string&)> h) {
    roleHandler_ = std::move(h);
}

void SqliteConnection::CallRole(const std::string& role, const std::string& password) {
    // With no handler set, every role is reported as nonexistent.
    if (!roleHandler_) throw EDatabaseError("ORA-01919: role '" + role + "' does not exist");
    roleHandler_(role, password);
}

bool SqliteConnection::FindRoutine(const std::string& dotted, std::string& sqlName) const {
    auto it = routineNames_.find(dotted);
    if (it == routineNames_.end()) return false;
    sqlName = it->second;
    return true;
}

bool SqliteConnection::FindTableRedirect(const std::string& schemaTable, std::string& replacement) const {
    auto it = redirects_.find(schemaTable);
    if (it == redirects_.end()) return false;
    replacement = it->second;
    return true;
}

// The statement is prepared but never run. A type is reported only when there is exactly one
// column. The result is false only when prepare fails; empty SQL returns true with ftUnknown.
bool SqliteConnection::ColumnTypeOf(const std::string& sqliteSelect, TFieldType& type) const {
    sqlite3_stmt* st = nullptr;
    type = TFieldType::ftUnknown;
    if (sqlite3_prepare_v2(db_, sqliteSelect.c_str(), static_cast<int>(sqliteSelect.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    if (st && sqlite3_column_count(st) == 1) type = typeOfDecl(sqlite3_column_decltype(st, 0));
    sqlite3_finalize(st);
    return true;
}

std::unique_ptr<Cursor> SqliteConnection::Execute(const std::string& sqlText, const std::vector<StatementParam>& params,
                                                  int64_t* rowsAffected) {
    auto tr = cache_.Get(sqlText, *this);
    auto run = [&]() -> std::unique_ptr<Cursor> {
        int64_t changes = 0;
        for (size_t s = 0; s < tr->statements.size(); ++s) {
            const std::string& text = tr->statements[s];
            bool last = s + 1 == tr->statements.size();
            // COMMIT and ROLLBACK are issued only while SQLite has a transaction open, and they
            // clear inTransaction_. With no transaction open they are skipped.
            if (text == "COMMIT" || text == "ROLLBACK") {
                if (!sqlite3_get_autocommit(db_)) {
                    ExecNative(text);
                    inTransaction_ = false;
                }
                continue;
            }
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &st, &tail) != SQLITE_OK) {
                std::string msg = ErrorText(db_, Folder(), text);
                sqlite3_finalize(st);
                throw EDatabaseError(msg);
            }
            // One statement each: text left after it is refused, never dropped.
            if (!st || !OnlyBlanks(std::string_view(tail, static_cast<size_t>(text.data() + text.size() - tail)))) {
                // A null statement means the text held only blanks or comments.
                sqlite3_finalize(st);
                throw EDatabaseError(st ? "SQL holds more than one statement (one statement only)"
                                        : "SQL holds no statement");
            }
            try {
                bindAll(db_, st, *tr, params, formats_);
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
            bool yields = sqlite3_column_count(st) > 0;
            // Only the last statement of a query translation that has result columns returns a
            // cursor. It is stepped once here so that errors surface from Execute, and the cursor
            // then owns st.
            if (last && tr->isQuery && yields) {
                int rc = sqlite3_step(st);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    std::string msg = ErrorText(db_, Folder(), text);
                    sqlite3_finalize(st);
                    throw EDatabaseError(msg);
                }
                if (rowsAffected) *rowsAffected = 0;
                return std::make_unique<SqliteCursor>(db_, st, tr, true, rc == SQLITE_ROW, Folder());
            }
            int rc;
            // Any statement that is not kept as a cursor runs to completion, and its rows are
            // discarded.
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) {
                std::string msg = ErrorText(db_, Folder(), text);
                sqlite3_finalize(st);
                throw EDatabaseError(msg);
            }
            // Only statements without result columns add to the count of affected rows.
            if (!yields) changes += sqlite3_changes(db_);
            sqlite3_finalize(st);
        }
        if (rowsAffected) *rowsAffected = changes;
        return nullptr;
    };
    // An anonymous block is one statement: all of its steps take effect, or none.
    if (tr->statements.size() < 2) return run();
    // Outside a transaction, SAVEPOINT starts one. Inside BEGIN, it nests.
    ExecNative("SAVEPOINT zdb_block");
    try {
        run();
    } catch (...) {
        // Errors while undoing are swallowed so that the block's original exception is the one
        // rethrown.
        try {
            ExecNative("ROLLBACK TO zdb_block");
            ExecNative("RELEASE zdb_block");
        } catch (...) {
        }
        throw;
    }
    ExecNative("RELEASE zdb_block");
    // A block never returns a cursor, even when its last statement is a query.
    return nullptr;
}

// A second StartTransaction is refused while the flag is set.
void SqliteConnection::StartTransaction() {
    if (inTransaction_) throw EDatabaseError("A transaction is already active");
    ExecNative("BEGIN");
    inTransaction_ = true;
}
// The flag is cleared even when SQLite had no transaction open to commit.
void SqliteConnection::Commit() {
    if (!sqlite3_get_autocommit(db_)) ExecNative("COMMIT");
    inTransaction_ = false;
}
void SqliteConnection::Rollback() {
    if (!sqlite3_get_autocommit(db_)) ExecNative("ROLLBACK");
    inTransaction_ = false;
}
// Requires both the flag and an open SQLite transaction. A COMMIT run natively leaves the flag set
// but this still reports false.
bool SqliteConnection::InTransaction() const { return inTransaction_ && !sqlite3_get_autocommit(db_); }

// ---------------------------------------------------------------------------------------------

void AddConnectionSetup(const std::string& key, ConnectionSetup setup) {
    // An existing key is replaced in place and keeps its position; a new key is appended. Only
    // connections opened later run the change, since each connection copies the list when it is
    // built.
    auto& r = registry();
    std::lock_guard lock(r.m);
    for (auto& [k, fn] : r.setups)
        if (k == key) {
            fn = std::move(setup);
            return;
        }
    r.setups.emplace_back(key, std::move(setup));
}

void RemoveConnectionSetup(const std::string& key) {
    auto& r = registry();
    std::lock_guard lock(r.m);
    std::erase_if(r.setups, [&](const auto& p) { return p.first == key; });
}

void AddMemorySchemas(const std::string& name, const std::vector<std::string>& schemas) {
    auto& r = registry();
    std::lock_guard lock(r.m);
    auto& list = r.memory[name];
    for (const auto& s : schemas) {
        std::string u = sql::UpperAscii(s);
        // Names are upper-cased and duplicates skipped, so repeated calls only add new schemas.
        if (std::find(list.begin(), list.end(), u) == list.end()) list.push_back(u);
    }
}

std::vector<std::string> MemorySchemas(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.m);
    auto it = r.memory.find(name);
    // Returns a copy. An unknown name gives an empty list, and a connection then attaches no
    // schema.
    return it == r.memory.end() ? std::vector<std::string>{} : it->second;
}

namespace {
class SqliteDriverImpl : public Driver {
public:
    std::string Name() const override { return "SQLITE"; }
    // Each call opens a new connection, and the constructor's errors propagate to the caller.
    std::shared_ptr<Connection> Connect(const rtl::TStringList& params, const AliasInfo& alias) override {
        return std::make_shared<SqliteConnection>(params, alias);
    }
};
} // namespace

std::shared_ptr<Driver> MakeDriver() { return std::make_shared<SqliteDriverImpl>(); }

} // namespace db::sqlite
