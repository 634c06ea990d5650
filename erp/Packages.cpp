/*
 * Installs, on each connection it is given, the ZEPRA package routines the ERP calls, the
 * per-connection tables that play Oracle's global temporary tables, and the SET ROLE check.
 * Routines read and write the SessionState kept on the connection. Those that query go through
 * runOne, which binds arguments, returns one value and throws the driver's error text. Arguments
 * arrive as Variants and are turned into text or numbers by textArg and numberArg; numberArg
 * raises Oracle's ORA-06502 on bad text. The CPF/CNPJ formatters are plain string functions shared
 * with the routines.
 */
#include "erp/Packages.h"

#include "erp/StandIn.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <sqlite3.h>

namespace erp {

namespace {

using db::sqlite::SqliteConnection;
using Args = std::span<const rtl::Variant>;

// A failed statement told as the driver tells it (a full disk naming the file or folder).
[[noreturn]] void fail(SqliteConnection& c, const char* sql) {
    throw rtl::EDatabaseError(db::sqlite::ErrorText(c.Raw(), c.Folder(), sql));
}

// Runs one statement with text arguments; returns the first column of the first row (or Null).
rtl::Variant runOne(SqliteConnection& c, const char* sql, const std::vector<rtl::Variant>& args = {}) {
    sqlite3* db = c.Raw();
    sqlite3_stmt* st = nullptr;
    // Arguments bind as ?1, ?2, … in vector order. Integers of either width go in as int64, and
    // anything that is not null, integer or double goes in as its text.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(c, sql);
    for (size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        int idx = static_cast<int>(i) + 1;
        switch (a.VarType()) {
        case rtl::TVarType::Null: sqlite3_bind_null(st, idx); break;
        case rtl::TVarType::Integer:
        case rtl::TVarType::Int64: sqlite3_bind_int64(st, idx, a.AsInt64()); break;
        case rtl::TVarType::Double: sqlite3_bind_double(st, idx, a.AsFloat()); break;
        default: {
            std::string s = a.AsString();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because s is destroyed
            // at the end of this case block, before the statement is stepped.
            sqlite3_bind_text(st, idx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        }
    }
    rtl::Variant r;
    int rc = sqlite3_step(st);
    // Only the first column of the first row is kept. A NULL or BLOB value, or no row at all,
    // leaves r as Null.
    if (rc == SQLITE_ROW && sqlite3_column_count(st) > 0) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER: r = rtl::Variant(static_cast<int64_t>(sqlite3_column_int64(st, 0))); break;
        case SQLITE_FLOAT: r = rtl::Variant(sqlite3_column_double(st, 0)); break;
        case SQLITE_TEXT: r = rtl::Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))); break;
        default: break;
        }
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    }
    // The remaining rows are stepped through so the statement reaches SQLITE_DONE; an INSERT or
    // DELETE gets there on its first step. Any other end code is an error, reported after the
    // statement is finalized.
    if (rc != SQLITE_DONE) {
        sqlite3_finalize(st);
        fail(c, sql);
    }
    sqlite3_finalize(st);
    return r;
}

// An absent or Null argument reads as empty text, which the formatters below return unchanged.
std::string textArg(Args a, size_t i) { return i < a.size() && !a[i].IsNull() ? a[i].AsString() : std::string(); }

// A number argument as Oracle would convert it (text with a '.' decimal point accepted).
rtl::Variant numberArg(const rtl::Variant& v) {
    // Null passes through and numbers keep their type; only other types are parsed.
    if (v.IsNull()) return v;
    switch (v.VarType()) {
    case rtl::TVarType::Integer:
    case rtl::TVarType::Int64:
    case rtl::TVarType::Double: return v;
    default: {
        // Read whatever the process locale: Oracle's text-to-number here always takes '.'.
        const std::string s = v.AsString();
        // Leading blanks and one '+' are skipped because from_chars takes neither, but trailing
        // text is not skipped. Example: " +1.5" gives 1.5, while "1,5", "1.5 ", "" and "+" all end
        // in ORA-06502.
        size_t from = s.find_first_not_of(" \t");
        if (from != std::string::npos && s[from] == '+') ++from;
        if (from != std::string::npos && from < s.size()) {
            double d = 0;
            const auto r = std::from_chars(s.data() + from, s.data() + s.size(), d, std::chars_format::general);
            if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return rtl::Variant(d);
        }
        throw rtl::EDatabaseError("ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
    }
    }
}

} // namespace

