#pragma once
// The SQLITE driver's file layer: where its connections make their temporary files, and which failures
// on them are noted so that the text of a failure (SqliteErrors.h) names the folder they lie in.
#include <string>

namespace db::sqlite {

// The name of the file system (VFS) the driver's connections open their files through: the system's,
// with their temporary files made in the module's temporary folder (rtl::ChooseTemporaryFolder, where
// the report's spilled pages go; SQLITE_TMPDIR is not read), and each failed read or write of one noted
// for the thread so that ErrorText names that folder and the variable that chose it, not the database's
// folder. Null when it cannot be had (the system's is then used).
const char* NotingVfs();

// A call on a temporary file that failed, as noted for the thread that made it.
struct TTempFileFailure {
    bool noted = false;
    int code = 0;       // SQLite's primary code of the failed call (SQLITE_OK: none)
    int err = 0;        // errno right after it
    std::string folder; // the folder of the temporary file (empty when not known)
};

// The failure noted last on this thread, taken (none is left behind for a later statement).
TTempFileFailure TakeTempFileFailure();

} // namespace db::sqlite
