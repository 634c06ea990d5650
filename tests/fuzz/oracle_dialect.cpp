// The Oracle dialect translator on any text.
// Properties: the translation either fails with EDatabaseError or gives statements each of which is
// one closed SQLite statement holding no comment: no NUL, every quote closed, no "--" or "/*" and
// no ";" outside a quoted part (read as SQLite reads it), complete once a ";" is added, and, where
// SQLite prepares it, nothing left behind it. The statements that ask for a compared column's type
// hold the same. The same text as a number typed for a NUMBER column: invalid (ORA-01722), or a
// number whose text, as the session writes it, reads back as that number, digit for digit. The text,
// and each quoted part of it, read as a DATE value by the SQLite driver: a value it reads within the
// calendar is written back as text that reads as the same value, and, with a zone, names the moment
// its time less the offset names.
#include "platform/db/OracleDialect.h"
#include "platform/db/SessionFormats.h"
#include "platform/db/SqliteDriver.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct FuzzCatalog : db::oracle::Catalog {
    bool FindRoutine(const std::string& dotted, std::string& sqlName) const override {
        if (dotted == "ZS.PKG.GET_X" || dotted == "ZS.BUMP") {
            sqlName = dotted == "ZS.BUMP" ? "ZS__BUMP" : "ZS__PKG__GET_X";
            return true;
        }
        return false;
    }
    bool FindTableRedirect(const std::string& schemaTable, std::string& replacement) const override {
        if (schemaTable != "ZS.PRIV") return false;
        replacement = "temp.PRIV";
        return true;
    }
    bool ColumnTypeOf(const std::string& sqliteSelect, db::TFieldType& type) const override;
};

[[noreturn]] void broken(const char* what, const std::string& stmt) {
    std::fprintf(stderr, "property broken: %s\nstatement: %s\n", what, stmt.c_str());
    std::abort();
}

// Walks the statement as SQLite's tokenizer splits quoted parts from the rest.
void checkLexically(const std::string& s) {
    if (s.find('\0') != std::string::npos) broken("NUL in the statement", s);
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            for (;;) {
                if (j >= s.size()) broken("unclosed quote", s);
                if (s[j] == close) {
                    if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if ((c == '-' && i + 1 < s.size() && s[i + 1] == '-') || (c == '/' && i + 1 < s.size() && s[i + 1] == '*'))
            broken("comment in the statement", s);
        if (c == ';') broken("second statement", s);
        ++i;
    }
}

sqlite3* connection() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d,
                     "ATTACH ':memory:' AS ZS; CREATE TABLE ZS.A(ID NUMBER, NOME VARCHAR2(40), CEP, D DATE);"
                     "CREATE TABLE ZS.B(ID, A_ID, QTD);"
                     "CREATE TEMP TABLE PRIV(N)",
                     nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

// The column types as the SQLite driver tells them: from the declared type, when SQLite prepares it.
bool FuzzCatalog::ColumnTypeOf(const std::string& sqliteSelect, db::TFieldType& type) const {
    checkLexically(sqliteSelect);
    type = db::TFieldType::ftUnknown;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(connection(), sqliteSelect.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const char* decl = st && sqlite3_column_count(st) == 1 ? sqlite3_column_decltype(st, 0) : nullptr;
    if (decl && std::string(decl) == "DATE") type = db::TFieldType::ftDateTime;
    else if (decl && std::string(decl) == "NUMBER") type = db::TFieldType::ftFloat;
    sqlite3_finalize(st);
    return true;
}

void checkSessionNumber(const std::string& text) {
    const db::sqlite::SessionFormats f;
    rtl::TDecimal d;
    try {
        d = db::sqlite::ReadSessionNumber(text, f);
    } catch (const rtl::EDatabaseError&) {
        return;
    }
    const std::string written = db::sqlite::WriteSessionNumber(d, f);
    try {
        if (db::sqlite::ReadSessionNumber(written, f) != d) broken("a number written does not read back as itself", written);
    } catch (const rtl::EDatabaseError&) {
        broken("a number written does not read back", written);
    }
}

void checkDate(std::string_view text) {
    rtl::TDateTime d = 0, back = 0;
    if (!db::sqlite::TextToDateTime(text, d)) return;
    // a zone may carry the first or the last day beyond the calendar the driver writes
    if (d < rtl::EncodeDate(1, 1, 1) || d >= rtl::EncodeDate(9999, 12, 31) + 1) return;
    const std::string written = db::sqlite::DateTimeToText(d);
    if (!db::sqlite::TextToDateTime(written, back) || back != d) broken("a date does not read back", written);
    rtl::TIsoDateTime parts;
    if (!rtl::TryReadIsoDateTime(text, parts, {.TimeSeparators = " T", .MaxZoneHours = 14}))
        broken("a date the driver reads is no ISO date-time", std::string(text));
    parts.MSec = 0;
    const double utc = parts.AsWritten() - parts.ZoneMinutes / 1440.0;
    if (std::abs(utc - d) > 0.5 / 86400) broken("a zone is not told in UTC", std::string(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkSessionNumber(text);
    checkDate(text);
    for (size_t open = text.find('\''); open != std::string::npos; open = text.find('\'', open + 1)) {
        const size_t close = text.find('\'', open + 1);
        if (close == std::string::npos) break;
        checkDate(std::string_view(text).substr(open + 1, close - open - 1));
        open = close;
    }
    static const FuzzCatalog catalog;
    db::oracle::Translation tr;
    try {
        tr = db::oracle::Translate(text, catalog);
    } catch (const rtl::EDatabaseError&) {
        return 0;
    }
    // (an anonymous block may hold no statement at all: "BEGIN NULL; END;")
    for (const auto& stmt : tr.statements) {
        checkLexically(stmt);
        if (!sqlite3_complete((stmt + ";").c_str())) broken("statement not complete", stmt);
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(connection(), stmt.c_str(), static_cast<int>(stmt.size()), &st, &tail) == SQLITE_OK) {
            for (const char* p = tail; p && *p; ++p)
                if (*p != ' ' && (*p < '\t' || *p > '\r')) broken("text left after the statement", stmt);
        }
        sqlite3_finalize(st);
    }
    return 0;
}
