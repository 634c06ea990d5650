#include "platform/db/SqliteErrors.h"

#include "platform/db/SqlLexer.h"
#include "platform/db/SqliteFiles.h"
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
std::string TemporaryFileText(const TTempFileFailure& f) {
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
    const TTempFileFailure failed = TakeTempFileFailure();
    if (failed.noted && failed.code == code &&
        (code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN))
        return TemporaryFileText(failed.folder.empty() ? TTempFileFailure{failed.noted, failed.code,
                                                                          failed.err, rtl::TemporaryFolder()}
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

bool OnReadOnlyDisk(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), W_OK) != 0 && errno == EROFS;
}

std::string FolderErrorText(const std::string& what, int err) {
    return what + ": " + rtl::CauseReason(err) + ". " + kFolderAdvice;
}

} // namespace db::sqlite
