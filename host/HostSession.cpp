#include "host/HostSession.h"

#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "module/M71238_KP55190.h"
#include "platform/db/SqliteDriver.h"
#include "platform/db/SqliteErrors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PendingFiles.h"
#include "platform/rtl/SysUtils.h"
#include "reports/RelacaoCompraGadoSQL.h"

#include <sqlite3.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef ZP_MODULE_BUILD_PATH
#define ZP_MODULE_BUILD_PATH ""
#endif

namespace host {
namespace {

constexpr const char* kAlias = "ZEPRA";

db::AliasInfo Alias(const HostOptions& o) {
    erp::Install();
    const bool memory = o.dbFolder.rfind("memory:", 0) == 0;
    return erp::RegisterAlias(kAlias, memory ? o.dbFolder : std::filesystem::absolute(o.dbFolder).string());
}

} // namespace

namespace {

rtl::EInOutError Incomplete(const std::string& folder, const std::string& why) {
    return rtl::EInOutError(
        "O banco de dados de demonstração da pasta \"" + folder + "\" está incompleto: " + why +
        ". Apague os arquivos .db dessa pasta para que ele seja criado de novo, ou informe "
        "outra pasta em --db.");
}

} // namespace

bool EnsureDemoDatabase(const HostOptions& o) {
    std::error_code ec;
    const std::filesystem::path folder(o.dbFolder);
    const db::AliasInfo alias = Alias(o);
    const bool memory = o.dbFolder.rfind("memory:", 0) == 0;
    std::vector<std::string> present, missing;
    if (!memory)
        for (const auto& schema : erp::Schemas()) {
            const std::string name = schema + ".db";
            if (std::filesystem::exists(folder / name, ec)) {
                present.push_back(name);
                continue;
            }
            // A folder that cannot be searched may hold a database: that is said, not created over.
            if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
                throw rtl::EInOutError(db::sqlite::FolderErrorText(
                    "Não foi possível ler a pasta do banco de dados \"" + alias.path + "\"", ec.value()));
            missing.push_back(name);
        }
    // A demo database counts as made once it was made whole; one found otherwise is told, never built
    // over (its files may be someone's).
    if (!present.empty()) {
        if (!missing.empty()) {
            std::string list;
            for (size_t i = 0; i < missing.size(); ++i)
                list += (i == 0 ? "" : i + 1 == missing.size() ? " e " : ", ") + missing[i];
            throw Incomplete(alias.path,
                             (missing.size() == 1 ? "falta o arquivo " : "faltam os arquivos ") + list);
        }
        auto c = erp::Connect(alias);
        if (!erp::DemoWhole(*c)) throw Incomplete(alias.path, "a sua criação foi interrompida antes do fim");
        return false;
    }
    // Every file this run makes is pending until the database is whole: a failure takes them away
    // again, and so does a signal that ends the run meanwhile.
    std::vector<std::string> made;
    if (!memory)
        for (const auto& schema : erp::Schemas())
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                made.push_back((std::filesystem::path(alias.path) / (schema + ".db")).string() + suffix);
    std::vector<rtl::TPendingFile> pending(made.size());
    for (size_t i = 0; i < made.size(); ++i)
        pending[i].Set(made[i]);
    try {
        auto c = erp::Create(alias);
        erp::DemoOptions demo;
        demo.orders = o.orders;
        demo.users = {rtl::UpperCase(o.user)};
        erp::GenerateDemo(*c, demo);
    } catch (...) {
        for (const auto& file : made)
            std::filesystem::remove(file, ec);
        throw;
    }
    return true;
}

HostConnection::HostConnection(const HostOptions& o) : alias_(Alias(o)), user_(o.user) {
    rtl::TStringList params;
    params.Add(std::string("SERVER NAME=") + kAlias);
    params.Add("USER NAME=" + o.user);
    params.Add("PASSWORD=");
    handle_ = db::OpenConnection(params, "ORACLE");
    database_.SetName("HostDatabase");
    database_.SetDatabaseName("ERP_HOST");
    database_.SetLoginPrompt(false);
    database_.SetHandle(handle_);
    // The ERP's host sets its session up as the module sets up a connection of its own: the
    // session's date and number formats (texts typed into a filter are read by them), then the
    // company.
    database_.Execute("BEGIN ZEPRA.SET_NLS_PARAMETERS; END;");
    db::TParams p;
    p.CreateParam(db::TFieldType::ftFloat, "empresa", db::TParamType::ptInput).SetAsFloat(o.company);
    database_.Execute("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;", &p);
}

HostConnection::~HostConnection() {
    database_.SetHandle(0);
    if (handle_) db::CloseConnection(handle_);
}

void HostConnection::WriteSessionRows(const HostOptions& o) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"SERVER NAME", kAlias},
        {"USER NAME", o.user},
        {"PASSWORD", ""},
        {"DEFAULT COMPANY", std::to_string(o.company)},
        {"LANGUAGE", std::to_string(o.language)},
    };
    int order = 1;
    for (const auto& [key, value] : rows) {
        db::TParams p;
        p.CreateParam(db::TFieldType::ftString, "1", db::TParamType::ptInput).SetAsString("*BDE*" + key);
        p.CreateParam(db::TFieldType::ftString, "2", db::TParamType::ptInput).SetAsString(value);
        p.CreateParam(db::TFieldType::ftFloat, "3", db::TParamType::ptInput).SetAsFloat(order++);
        database_.Execute("insert into zepra.zepra_session (name, c_value, n_value) values (:1, :2, :3)", &p);
    }
}

