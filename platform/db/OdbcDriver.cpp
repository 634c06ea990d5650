/*
 * Connects to a database through the ODBC driver manager and runs statements on it. A connection
 * builds its connection string from the alias's CONNECT text, adding UID and PWD from the database
 * parameters. Execute rewrites each ":name" or ":1" occurrence as a "?" marker and binds the
 * matching values by position. When the statement yields rows, it returns a cursor that reads each
 * fetched row column by column with SQLGetData. Texts cross the ODBC boundary as wide characters
 * and are UTF-8 inside the program; a transaction runs by turning autocommit off and back on.
 */
#include "platform/db/OdbcDriver.h"

#include "platform/db/SqlLexer.h"
#include "platform/rtl/SysUtils.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace db::odbc {

namespace {

// Joins the message texts of all diagnostic records of the handle, one per line, without their
// state codes; gives "ODBC error" when the driver left none.
std::string diag(SQLSMALLINT type, SQLHANDLE h) {
    std::string out;
    SQLCHAR state[6], msg[1024];
    SQLINTEGER native;
    SQLSMALLINT len;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, h, i, state, &native, msg, sizeof msg, &len) == SQL_SUCCESS; ++i) {
        if (!out.empty()) out += "\n";
        out += reinterpret_cast<char*>(msg);
    }
    return out.empty() ? "ODBC error" : out;
}

// SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass as success. Any other code throws EDatabaseError with
// the diagnostics of the handle given by type and h, which must be the handle the failing call
// used.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
    throw EDatabaseError(diag(type, h));
}

// One environment per process, set to ODBC 3 behaviour on the first call and never freed. If
// allocating it fails, that call and every later one throw.
SQLHENV environment() {
    static std::once_flag once;
    static SQLHENV env = SQL_NULL_HENV;
    std::call_once(once, [] {
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) env = SQL_NULL_HENV;
        else SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    });
    if (env == SQL_NULL_HENV) throw EDatabaseError("ODBC environment not available");
    return env;
}

// Texts travel as wide characters (UTF-16, or UTF-32 where SQLWCHAR is four bytes): the driver
// converts them from and to the database's character set, whatever that is, and the program sees
// UTF-8 only.
using WideText = std::vector<SQLWCHAR>;

std::string fromWide(const WideText& w) {
    std::string out;
    out.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t cp = w[i];
        // With a two-byte SQLWCHAR, a high surrogate followed by a low one becomes one code point:
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if constexpr (sizeof(SQLWCHAR) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(w[i + 1]) - 0xDC00);
                ++i;
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD; // a lone surrogate
        rtl::AppendUtf8(out, cp);
    }
    return out;
}

// UTF-8 to wide characters; bytes that are not UTF-8 are read as Windows-1252 (rtl::ValidUtf8).
WideText toWide(const std::string& text) {
    const std::string s = rtl::ValidUtf8(text);
    WideText out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        // Taking at least one byte per step keeps the loop moving forward.
        i += std::max<size_t>(rtl::DecodeUtf8(s, i, cp), 1); // well-formed: ValidUtf8
        // The reverse of fromWide: 0x1F600 minus 0x10000 is 0xF600, whose top ten bits 0x3D give
        // D83D and whose low ten bits 0x200 give DE00. With a four-byte SQLWCHAR each code point
        // is one element.
        if (sizeof(SQLWCHAR) == 2 && cp >= 0x10000) {
            out.push_back(static_cast<SQLWCHAR>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<SQLWCHAR>(cp));
        }
    }
    return out;
}

// Maps a column's SQL type to the field type that decides how Fetch reads it. Integer, decimal and
// every other unlisted type become ftFloat, so their values arrive as double.
TFieldType fieldType(SQLSMALLINT t) {
    switch (t) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR: return TFieldType::ftString;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return TFieldType::ftMemo;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return TFieldType::ftBlob;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_DATETIME: return TFieldType::ftDateTime;
    case SQL_BIT: return TFieldType::ftBoolean;
    default: return TFieldType::ftFloat; // numbers arrive as floating point
    }
}

