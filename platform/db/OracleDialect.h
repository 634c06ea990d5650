#pragma once
// Oracle SQL onto SQLite: a rewrite over tokens of the constructs the module sends.
//
//  - "(+)" outer joins of a comma FROM list become LEFT JOINs (their conditions move to ON);
//  - DECODE, NVL, TRIM, SUBSTR, TO_CHAR, UPPER, LOWER, "||" with Oracle's semantics (NULL and the
//    empty text are one; "||" treats NULL as empty), through functions the driver registers;
//  - SYSDATE, USER, DUAL; DELETE without FROM; SET ROLE ... IDENTIFIED BY ...;
//  - anonymous blocks "BEGIN call; call(args); DELETE ...; END;" into a list of statements;
//  - dotted routine names known to the catalog ("ZEPRA.PKG_ZEPRA.GET_EMPRESA", with or without
//    parentheses) into calls of the functions that stand for them;
//  - '' into NULL; ":name"/":1" into numbered parameters ("?N", one number per distinct name);
//  - unquoted result aliases into upper-case names, as Oracle names them;
//  - a column declared DATE or NUMBER (also in parentheses) that a SELECT's WHERE compares with a parameter (=, <>, <,
//    <=, >, >=, BETWEEN, IN) or matches with LIKE: the parameter is marked with the column's kind,
//    so that the driver reads a text bound to it by the session's formats, and the column of LIKE is
//    written by those formats (zdb_nls_text), as Oracle converts implicitly. The column's declared
//    type comes from the catalog.
// What it cannot translate raises EDatabaseError naming the construct; it never runs something else.
#include "platform/db/DB.h"

#include <memory>
#include <string>
#include <vector>

namespace db::oracle {

// What a parameter is compared with.
enum class ColumnKind { Other, Date, Number };

// What the connection knows beyond plain tables: routines, redirected tables, column types.
class Catalog {
public:
    virtual ~Catalog() = default;
    // dotted: upper-case dotted name as written ("ZEPRA.SO_NUMERO"). Gives the SQLite function name.
    virtual bool FindRoutine(const std::string& dotted, std::string& sqlName) const = 0;
    // schemaTable: upper-case "SCHEMA.TABLE". Gives the replacement ("temp.ZEPRA_SESSION").
    virtual bool FindTableRedirect(const std::string& schemaTable, std::string& replacement) const = 0;
    // The declared type of the one result column of a translated SELECT, without running it (ftUnknown
    // for an expression). False when the statement cannot be prepared (a table that is not there).
    virtual bool ColumnTypeOf(const std::string& sqliteSelect, TFieldType& type) const {
        (void)sqliteSelect;
        type = TFieldType::ftUnknown;
        return true;
    }
};

struct Translation {
    std::vector<std::string> statements;   // SQLite statements, run in order
    std::vector<std::string> paramNames;   // "?N" is paramNames[N-1]; upper case
    std::vector<TFieldType> columnHints;   // per result column of the last statement: ftDateTime
                                           // where the item is a date expression, else ftUnknown
    bool isQuery = false;                  // the last statement yields rows
    std::vector<ColumnKind> paramKinds;    // per "?N" as paramNames: the kind of column it is compared
                                           // with (Other when none or not known)
    bool cacheable = true;                 // false when a column's type could not be told yet
};

// EDatabaseError on untranslatable SQL. Thread-compatible; the catalog is only read.
Translation Translate(const std::string& oracleSql, const Catalog& catalog);

// Per-connection cache of translations keyed by statement text.
class TranslationCache {
public:
    explicit TranslationCache(size_t capacity = 256) : capacity_(capacity) {}
    std::shared_ptr<const Translation> Get(const std::string& sql, const Catalog& catalog);
    void Clear();
    size_t Size() const;

private:
    struct Impl;
    size_t capacity_;
    std::shared_ptr<Impl> impl_;
};

} // namespace db::oracle