int HostConnection::PendingSessionRows() {
    db::TQuery q;
    q.SetDatabaseName("ERP_HOST");
    q.SQL().Add("select count(*) n from zepra.zepra_session where name like '*BDE*%'");
    q.Open();
    return q.Fields(0).AsInteger();
}

namespace {

// The listed purchases counted straight from the tables, in plain SQLite: one row per settlement
// note of an order of the company whose slaughter falls from the first day's start to the end of
// the last day, whose invoice is in situation A and whose owner is a known entity. The period is
// bounded as the report bounds it (its last instant, never the day after: 31/12/9999 has none).
const char* const kTotalsSql =
    "SELECT count(*), total(heads), total(valor) FROM ("
    " SELECT anf.VALOR AS valor,"
    "  (SELECT sum(it.QUANTIDADE) FROM ZEPRA_PEC.ITEM_ESPECIE_NOTA it"
    "    WHERE it.SEQUENCIAL_NOTA_ENTRADA = anf.SEQUENCIAL_NOTA_ENTRADA) AS heads"
    " FROM ZEPRA_PEC.ORDEM_COMPRA_GADO o"
    " JOIN ZEPRA_PEC.ACERTO a ON a.ID_ORDEM_COMPRA_GADO = o.ID_ORDEM_COMPRA_GADO"
    " JOIN ZEPRA_PEC.ACERTO_NOTA_FISCAL anf ON anf.ID_ACERTO = a.ID_ACERTO"
    " JOIN ZEPRA_MAT.NOTA_ENTRADA ne ON ne.SEQUENCIAL_NOTA_ENTRADA = anf.SEQUENCIAL_NOTA_ENTRADA"
    " JOIN ZEPRA_NFE.NOTA_FISCAL nf ON nf.ID_NOTA_FISCAL = ne.ID_NOTA_FISCAL AND nf.SITUACAO = 'A'"
    " WHERE o.CODIGO_EMPRESA = ?1 AND (?2 = 0 OR o.ID_ENTIDADE_PROPRIETARIO = ?2)"
    "  AND o.DATA_ABATE BETWEEN ?3 AND ?4"
    "  AND EXISTS (SELECT 1 FROM ZEPRA_VEN.ENTIDADE en WHERE en.ID_ENTIDADE = o.ID_ENTIDADE_PROPRIETARIO))";

} // namespace