// Owns one statement handle and frees it on destruction; a failed allocation throws with the
// connection's diagnostics.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc);
    }
    ~Statement() {
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    SQLHSTMT h = SQL_NULL_HSTMT;
};

class OdbcCursor : public Cursor {
public:
    // Takes over an executed statement that has a result set. It records each column's name,
    // mapped type and driver-reported size once, before the first Fetch.
    explicit OdbcCursor(std::unique_ptr<Statement> st) : st_(std::move(st)) {
        SQLSMALLINT n = 0;
        check(SQLNumResultCols(st_->h, &n), SQL_HANDLE_STMT, st_->h);
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLCHAR name[256];
            SQLSMALLINT nameLen, type, digits, nullable;
            SQLULEN size;
            check(SQLDescribeCol(st_->h, i, name, sizeof name, &nameLen, &type, &size, &digits, &nullable), SQL_HANDLE_STMT,
                  st_->h);
            ColumnInfo c;
            c.name = reinterpret_cast<char*>(name);
            c.type = fieldType(type);
            c.size = static_cast<int>(size);
            cols_.push_back(c);
        }
    }
    const std::vector<ColumnInfo>& Columns() const override { return cols_; }

    bool Fetch(std::vector<rtl::Variant>& row) override {
        SQLRETURN rc = SQLFetch(st_->h);
        if (rc == SQL_NO_DATA) return false;
        check(rc, SQL_HANDLE_STMT, st_->h);
        // Every slot starts as an empty Variant, and a NULL column leaves its slot untouched, so
        // NULL comes back as an empty Variant.
        row.assign(cols_.size(), rtl::Variant());
        for (size_t i = 0; i < cols_.size(); ++i) {
            SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
            SQLLEN ind = 0;
            switch (cols_[i].type) {
            case TFieldType::ftFloat: {
                double d = 0;
                check(SQLGetData(st_->h, col, SQL_C_DOUBLE, &d, 0, &ind), SQL_HANDLE_STMT, st_->h);
                if (ind != SQL_NULL_DATA) row[i] = rtl::Variant(d);
                break;
            }
            case TFieldType::ftBoolean: {
                unsigned char b = 0;
                check(SQLGetData(st_->h, col, SQL_C_BIT, &b, 0, &ind), SQL_HANDLE_STMT, st_->h);
                if (ind != SQL_NULL_DATA) row[i] = rtl::Variant(b != 0);
                break;
            }
            case TFieldType::ftDateTime: {
                SQL_TIMESTAMP_STRUCT ts{};
                check(SQLGetData(st_->h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind), SQL_HANDLE_STMT, st_->h);
                if (ind != SQL_NULL_DATA) {
                    rtl::TDateTime d = 0, t = 0;
                    rtl::TryEncodeDate(ts.year, ts.month, ts.day, d);
                    // The fraction is in nanoseconds, so 500000000 becomes 500 ms. A date or time
                    // part that fails to encode stays 0.
                    rtl::TryEncodeTime(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000), t);
                    row[i] = rtl::Variant::FromDateTime(d + t);
                }
                break;
            }
            case TFieldType::ftBlob: {
                auto bytes = readLong(col, SQL_C_BINARY, ind);
                if (ind != SQL_NULL_DATA) row[i] = rtl::Variant(rtl::TBytes(bytes.begin(), bytes.end()));
                break;
            }
            default: {
                auto text = readText(col, ind);
                // An empty text is also left as an empty Variant, so it reads the same as NULL.
                if (ind != SQL_NULL_DATA && !text.empty()) row[i] = rtl::Variant(text);
                break;
            }
            }
        }
        return true;
    }