// Keeps only the ASCII digits, in order: "123.456.789-01" gives "12345678901", and text without
// digits gives empty text.
std::string SoNumero(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

namespace {
// Left-pads the digits with zeros to width, then puts them into each '9' of the pattern in turn.
// More digits than width come back unformatted. Example for width 14: "123" becomes
// "00000000000123" and then "00.000.000/0001-23".
std::string mask(const std::string& digits, size_t width, const char* pattern) {
    std::string d = digits;
    if (d.size() > width) return d;
    d.insert(0, width - d.size(), '0');
    std::string out;
    size_t k = 0;
    for (const char* p = pattern; *p; ++p) out += (*p == '9') ? d[k++] : *p;
    return out;
}
} // namespace

std::string FormataCnpj(const std::string& s) {
    std::string d = SoNumero(s);
    return d.empty() ? d : mask(d, 14, "99.999.999/9999-99");
}

// Same rule with 11 digits: "12345678901" gives "123.456.789-01", and 12 digits come back bare.
std::string FormataCpf(const std::string& s) {
    std::string d = SoNumero(s);
    return d.empty() ? d : mask(d, 11, "999.999.999-99");
}

// The session state lives on the connection under the key "erp.session", so each connection has
// its own company, NLS flag and role flag.
SessionState& StateOf(SqliteConnection& c) { return c.State<SessionState>("erp.session"); }

// IF NOT EXISTS leaves the temporary tables and their rows as they are if setup runs again on the
// same connection.
void InstallPackages(SqliteConnection& c) {
    // Private tables (Oracle global temporary tables of the session).
    c.ExecNative(
        "CREATE TEMP TABLE IF NOT EXISTS ZEPRA_SESSION(NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), N_VALUE NUMBER);"
        "CREATE TEMP TABLE IF NOT EXISTS INCONSISTENCIA_CONTABILIZACAO(CODIGO_EMPRESA NUMBER, DATA DATE, CHAVE NUMBER,"
        " ESPECIE VARCHAR2(60), DOCUMENTO VARCHAR2(60), DESCRICAO_ERRO VARCHAR2(4000));"
        "CREATE TEMP TABLE IF NOT EXISTS INCONSISTENCIA_PENDENTE(CODIGO_EMPRESA NUMBER, DATA DATE, CHAVE NUMBER,"
        " ESPECIE VARCHAR2(60), DOCUMENTO VARCHAR2(60), DESCRICAO_ERRO VARCHAR2(4000));");
    // TEMP tables are private to one SQLite connection; the redirects let the ERP's
    // schema-qualified names reach them.
    c.RedirectTable("ZEPRA.ZEPRA_SESSION", "temp.ZEPRA_SESSION");
    c.RedirectTable("ZEPRA_FIS.INCONSISTENCIA_CONTABILIZACAO", "temp.INCONSISTENCIA_CONTABILIZACAO");
    c.RedirectTable("ZEPRA_FIS.INCONSISTENCIA_PENDENTE", "temp.INCONSISTENCIA_PENDENTE");

    // The company is stored through numberArg, so text like "12" is read as 12. Bad text raises
    // ORA-06502 and leaves the stored company unchanged.
    c.RegisterRoutine("ZEPRA.PKG_ZEPRA.SET_EMPRESA", 1, [](SqliteConnection& cn, Args a) {
        StateOf(cn).empresa = numberArg(a[0]);
        return rtl::Variant();
    });
    // Null until SET_EMPRESA has run on this connection.
    c.RegisterRoutine("ZEPRA.PKG_ZEPRA.GET_EMPRESA", 0, [](SqliteConnection& cn, Args) { return StateOf(cn).empresa; });
    c.RegisterRoutine("ZEPRA.SET_NLS_PARAMETERS", 0, [](SqliteConnection& cn, Args) {
        StateOf(cn).nlsSet = true;
        // The ERP's session formats: dates as DD/MM/YYYY, decimal comma and point for thousands.
        cn.SetSessionFormats(db::sqlite::SessionFormats{"DD/MM/YYYY", ',', '.'});
        return rtl::Variant();
    });
    c.RegisterRoutine("ZEPRA.PERMISSAO_EMPRESA", 1, [](SqliteConnection& cn, Args a) {
        // A Null company is answered with 0 without a query. Otherwise the answer is 1 if the
        // connection's user has a row for that company, else 0.
        if (a[0].IsNull()) return rtl::Variant(static_cast<int64_t>(0));
        rtl::Variant r = runOne(cn,
                                "SELECT COUNT(*) FROM ZEPRA.PERMISSAO_EMPRESA_USUARIO WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2",
                                {rtl::Variant(cn.UserName()), numberArg(a[0])});
        return rtl::Variant(static_cast<int64_t>(r.AsInt64() > 0 ? 1 : 0));
    });
    c.RegisterRoutine("ZEPRA.SO_NUMERO", 1, [](SqliteConnection&, Args a) { return rtl::Variant(SoNumero(textArg(a, 0))); });
    c.RegisterRoutine("ZEPRA.FORMATA_CNPJ", 1, [](SqliteConnection&, Args a) { return rtl::Variant(FormataCnpj(textArg(a, 0))); });
    c.RegisterRoutine("ZEPRA.FORMATA_CPF", 1, [](SqliteConnection&, Args a) { return rtl::Variant(FormataCpf(textArg(a, 0))); });
    // Looks for patterns found anywhere in the message. The longest wins, and equal lengths are
    // ordered by pattern text. With "ORA-00001" and "ORA-00001: unique" both in the message, the
    // second is chosen. No match gives back the message itself.
    c.RegisterRoutine("ZEPRA.PKG_ERRO.MENSAGEM_ERRO", 1, [](SqliteConnection& cn, Args a) {
        std::string msg = textArg(a, 0);
        rtl::Variant r = runOne(cn,
                                "SELECT MENSAGEM FROM ZEPRA.MENSAGEM_ERRO WHERE instr(?1, PADRAO) > 0"
                                " ORDER BY length(PADRAO) DESC, PADRAO LIMIT 1",
                                {rtl::Variant(msg)});
        return r.IsNull() ? rtl::Variant(msg) : r;
    });
    // Copies every pending finding into the recorded ones without clearing the pending table;
    // ZERA_INCONSISTENCIA is what empties it.
    c.RegisterRoutine("ZEPRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0, [](SqliteConnection& cn, Args) {
        runOne(cn, "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO SELECT * FROM temp.INCONSISTENCIA_PENDENTE");
        return rtl::Variant();
    });
    c.RegisterRoutine("ZEPRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, [](SqliteConnection& cn, Args) {
        runOne(cn, "DELETE FROM temp.INCONSISTENCIA_PENDENTE");
        return rtl::Variant();
    });
    // The role name is compared case-sensitively. The password is read at each SET ROLE, so a
    // changed override or setting applies to the next attempt, and with none configured the role
    // cannot be enabled. Only success sets roleEnabled.
    c.SetRoleHandler([&c](const std::string& role, const std::string& password) {
        if (role != "ZEPRA_USER") throw rtl::EDatabaseError("ORA-01919: role '" + role + "' does not exist");
        auto expected = RolePassword();
        if (!expected || *expected != password)
            throw rtl::EDatabaseError("ORA-01979: missing or invalid password for role 'ZEPRA_USER'");
        StateOf(c).roleEnabled = true;
    });
}

} // namespace erp