namespace {

// The totals of kTotalsSql on one plain connection; start and end are the period's bounds as texts.
HostConnection::Totals CountTotals(sqlite3* db, const std::string& folder, const std::string& start,
                                   const std::string& end, int company, int rancher) {
    sqlite3_stmt* st = nullptr;
    // Its failures are told as the module's own statements are (a schema whose file went, a damaged file).
    if (sqlite3_prepare_v2(db, kTotalsSql, -1, &st, nullptr) != SQLITE_OK)
        throw rtl::EDatabaseError(db::sqlite::ErrorText(db, folder, kTotalsSql));
    sqlite3_bind_int(st, 1, company);
    sqlite3_bind_int(st, 2, rancher);
    sqlite3_bind_text(st, 3, start.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, end.c_str(), -1, SQLITE_TRANSIENT);
    HostConnection::Totals t;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        t.rows = sqlite3_column_int(st, 0);
        t.heads = sqlite3_column_double(st, 1);
        t.value = sqlite3_column_double(st, 2);
    }
    const std::string error = rc == SQLITE_ROW ? std::string() : db::sqlite::ErrorText(db, folder, kTotalsSql);
    sqlite3_finalize(st);
    if (!error.empty()) throw rtl::EDatabaseError(error);
    return t;
}

} // namespace

HostConnection::PendingTotals HostConnection::CountReportTotals(rtl::TDateTime from, rtl::TDateTime to,
                                                               int company, int rancher) {
    auto plain = erp::Connect(alias_, user_);
    sqlite3* db = plain->Raw();
    // A small page cache per schema: the count reads each page about once, and a cache that grows
    // on the count's thread makes the report's thread pay for its mappings.
    {
        std::vector<std::string> schemas;
        sqlite3_stmt* list = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &list, nullptr) == SQLITE_OK)
            while (sqlite3_step(list) == SQLITE_ROW)
                schemas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
        sqlite3_finalize(list);
        for (const std::string& schema : schemas)
            sqlite3_exec(db, ("PRAGMA \"" + schema + "\".cache_size = 64").c_str(), nullptr, nullptr, nullptr);
    }
    std::string start = db::sqlite::DateTimeToText(std::floor(from)),
                end = db::sqlite::DateTimeToText(reports::FimDoDia(to));
    std::future<Totals> totals =
        std::async(std::launch::async, [db, folder = plain->Folder(), start = std::move(start), end = std::move(end),
                                        company, rancher] {
            return CountTotals(db, folder, start, end, company, rancher);
        });
    return PendingTotals(std::move(plain), std::move(totals));
}

HostConnection::Totals HostConnection::ReportTotals(rtl::TDateTime from, rtl::TDateTime to, int company,
                                                   int rancher) {
    return CountReportTotals(from, to, company, rancher).Get();
}

ModuleImage::ModuleImage(const std::string& path) {
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) throw rtl::Exception(std::string("Não foi possível carregar o módulo: ") + dlerror());
}

ModuleImage::~ModuleImage() { Unload(); }

void ModuleImage::Unload() {
    if (!lib_) return;
    // The module must be released before its image goes, whatever happened on the way.
    if (!exited_) LibExit();
    dlclose(lib_);
    lib_ = nullptr;
}

void ModuleImage::UnloadUnreleased() {
    if (lib_) dlclose(lib_);
    lib_ = nullptr;
}

void* ModuleImage::sym(const char* name, bool required) {
    void* p = lib_ ? dlsym(lib_, name) : nullptr;
    if (!p && required) throw rtl::Exception(std::string("O módulo não exporta ") + name);
    return p;
}

void ModuleImage::DBSync(db::TDBHandle handle) {
    reinterpret_cast<TDBSyncProc>(sym("DBSync", true))(0, handle, 0);
}

bool ModuleImage::ShowReport(bool modal) {
    auto p = reinterpret_cast<TExReportProc>(sym("Ex_F_RRelacaoCompraGadoPeriodo", false));
    if (!p) return false;
    p(0, modal ? 1u : 0u);
    return true;
}

void ModuleImage::LibExit() {
    exited_ = true;
    reinterpret_cast<TLibExitProc>(sym("LibExit", true))();
}

std::string DefaultModulePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path() / "M71238_KP55190.so";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return ZP_MODULE_BUILD_PATH;
}

} // namespace host