private:
    // Reads a long value in pieces for as long as the driver returns SQL_SUCCESS_WITH_INFO; ind
    // gives the bytes still left, or SQL_NO_TOTAL. A 10000-byte blob arrives as 4096, 4096 and
    // 1808 bytes, and the last call returns SQL_SUCCESS.
    std::string readLong(SQLUSMALLINT col, SQLSMALLINT ctype, SQLLEN& ind) {
        std::string out;
        char buf[4096];
        for (;;) {
            SQLRETURN rc = SQLGetData(st_->h, col, ctype, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            check(rc, SQL_HANDLE_STMT, st_->h);
            if (ind == SQL_NULL_DATA) return {};
            size_t room = ctype == SQL_C_CHAR ? sizeof buf - 1 : sizeof buf;
            size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
            out.append(buf, got);
            if (rc == SQL_SUCCESS) break;
        }
        return out;
    }

    // A text column as wide characters, in pieces as long as it is; UTF-8 for the program.
    std::string readText(SQLUSMALLINT col, SQLLEN& ind) {
        WideText out;
        SQLWCHAR buf[2048];
        constexpr size_t room = sizeof buf / sizeof buf[0] - 1; // the driver ends each piece with a 0
        for (;;) {
            SQLRETURN rc = SQLGetData(st_->h, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            check(rc, SQL_HANDLE_STMT, st_->h);
            if (ind == SQL_NULL_DATA) return {};
            // ind counts bytes, so it is divided by the element size. When the rest is larger than
            // the buffer, or unknown, one full piece of 2047 characters is taken.
            const size_t chars = ind == SQL_NO_TOTAL ? room : static_cast<size_t>(ind) / sizeof(SQLWCHAR);
            out.insert(out.end(), buf, buf + std::min(chars, room));
            if (rc == SQL_SUCCESS) break;
        }
        return fromWide(out);
    }

    std::unique_ptr<Statement> st_;
    std::vector<ColumnInfo> cols_;
};

class OdbcConnection : public Connection {
public:
    // UserName is the trimmed, upper-cased USER NAME, and the alias must give a non-empty CONNECT.
    // UID is added only for a non-blank user, but PWD is added whenever a PASSWORD entry exists,
    // even an empty one.
    OdbcConnection(const rtl::TStringList& params, const AliasInfo& alias) {
        user_ = sql::UpperAscii(rtl::Trim(params.Values("USER NAME")));
        std::string cs = alias.connect;
        if (cs.empty()) throw EDatabaseError("ODBC: no data source for alias '" + alias.name + "'");
        if (!user_.empty()) cs = AppendAttribute(cs, "UID", params.Values("USER NAME"));
        if (params.IndexOfName("PASSWORD") >= 0) cs = AppendAttribute(cs, "PWD", params.Values("PASSWORD"));
        SQLHENV env = environment();
        check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc_), SQL_HANDLE_ENV, env);
        SQLCHAR out[1024];
        SQLSMALLINT outLen = 0;
        SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), static_cast<SQLSMALLINT>(cs.size()),
                                        out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
        // The handle is freed here because the destructor does not run when a constructor throws.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            std::string msg = diag(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = SQL_NULL_HDBC;
            throw EDatabaseError(msg); // the driver's text; the connection string (with PWD) is not repeated
        }
        // Wipes the completed connection string the driver wrote back, which can contain the PWD
        // attribute.
        std::memset(out, 0, sizeof out);
        // Without a USER NAME, the user is asked of the driver; if that call fails, UserName stays
        // empty.
        if (user_.empty()) {
            SQLCHAR name[256] = {0};
            SQLSMALLINT len = 0;
            if (SQLGetInfo(dbc_, SQL_USER_NAME, name, sizeof name, &len) == SQL_SUCCESS)
                user_ = sql::UpperAscii(reinterpret_cast<char*>(name));
        }
    }
    ~OdbcConnection() override {
        if (dbc_) {
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
    }

    std::string DriverName() const override { return "ODBC"; }
    std::string UserName() const override { return user_; }

    std::unique_ptr<Cursor> Execute(const std::string& sqlText, const std::vector<StatementParam>& params,
                                    int64_t* rowsAffected) override {
        // ":name" -> "?" per occurrence
        std::string text;
        // Each occurrence becomes its own "?" and its own entry in order, so "A = :X OR B = :X"
        // turns into "A = ? OR B = ?" bound from X twice. Text between parameter tokens is copied
        // unchanged. Names match without regard to case, and when several params share a name the
        // last one is bound.
        std::vector<const StatementParam*> order;
        size_t last = 0;
        for (const auto& t : sql::Tokenize(sqlText)) {
            if (t.kind != sql::Tok::Param) continue;
            text += sqlText.substr(last, t.pos - last) + "?";
            last = t.pos + t.len;
            const StatementParam* p = nullptr;
            for (const auto& sp : params)
                if (sql::IEquals(sp.name, t.text)) p = &sp;
            // An unbound name fails here, before any statement handle is allocated.
            if (!p) throw EDatabaseError("ORA-01008: not all variables bound (" + t.text + ")");
            order.push_back(p);
        }
        text += sqlText.substr(last);

        auto st = std::make_unique<Statement>(dbc_);
        // The bound values live in bufs, which is sized once before binding so that no element
        // moves. ODBC reads the bound addresses only at SQLExecDirect, and bufs outlives that
        // call.
        struct Buf {
            double d = 0;
            int64_t i = 0;
            SQL_TIMESTAMP_STRUCT ts{};
            std::string s;
            WideText w;
            SQLLEN ind = 0;
        };
        std::vector<Buf> bufs(order.size());
        for (size_t k = 0; k < order.size(); ++k) {
            const StatementParam& p = *order[k];
            Buf& b = bufs[k];
            SQLUSMALLINT n = static_cast<SQLUSMALLINT>(k + 1);
            SQLRETURN rc;
            TFieldType t = p.type;
            // A parameter without a declared type takes one from its value. Integers and booleans
            // bind as BIGINT, Double and Currency as DOUBLE, dates as TIMESTAMP, bytes as binary,
            // and anything else as text.
            if (t == TFieldType::ftUnknown) {
                switch (p.value.VarType()) {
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
            bool null = p.value.IsNull();
            switch (t) {
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftBCD:
                // A NULL still needs a bound buffer; the SQL_NULL_DATA indicator is what marks it
                // as NULL.
                b.d = null ? 0 : p.value.AsFloat();
                b.ind = null ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(st->h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.d, 0, &b.ind);
                break;
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftLargeint:
            case TFieldType::ftBoolean:
                b.i = null ? 0 : p.value.AsInt64();
                b.ind = null ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(st->h, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &b.i, 0, &b.ind);
                break;
            case TFieldType::ftDate:
            case TFieldType::ftDateTime:
            case TFieldType::ftTime: {
                if (!null) {
                    rtl::TDateTime d = p.value.AsDateTime();
                    // A date drops its time of day. The value is then rounded to whole seconds and
                    // the fraction is bound as 0, so a value 0.4 s before midnight binds as
                    // 00:00:00 of the next day.
                    if (t == TFieldType::ftDate) d = std::floor(d);
                    d = std::round(d * 86400.0) / 86400.0;
                    int y, m, dd, hh, mi, ss, ms;
                    rtl::DecodeDate(d, y, m, dd);
                    rtl::DecodeTime(d, hh, mi, ss, ms);
                    b.ts = SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
                                                static_cast<SQLUSMALLINT>(dd), static_cast<SQLUSMALLINT>(hh),
                                                static_cast<SQLUSMALLINT>(mi), static_cast<SQLUSMALLINT>(ss), 0};
                }
                b.ind = null ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(st->h, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &b.ts,
                                      sizeof b.ts, &b.ind);
                break;
            }
            case TFieldType::ftBlob:
            case TFieldType::ftGraphic: {
                if (!null) {
                    auto bytes = p.value.AsBytes();
                    b.s.assign(bytes.begin(), bytes.end());
                }
                // The indicator and the buffer length are the byte count. The column size is at
                // least 1, so an empty value still declares a size.
                b.ind = null ? SQL_NULL_DATA : static_cast<SQLLEN>(b.s.size());
                rc = SQLBindParameter(st->h, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                      std::max<SQLULEN>(1, b.s.size()), 0, b.s.data(), static_cast<SQLLEN>(b.s.size()), &b.ind);
                break;
            }
            default: {
                // Wide characters in the program's buffer, a plain VARCHAR for the server (a national
                // character type would compare against VARCHAR2 columns by converting them, past their
                // indexes); the size is the text's UTF-8 length, as a VARCHAR's size counts bytes.
                if (!null) b.s = rtl::ValidUtf8(p.value.AsString());
                if (!null) b.w = toWide(b.s);
                const SQLLEN bytes = static_cast<SQLLEN>(b.w.size() * sizeof(SQLWCHAR));
                // An empty text binds as NULL, and a 0 is then pushed so the data pointer always
                // has an element. The indicator holds the byte length of the wide text, while the
                // column size is the UTF-8 length: "é" is two bytes but one wide character.
                b.ind = (null || b.w.empty()) ? SQL_NULL_DATA : bytes;
                if (b.w.empty()) b.w.push_back(0);
                rc = SQLBindParameter(st->h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR,
                                      std::max<SQLULEN>(1, b.s.size()), 0, b.w.data(), bytes, &b.ind);
                break;
            }
            }
            check(rc, SQL_HANDLE_STMT, st->h);
        }
        // The rewritten text goes to the driver as narrow characters.
        SQLRETURN rc = SQLExecDirect(st->h, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
        check(rc, SQL_HANDLE_STMT, st->h);
        SQLSMALLINT cols = 0;
        check(SQLNumResultCols(st->h, &cols), SQL_HANDLE_STMT, st->h);
        // A statement with result columns hands its handle to the cursor, which then owns it; rows
        // affected is reported as 0 in that case.
        if (cols > 0) {
            if (rowsAffected) *rowsAffected = 0;
            return std::make_unique<OdbcCursor>(std::move(st));
        }
        SQLLEN count = 0;
        // SQL_NO_DATA, which check lets through, leaves the count at 0, and a negative count from
        // the driver is also reported as 0.
        if (rc != SQL_NO_DATA) SQLRowCount(st->h, &count);
        if (rowsAffected) *rowsAffected = count < 0 ? 0 : count;
        return nullptr;
    }

    // Switching autocommit off starts the transaction. A second StartTransaction before Commit or
    // Rollback throws.
    void StartTransaction() override {
        if (inTx_) throw EDatabaseError("A transaction is already active");
        check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0), SQL_HANDLE_DBC, dbc_);
        inTx_ = true;
    }
    void Commit() override { endTran(SQL_COMMIT); }
    void Rollback() override { endTran(SQL_ROLLBACK); }
    bool InTransaction() const override { return inTx_; }

private:
    // Outside a transaction, Commit and Rollback do nothing. Otherwise the work is ended and
    // autocommit is turned back on.
    void endTran(SQLSMALLINT kind) {
        if (!inTx_) return;
        check(SQLEndTran(SQL_HANDLE_DBC, dbc_, kind), SQL_HANDLE_DBC, dbc_);
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        inTx_ = false;
    }
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::string user_;
    bool inTx_ = false;
};

