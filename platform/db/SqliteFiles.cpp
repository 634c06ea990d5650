#include "platform/db/SqliteFiles.h"

#include "platform/rtl/Files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace db::sqlite {

namespace {

// The driver's connections open their files through a file system of our own that hands each call to the
// system's, with two differences:
//   - a temporary file (a sort or a grouping that does not fit in memory, a temporary table, a statement's
//     journal) is made in the module's temporary folder (rtl::ChooseTemporaryFolder), the one its spilled
//     report pages go to, under a name of ours; SQLite's own choice (SQLITE_TMPDIR first, then whichever of
//     TMPDIR, /var/tmp, /usr/tmp, /tmp it can write) is never taken, and nothing of the process is set;
//   - a read or write that failed on a temporary file is noted, for the thread that made the call, by the
//     folder that file lies in: SQLite's error tells what failed (a full disk, an I/O error) but not on
//     which file, and the text of the failure then names that folder, not the database's.

// The longest name of a temporary file: the folder, "/", the prefix and 16 hex digits, two NULs after it.
constexpr size_t kTempName = 1024;

// The failure noted last on the thread, its folder's name held in place: the thread's record has nothing
// to destroy (an image that has something done at each thread's end is kept loaded past its unload). A
// folder too long for it is noted as none (the temporary folder is named then).
struct TNotedFailure {
    bool noted;
    int code;
    int err;
    char folder[kTempName];
};
thread_local TNotedFailure lastFailure;
static_assert(std::is_trivially_destructible_v<TNotedFailure>);

void NoteFailure(int code, int err, std::string_view folder) {
    lastFailure.noted = true;
    lastFailure.code = code;
    lastFailure.err = err;
    const size_t n = folder.size() < sizeof lastFailure.folder ? folder.size() : 0;
    std::memcpy(lastFailure.folder, folder.data(), n);
    lastFailure.folder[n] = '\0';
}

struct NotedFile {
    sqlite3_file base; // pMethods: kNoted[version of the system's methods]
    bool temporary;    // opened without a name: a temporary file, named here
    char name[kTempName + 32]; // a temporary file's name, held while it is open (the system's file keeps it)
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(NotedFile) % alignof(std::max_align_t) == 0, "the system's file follows, aligned");

NotedFile* Noted(sqlite3_file* f) { return reinterpret_cast<NotedFile*>(f); }
sqlite3_file* RealOf(sqlite3_file* f) { return Noted(f)->Real(); }

std::string FolderOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return name.substr(0, slash == 0 ? 1 : slash);
}

// A new name for a temporary file in the module's temporary folder, into `out` (kTempName bytes and two
// NULs); false when the folder's name is too long for one.
bool TemporaryName(char* out) {
    unsigned char random[8];
    sqlite3_randomness(sizeof random, random);
    std::string name = rtl::TemporaryFolder();
    if (name != "/") name += '/';
    name += "zdb_temp_";
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char b : random) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    if (name.size() >= kTempName) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
    out[name.size() + 1] = '\0'; // SQLite reads a name's parameters after its NUL
    return true;
}

// A call on a file that failed: noted when the file is a temporary one (the database's own files are
// found by the schemas the statement names).
int Note(sqlite3_file* f, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ || !Noted(f)->temporary) return rc;
    const int err = errno;
    NoteFailure(rc & 0xFF, err, FolderOf(Noted(f)->name));
    return rc;
}

