#pragma once
// SQLite's failures told as the SQLITE driver tells them to the user: in the user's language, naming
// the file, folder or table that failed and what to check; an errno by the runtime's table of causes.
#include <string>
#include <string_view>

struct sqlite3;

namespace db::sqlite {

// How long a connection waits for a lock another program holds.
inline constexpr int kBusyTimeoutMs = 5000;

// The text of the last failure on db: SQLite's texts for what the user can set right in the user's
// language, naming what failed and what to do: a search text too long for LIKE, files or a folder
// that cannot be opened or written, a file that is locked, damaged, no database, unreadable or on a
// full disk, a table that does not exist (a schema whose file is not in the folder said so); the
// others as SQLite gives them. A temporary file (a large sort's) that could not be written is told by
// its folder and the cause. folder: the database's folder (empty in memory); sqlText: the
// statement that failed; file: the file it failed on, when known (else it is found among the
// attached ones).
std::string ErrorText(sqlite3* db, const std::string& folder, std::string_view sqlText = {},
                      std::string file = {});

// A database file or folder the system refused (err: its errno value), told as the driver tells it:
// what failed ("Não foi possível ... \"<folder>\""), the reason in the user's words and what to check.
std::string FolderErrorText(const std::string& what, int err);

// A file or folder on a disk mounted read-only. SQLite opens a file it cannot write for reading
// instead, and its error number is then that of the fallback: the system tells the real cause.
bool OnReadOnlyDisk(const std::string& path);

} // namespace db::sqlite