class OdbcDriverImpl : public Driver {
public:
    std::string Name() const override { return "ODBC"; }
    std::shared_ptr<Connection> Connect(const rtl::TStringList& params, const AliasInfo& alias) override {
        return std::make_shared<OdbcConnection>(params, alias);
    }
};

} // namespace

// Appends key=value to an ODBC connection string. A value containing ";", "{", "}" or "=", or with
// a leading or trailing blank, is put in braces with each "}" doubled: "a;b}" becomes "{a;b}}}". A
// ";" is added when the string does not already end with one, so "DSN=ORCL" with UID and value X
// gives "DSN=ORCL;UID=X".
std::string AppendAttribute(const std::string& connect, const std::string& key, const std::string& value) {
    std::string v = value;
    if (v.find_first_of(";{}=") != std::string::npos || (!v.empty() && (v.front() == ' ' || v.back() == ' '))) {
        std::string braced = "{";
        for (char c : v) {
            braced += c;
            if (c == '}') braced += '}';
        }
        v = braced + "}";
    }
    std::string r = connect;
    if (!r.empty() && r.back() != ';') r += ';';
    return r + key + "=" + v;
}

// Each call makes a new driver object, and the driver itself holds no state.
std::shared_ptr<Driver> MakeDriver() { return std::make_shared<OdbcDriverImpl>(); }

} // namespace db::odbc