int NotedClose(sqlite3_file* f) {
    const int rc = RealOf(f)->pMethods->xClose(RealOf(f));
    f->pMethods = nullptr;
    return rc;
}
int NotedRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    return Note(f, RealOf(f)->pMethods->xRead(RealOf(f), buf, n, at));
}
// A write beyond the process's file-size limit fails (EFBIG) as every write of the module does, never ending
// the process by SIGXFSZ (rtl::TFileSizeLimitScope): the database's files, its journals and its temporary
// files alike.
int NotedWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    const rtl::TFileSizeLimitScope limit;
    return Note(f, RealOf(f)->pMethods->xWrite(RealOf(f), buf, n, at));
}
int NotedTruncate(sqlite3_file* f, sqlite3_int64 size) {
    const rtl::TFileSizeLimitScope limit;
    return Note(f, RealOf(f)->pMethods->xTruncate(RealOf(f), size));
}
int NotedSync(sqlite3_file* f, int flags) { return Note(f, RealOf(f)->pMethods->xSync(RealOf(f), flags)); }
int NotedFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
}
int NotedLock(sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xLock(RealOf(f), lock); }
int NotedUnlock(sqlite3_file* f, int lock) { return RealOf(f)->pMethods->xUnlock(RealOf(f), lock); }
int NotedCheckReservedLock(sqlite3_file* f, int* out) {
    return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
}
int NotedFileControl(sqlite3_file* f, int op, void* arg) {
    // The name a temporary file would get: one of ours, in the module's temporary folder.
    if (op == SQLITE_FCNTL_TEMPFILENAME) {
        char name[kTempName + 2];
        if (!TemporaryName(name)) return SQLITE_ERROR;
        *static_cast<char**>(arg) = sqlite3_mprintf("%s", name);
        return *static_cast<char**>(arg) ? SQLITE_OK : SQLITE_NOMEM;
    }
    return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
}
int NotedSectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int NotedDeviceCharacteristics(sqlite3_file* f) {
    return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
}
int NotedShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    const rtl::TFileSizeLimitScope limit; // the shared-memory file grows by writes
    return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, p);
}
int NotedShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
void NotedShmBarrier(sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
int NotedShmUnmap(sqlite3_file* f, int remove) { return RealOf(f)->pMethods->xShmUnmap(RealOf(f), remove); }
int NotedFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
    return RealOf(f)->pMethods->xFetch(RealOf(f), at, n, p);
}
int NotedUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return RealOf(f)->pMethods->xUnfetch(RealOf(f), at, p);
}

// The methods of a noted file for each version of the system's (1: no shared memory, 2: no mapping):
// SQLite asks a file for what its version offers.
constexpr sqlite3_io_methods NotedMethods(int version) {
    return {version,
            NotedClose,
            NotedRead,
            NotedWrite,
            NotedTruncate,
            NotedSync,
            NotedFileSize,
            NotedLock,
            NotedUnlock,
            NotedCheckReservedLock,
            NotedFileControl,
            NotedSectorSize,
            NotedDeviceCharacteristics,
            version >= 2 ? NotedShmMap : nullptr,
            version >= 2 ? NotedShmLock : nullptr,
            version >= 2 ? NotedShmBarrier : nullptr,
            version >= 2 ? NotedShmUnmap : nullptr,
            version >= 3 ? NotedFetch : nullptr,
            version >= 3 ? NotedUnfetch : nullptr};
}
const sqlite3_io_methods kNoted[] = {NotedMethods(1), NotedMethods(1), NotedMethods(2), NotedMethods(3)};

