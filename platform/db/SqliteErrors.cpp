#include "platform/db/SqliteErrors.h"

#include "platform/db/SqlLexer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/SystemCause.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include <unistd.h>

namespace db::sqlite {

namespace {

// ---------------------------------------------------------------------------------------------------------
// The driver's connections open their files through a file system of our own that hands each call to the
// system's, with two differences:
//   - a temporary file (a sort or a grouping that does not fit in memory, a temporary table, a statement's
//     journal) is made in the module's temporary folder (rtl::ChooseTemporaryFolder), the one its spilled
//     report pages go to, under a name of ours; SQLite's own choice (SQLITE_TMPDIR first, then whichever of
//     TMPDIR, /var/tmp, /usr/tmp, /tmp it can write) is never taken, and nothing of the process is set;
//   - a read or write that failed on a temporary file is noted, for the thread that made the call, by the
//     folder that file lies in: SQLite's error tells what failed (a full disk, an I/O error) but not on
//     which file, and the text of the failure then names that folder, not the database's.

struct Failure {
    bool noted = false;
    int code = SQLITE_OK; // SQLite's primary code of the failed call
    int err = 0;          // errno right after it
    std::string folder;   // the folder of the temporary file (empty when not known)
};

thread_local Failure lastFailure;

// The longest name of a temporary file: the folder, "/", the prefix and 16 hex digits, two NULs after it.
constexpr size_t kTempName = 1024;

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
    lastFailure = Failure{true, rc & 0xFF, err, FolderOf(Noted(f)->name)};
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
int NotedWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    return Note(f, RealOf(f)->pMethods->xWrite(RealOf(f), buf, n, at));
}
int NotedTruncate(sqlite3_file* f, sqlite3_int64 size) {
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
            lastFailure = Failure{true, SQLITE_CANTOPEN, ENAMETOOLONG, rtl::TemporaryFolder()};
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
        name = noted->name;
        flags |= SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE;
    }
    const int rc = SystemVfs(vfs)->xOpen(SystemVfs(vfs), name, real, flags, outFlags);
    // A temporary file not made: the system's error is that of SQLite's attempt to open it for reading
    // instead, and not told.
    if (rc != SQLITE_OK && noted->temporary) lastFailure = Failure{true, rc & 0xFF, 0, FolderOf(noted->name)};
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

// The failure noted last on this thread, taken (none is left behind for a later statement).
Failure TakeFailure() { return std::exchange(lastFailure, Failure{}); }

const char* const kFolderAdvice =
    "O banco de dados lê e grava os arquivos .db dessa pasta e, ao gravar, cria nela um arquivo de diário: "
    "verifique se a pasta existe e se o usuário do sistema pode ler e gravar nela e nos seus arquivos.";

// A statement naming a schema, the name quoted by SQLite's own rule ("%w" in the pattern).
std::string quoted(const char* pattern, const std::string& schema) {
    char* text = sqlite3_mprintf(pattern, schema.c_str());
    std::string s = text ? text : "";
    sqlite3_free(text);
    return s;
}

// What chose the temporary folder, as the advice tells it: the variable that named it, or the default.
std::string ChosenBy(const std::string& folder) {
    const rtl::TTemporaryFolder chosen = rtl::ChooseTemporaryFolder();
    if (!chosen.Variable.empty() && (folder.empty() || folder == chosen.Path))
        return "a da variável de ambiente " + chosen.Variable;
    return "a pasta padrão, pois a variável de ambiente TMPDIR não indica outra";
}

// A temporary file that could not be made, written or read, told by the folder it lies in (when known) and
// the cause.
std::string TemporaryFileText(const Failure& f) {
    // SQLite tells a full disk by its code alone.
    const int err = f.code == SQLITE_FULL && f.err != ENOSPC && f.err != EDQUOT ? ENOSPC : f.err;
    const std::string where =
        f.folder.empty() ? "na pasta de arquivos temporários" : "na pasta \"" + f.folder + "\"";
    const char* what = f.code == SQLITE_CANTOPEN ? "criar" : f.code == SQLITE_FULL ? "gravar" : "ler ou gravar";
    return std::string("Não foi possível ") + what + " um arquivo temporário do banco de dados " + where +
           (f.code == SQLITE_CANTOPEN ? std::string() : ": " + rtl::CauseReason(err)) +
           ". O banco de dados grava nessa pasta (" + ChosenBy(f.folder) +
           ") o que não cabe na memória ao ordenar ou agrupar muitas linhas: verifique o disco dela, ou indique em "
           "TMPDIR outra pasta, e tente de novo.";
}

// The schemas attached to the connection and their files (none for a database in memory).
std::vector<std::pair<std::string, std::string>> AttachedFiles(sqlite3* db) {
    std::vector<std::pair<std::string, std::string>> files;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const char* file = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            if (name && file && *file && std::strcmp(name, "main") != 0 && std::strcmp(name, "temp") != 0)
                files.emplace_back(name, file);
        }
    sqlite3_finalize(st);
    return files;
}

// The statement names the schema ("<schema>." as a word of its own, in any case, quoted or not).
bool Mentions(std::string_view sqlText, const std::string& schema) {
    const std::string text = sql::UpperAscii(std::string(sqlText)), name = sql::UpperAscii(schema);
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t after = at + name.size();
        if (after < text.size() && text[after] == '"') ++after;
        if ((at == 0 || !word(text[at - 1])) && after < text.size() && text[after] == '.') return true;
    }
    return false;
}

// How long the connection waits for a lock now (its busy timeout, as set; 0 when it does not wait).
int BusyTimeout(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int ms = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        ms = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return ms;
}

