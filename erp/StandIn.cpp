#include "erp/StandIn.h"

#include "erp/Packages.h"
#include "platform/rtl/SettingsFile.h"
#include "platform/rtl/SysUtils.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace erp {

namespace {

// Function-local statics are built on first call, so they exist whenever RolePassword or the
// override setter first runs.
std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& overrideSlot() {
    static std::optional<std::string> v;
    return v;
}

// Tables and views, per schema. Column names upper case, as Oracle's dictionary keeps them.
// Numeric keys are INTEGER PRIMARY KEY (SQLite's row id): they read as numbers like NUMBER columns.
struct SchemaDdl {
    const char* schema;
    const char* ddl;
};

// The order here is the order of Schemas() and of the DDL run in Create. ZEPRA_PCP and ZEPRA_RH
// get a database but no objects.
const SchemaDdl kDdl[] = {
    {"ZEPRA",
     "CREATE TABLE ZEPRA.PERMISSAO_EMPRESA_USUARIO(USUARIO VARCHAR2(30) NOT NULL, CODIGO_EMPRESA NUMBER NOT NULL,"
     " PRIMARY KEY(USUARIO, CODIGO_EMPRESA));"
     "CREATE TABLE ZEPRA.MENSAGEM_ERRO(PADRAO VARCHAR2(200) PRIMARY KEY, MENSAGEM VARCHAR2(2000) NOT NULL);"},
    {"ZEPRA_FIS",
     "CREATE TABLE ZEPRA_FIS.EMPRESA(CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60) NOT NULL,"
     " NOME_FANTASIA VARCHAR2(60), CNPJ VARCHAR2(18), LOGOTIPO BLOB);"},
    {"ZEPRA_VEN",
     "CREATE TABLE ZEPRA_VEN.ENTIDADE(ID_ENTIDADE INTEGER PRIMARY KEY, NOME VARCHAR2(60) NOT NULL, CPF_CNPJ VARCHAR2(18),"
     " ATIVO VARCHAR2(1));"
     "CREATE VIEW ZEPRA_VEN.V_ENTIDADE AS SELECT ID_ENTIDADE, NOME, CPF_CNPJ, ATIVO FROM ENTIDADE;"},
    {"ZEPRA_PEC",
     "CREATE TABLE ZEPRA_PEC.PECUARISTA(ID_ENTIDADE INTEGER PRIMARY KEY);"
     "CREATE TABLE ZEPRA_PEC.PROPRIEDADE_RURAL(ID_PROPRIEDADE_RURAL INTEGER PRIMARY KEY, ID_ENTIDADE NUMBER,"
     " DESCRICAO VARCHAR2(60), CEP VARCHAR2(8));"
     "CREATE TABLE ZEPRA_PEC.ORDEM_COMPRA_GADO(ID_ORDEM_COMPRA_GADO INTEGER PRIMARY KEY, CODIGO_EMPRESA NUMBER NOT NULL,"
     " ID_ENTIDADE_PROPRIETARIO NUMBER NOT NULL, DATA_COMPRA DATE, DATA_ABATE DATE);"
     "CREATE INDEX ZEPRA_PEC.IX_OCG_EMPRESA_ABATE ON ORDEM_COMPRA_GADO(CODIGO_EMPRESA, DATA_ABATE);"
     "CREATE TABLE ZEPRA_PEC.ACERTO(ID_ACERTO INTEGER PRIMARY KEY, ID_ORDEM_COMPRA_GADO NUMBER NOT NULL,"
     " ID_PROPRIEDADE_RURAL NUMBER, DATA_ACERTO DATE);"
     "CREATE INDEX ZEPRA_PEC.IX_ACERTO_ORDEM ON ACERTO(ID_ORDEM_COMPRA_GADO);"
     "CREATE TABLE ZEPRA_PEC.ACERTO_NOTA_FISCAL(ID_ACERTO NUMBER NOT NULL, SEQUENCIAL_NOTA_ENTRADA NUMBER NOT NULL,"
     " VALOR NUMBER, PRIMARY KEY(ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA));"
     "CREATE TABLE ZEPRA_PEC.ITEM_ESPECIE_NOTA(SEQUENCIAL_NOTA_ENTRADA NUMBER NOT NULL, ID_ESPECIE NUMBER NOT NULL,"
     " QUANTIDADE NUMBER, PRIMARY KEY(SEQUENCIAL_NOTA_ENTRADA, ID_ESPECIE));"},
    {"ZEPRA_MAT",
     "CREATE TABLE ZEPRA_MAT.NOTA_ENTRADA(SEQUENCIAL_NOTA_ENTRADA INTEGER PRIMARY KEY, NOTA_ENTRADA NUMBER,"
     " ID_NOTA_FISCAL NUMBER, DATA_ENTRADA DATE);"},
    {"ZEPRA_NFE",
     "CREATE TABLE ZEPRA_NFE.NOTA_FISCAL(ID_NOTA_FISCAL INTEGER PRIMARY KEY, NUMERO NUMBER, SITUACAO VARCHAR2(1));"},
    {"ZEPRA_FIN",
     "CREATE TABLE ZEPRA_FIN.CIDADE(ID_CIDADE INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(60), UF VARCHAR2(2));"
     "CREATE TABLE ZEPRA_FIN.CEP(CEP VARCHAR2(8) PRIMARY KEY, CODIGO_CIDADE NUMBER, LOGRADOURO VARCHAR2(80));"},
    {"ZEPRA_PCP", ""},
    {"ZEPRA_RH", ""},
};

// Makes sure the setup is added once per process, however many connections are opened.
std::once_flag installOnce;

} // namespace