sqlite3_vfs* SystemVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int NotedOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    NotedFile* noted = Noted(f);
    noted->temporary = name == nullptr;
    noted->name[0] = '\0';
    sqlite3_file* real = noted->Real();
    real->pMethods = nullptr;
    if (noted->temporary) {
        // Made in the module's temporary folder, exclusively (never through a link), 0600, and removed
        // as soon as it is open, as the system's file system makes one of its own.
        if (!TemporaryName(noted->name)) {
            NoteFailure(SQLITE_CANTOPEN, ENAMETOOLONG, rtl::TemporaryFolder());
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        name = noted->name;
        flags |= SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE;
    }
    const int rc = SystemVfs(vfs)->xOpen(SystemVfs(vfs), name, real, flags, outFlags);
    // A temporary file not made: the system's error is that of SQLite's attempt to open it for reading
    // instead, and not told.
    if (rc != SQLITE_OK && noted->temporary)
        NoteFailure(rc & 0xFF, 0, FolderOf(noted->name));
    // A file the system's opened, even when the open failed, is closed through ours.
    f->pMethods = real->pMethods ? &kNoted[std::clamp(real->pMethods->iVersion, 1, 3)] : nullptr;
    return rc;
}
int NotedDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return SystemVfs(vfs)->xDelete(SystemVfs(vfs), name, syncDir);
}
int NotedAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return SystemVfs(vfs)->xAccess(SystemVfs(vfs), name, flags, out);
}
int NotedFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    return SystemVfs(vfs)->xFullPathname(SystemVfs(vfs), name, n, out);
}
void* NotedDlOpen(sqlite3_vfs* vfs, const char* name) { return SystemVfs(vfs)->xDlOpen(SystemVfs(vfs), name); }
void NotedDlError(sqlite3_vfs* vfs, int n, char* out) { SystemVfs(vfs)->xDlError(SystemVfs(vfs), n, out); }
void (*NotedDlSym(sqlite3_vfs* vfs, void* lib, const char* symbol))(void) {
    return SystemVfs(vfs)->xDlSym(SystemVfs(vfs), lib, symbol);
}
void NotedDlClose(sqlite3_vfs* vfs, void* lib) { SystemVfs(vfs)->xDlClose(SystemVfs(vfs), lib); }
int NotedRandomness(sqlite3_vfs* vfs, int n, char* out) {
    return SystemVfs(vfs)->xRandomness(SystemVfs(vfs), n, out);
}
int NotedSleep(sqlite3_vfs* vfs, int us) { return SystemVfs(vfs)->xSleep(SystemVfs(vfs), us); }
int NotedCurrentTime(sqlite3_vfs* vfs, double* out) {
    return SystemVfs(vfs)->xCurrentTime(SystemVfs(vfs), out);
}
int NotedGetLastError(sqlite3_vfs* vfs, int n, char* out) {
    return SystemVfs(vfs)->xGetLastError(SystemVfs(vfs), n, out);
}
int NotedCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* sys = SystemVfs(vfs);
    if (sys->iVersion >= 2 && sys->xCurrentTimeInt64) return sys->xCurrentTimeInt64(sys, out);
    double days = 0;
    const int rc = sys->xCurrentTime(sys, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

} // namespace

TTempFileFailure TakeTempFileFailure() {
    TTempFileFailure taken{lastFailure.noted, lastFailure.code, lastFailure.err, lastFailure.folder};
    lastFailure.noted = false;
    lastFailure.code = lastFailure.err = 0;
    lastFailure.folder[0] = '\0';
    return taken;
}

const char* NotingVfs() {
    static const char* const name = [] {
        static sqlite3_vfs vfs{};
        if (sqlite3_initialize() != SQLITE_OK) return static_cast<const char*>(nullptr);
        sqlite3_vfs* sys = sqlite3_vfs_find(nullptr);
        if (!sys) return static_cast<const char*>(nullptr);
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(NotedFile)) + sys->szOsFile;
        vfs.mxPathname = sys->mxPathname;
        vfs.zName = "zdb-noted";
        vfs.pAppData = sys;
        vfs.xOpen = NotedOpen;
        vfs.xDelete = NotedDelete;
        vfs.xAccess = NotedAccess;
        vfs.xFullPathname = NotedFullPathname;
        vfs.xDlOpen = NotedDlOpen;
        vfs.xDlError = NotedDlError;
        vfs.xDlSym = NotedDlSym;
        vfs.xDlClose = NotedDlClose;
        vfs.xRandomness = NotedRandomness;
        vfs.xSleep = NotedSleep;
        vfs.xCurrentTime = NotedCurrentTime;
        vfs.xGetLastError = NotedGetLastError;
        vfs.xCurrentTimeInt64 = NotedCurrentTimeInt64;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : static_cast<const char*>(nullptr);
    }();
    return name;
}

} // namespace db::sqlite