// Whether one schema's file fails the way the statement failed (code): it is read at once, without
// waiting for a lock (the connection's own timeout put back afterwards), and checked for damage when the
// failure was a damaged file.
bool FailsAlike(sqlite3* db, const std::string& schema, int code) {
    auto run = [&](const std::string& text, bool& damaged) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            damaged = t && std::strcmp(t, "ok") != 0 && text.find("quick_check") != std::string::npos;
        }
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db) & 0xFF;
    };
    const int waited = BusyTimeout(db);
    sqlite3_busy_timeout(db, 0);
    bool damaged = false;
    int rc = run(quoted("SELECT count(*) FROM \"%w\".sqlite_master", schema), damaged);
    if (rc == SQLITE_OK && code == SQLITE_CORRUPT)
        rc = run(quoted("PRAGMA \"%w\".quick_check(1)", schema), damaged);
    sqlite3_busy_timeout(db, waited);
    if (damaged) return code == SQLITE_CORRUPT;
    if (rc == SQLITE_LOCKED) rc = SQLITE_BUSY;
    return rc != SQLITE_OK && rc == (code == SQLITE_LOCKED ? SQLITE_BUSY : code);
}

// The file a failure of the statement belongs to: the one schema it names, else the one of the
// schemas it names (all when it names none) that fails alike when read; empty when none can be told.
std::string FileOfFailure(sqlite3* db, int code, std::string_view sqlText) {
    const auto attached = AttachedFiles(db);
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& a : attached)
        if (Mentions(sqlText, a.first)) named.push_back(a);
    const auto& candidates = named.empty() ? attached : named;
    if (candidates.size() == 1) return candidates.front().second;
    for (const auto& [schema, file] : candidates)
        if (FailsAlike(db, schema, code)) return file;
    return {};
}

} // namespace

std::string ErrorText(sqlite3* db, const std::string& folder, std::string_view sqlText, std::string file) {
    const std::string msg = sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    const int err = sqlite3_system_errno(db);
    const Failure failed = TakeFailure();
    if (failed.noted && failed.code == code &&
        (code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN))
        return TemporaryFileText(failed.folder.empty() ? Failure{failed.noted, failed.code, failed.err,
                                                                 rtl::TemporaryFolder()}
                                                       : failed);
    if (msg == "LIKE or GLOB pattern too complex") {
        const int limit = sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
        return "O texto de pesquisa é longo demais: a pesquisa aceita até " +
               rtl::FormatFloat("#,##0", static_cast<double>(limit)) +
               " bytes. Informe um texto de pesquisa mais curto.";
    }
    if (code == SQLITE_CANTOPEN || code == SQLITE_READONLY) {
        const std::string where = folder.empty() ? "do banco de dados" : "da pasta \"" + folder + "\"";
        const std::string reason = OnReadOnlyDisk(folder)    ? rtl::CauseReason(EROFS)
                                   : code == SQLITE_READONLY ? "os arquivos ou a pasta só podem ser lidos"
                                                             : rtl::CauseReason(err);
        return "Não foi possível abrir ou gravar os arquivos do banco de dados " + where + ": " + reason +
               ". " + kFolderAdvice;
    }
    const std::string noTable = "no such table: ";
    if (msg.compare(0, noTable.size(), noTable) == 0) {
        const std::string table = sql::UpperAscii(msg.substr(noTable.size()));
        std::string text = "A tabela ou visão " + table + " não existe no banco de dados";
        // A schema whose file is not in the folder.
        const auto dot = table.find('.');
        if (dot != std::string::npos && !folder.empty()) {
            const std::string schema = table.substr(0, dot);
            const auto attached = AttachedFiles(db);
            if (std::none_of(attached.begin(), attached.end(),
                             [&](const auto& a) { return sql::UpperAscii(a.first) == schema; }))
                text +=
                    ": a pasta \"" + folder + "\" não tem o arquivo " + schema + ".db do esquema " + schema;
        }
        return text + ".";
    }
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED && code != SQLITE_CORRUPT && code != SQLITE_NOTADB &&
        code != SQLITE_IOERR && code != SQLITE_FULL)
        return msg;
    if (file.empty()) file = FileOfFailure(db, code, sqlText);
    const std::string object = !file.empty() ? "o arquivo do banco de dados \"" + file + "\""
                               : !folder.empty()
                                   ? "um dos arquivos do banco de dados da pasta \"" + folder + "\""
                                   : "o banco de dados";
    std::string subject = object;
    subject[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(subject[0])));
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return subject +
               " está bloqueado por outro programa que o está usando: feche esse programa, ou aguarde "
               "que ele termine, e tente de novo.";
    case SQLITE_CORRUPT:
        return subject + " está danificado: restaure-o de uma cópia de segurança.";
    case SQLITE_NOTADB:
        return (file.empty() ? subject : "O arquivo \"" + file + "\"") +
               " não é um arquivo de banco de dados: restaure-o de uma cópia de segurança, ou tire-o da "
               "pasta do "
               "banco de dados se ele não é dela.";
    case SQLITE_FULL:
        return "Não há espaço no disco para gravar " + object + ": libere espaço e tente de novo.";
    default:
        return "Não foi possível ler ou gravar " + object + ": " + rtl::CauseReason(err) + ". Verifique o disco.";
    }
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

bool OnReadOnlyDisk(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), W_OK) != 0 && errno == EROFS;
}

std::string FolderErrorText(const std::string& what, int err) {
    return what + ": " + rtl::CauseReason(err) + ". " + kFolderAdvice;
}

} // namespace db::sqlite