const std::vector<std::string>& Schemas() {
    static const std::vector<std::string> s = [] {
        std::vector<std::string> v;
        for (const auto& d : kDdl) v.push_back(d.schema);
        return v;
    }();
    return s;
}

void Install() {
    std::call_once(installOnce, [] { db::sqlite::AddConnectionSetup("erp.packages", InstallPackages); });
}

// Precedence: the test override, then a non-empty ZEPRA_ROLE_PASSWORD, then the settings file's
// STANDIN section. An empty environment variable counts as unset.
std::optional<std::string> RolePassword() {
    {
        std::lock_guard lock(settingsMutex());
        // The lock is released before the environment and the file are read; it only guards the
        // override.
        if (overrideSlot()) return overrideSlot();
    }
    if (const char* env = std::getenv("ZEPRA_ROLE_PASSWORD"); env && *env) return std::string(env);
    // The stand-in's settings file, read by the module's one settings reader; unreadable: no password.
    if (auto v = rtl::SettingsFileOf("ZEPRA_SETTINGS").Settings->Find("STANDIN", "ROLE PASSWORD")) return v;
    return std::nullopt;
}

void SetRolePasswordOverride(std::optional<std::string> password) {
    std::lock_guard lock(settingsMutex());
    overrideSlot() = std::move(password);
}

// For "memory:t1" the in-memory schema set is registered under "t1" with every schema name; other
// locations are taken as folders. The alias then goes into the engine configuration.
db::AliasInfo RegisterAlias(const std::string& alias, const std::string& location, double sysdateOffset) {
    db::AliasInfo a;
    a.name = alias;
    a.driver = "SQLITE";
    a.path = location;
    a.sysdateOffset = sysdateOffset;
    const std::string mem = "memory:";
    if (location.compare(0, mem.size(), mem) == 0) db::sqlite::AddMemorySchemas(location.substr(mem.size()), Schemas());
    db::EngineConfig::Instance().SetAlias(a);
    return a;
}

// Install runs before the connection is built so the package setup applies to it. The alias
// reaches the driver by name through SERVER NAME.
std::shared_ptr<db::sqlite::SqliteConnection> Connect(const db::AliasInfo& alias, const std::string& user) {
    Install();
    rtl::TStringList params;
    params.Add("SERVER NAME=" + alias.name);
    params.Add("USER NAME=" + user);
    return std::make_shared<db::sqlite::SqliteConnection>(params, alias);
}

std::shared_ptr<db::sqlite::SqliteConnection> Create(const db::AliasInfo& alias) {
    const std::string mem = "memory:";
    bool memory = alias.path.compare(0, mem.size(), mem) == 0;
    if (memory) {
        db::sqlite::AddMemorySchemas(alias.path.substr(mem.size()), Schemas());
    } else {
        namespace fs = std::filesystem;
        // The folder and each file that cannot be made are told in the driver's words, with the cause.
        std::error_code ec;
        // create_directories does not fail on an existing folder, so Create can be run again on
        // the same location.
        fs::create_directories(alias.path, ec);
        if (ec)
            throw rtl::EInOutError(db::sqlite::FolderErrorText(
                "Não foi possível criar a pasta do banco de dados \"" + alias.path + "\"", ec.value()));
        for (const auto& s : Schemas()) {
            fs::path file = fs::path(alias.path) / (s + ".db");
            auto refused = [&](int err) {
                return rtl::EInOutError(db::sqlite::FolderErrorText(
                    "Não foi possível gravar o arquivo do banco de dados \"" + file.string() + "\"", err));
            };
            // Opened for writing first: SQLite falls back to reading, and its error number would then
            // be that of the fallback, not why the file cannot be written.
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) throw refused(errno);
            ::close(fd);
            sqlite3* db = nullptr;
            int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            // The OS error is taken before close frees the handle. A null handle means SQLite
            // could not allocate one, which is reported as ENOMEM.
            const int err = db ? sqlite3_system_errno(db) : ENOMEM;
            // WAL journal mode is stored in the database file, so later connections use it too.
            if (rc == SQLITE_OK) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            if (rc != SQLITE_OK) throw refused(err);
        }
    }
    // The DDL runs in one transaction: either every empty schema gets its objects or, on any
    // error, none do and the error is rethrown.
    auto c = Connect(alias, "ZEPRA");
    c->ExecNative("BEGIN");
    try {
        for (const auto& d : kDdl) {
            sqlite3_stmt* st = nullptr;
            std::string probe = std::string("SELECT count(*) FROM ") + d.schema + ".sqlite_master";
            if (sqlite3_prepare_v2(c->Raw(), probe.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                throw rtl::EDatabaseError(db::sqlite::ErrorText(c->Raw(), c->Folder(), probe));
            }
            sqlite3_step(st);
            bool empty = sqlite3_column_int(st, 0) == 0;
            sqlite3_finalize(st);
            if (empty && *d.ddl) c->ExecNative(d.ddl);
        }
        c->ExecNative("COMMIT");
    } catch (...) {
        c->ExecNative("ROLLBACK");
        throw;
    }
    return c;
}

} // namespace erp
