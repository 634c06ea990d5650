#pragma once
// The SQL functions with Oracle's semantics that the dialect's rewrite calls (ora_trim, ora_substr,
// ora_to_char, ora_concat, ...), plus zdb_sysdate, zdb_user and zdb_set_role. Registered on every
// SQLITE connection. Texts are UTF-8 and counted in characters; an empty result is NULL.
#include <string>

namespace db::sqlite {
class SqliteConnection;
}

namespace db::oracle_functions {

void Register(sqlite::SqliteConnection& c);

// Exposed for tests and for the stand-in's routines.
std::string NumberText(double v);                                  // TO_CHAR(n): 0.5 -> ".5"
std::string FormatNumber(double v, const std::string& format);     // TO_CHAR(n, '09') -> " 05"
std::string FormatDate(double dateTime, const std::string& format); // TO_CHAR(d, 'DD/MM/YYYY')
bool ParseDate(const std::string& text, const std::string& format, double& out);
std::string UpperText(const std::string& s); // Unicode letters (Latin, Greek, Cyrillic)
std::string LowerText(const std::string& s);

} // namespace db::oracle_functions
