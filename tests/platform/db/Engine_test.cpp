// Databases, queries, parameters, fields and handles, on both drivers: the SQLite stand-in driver
// and ODBC (against the SQLite ODBC driver).
#include "platform/db/DBTables.h"
#include "platform/db/OdbcDriver.h"
#include "platform/db/SqliteDriver.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/Descriptors.h"
#include "tests/Shell.h"
#include "tests/platform/sheet/FullDisk.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <atomic>
#include <set>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace db;

constexpr const char* kOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

struct Backend {
    const char* name;
    const char* driver; // TDatabase.DriverName
    const char* table;
};

void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

std::string subst(std::string s, const Backend& b) {
    for (size_t p; (p = s.find("{T}")) != std::string::npos;) s.replace(p, 3, b.table);
    return s;
}

class Engine : public ::testing::TestWithParam<Backend> {
protected:
    static void SetUpTestSuite() {
        sqlite::AddMemorySchemas("engine", {"E"});
        AliasInfo s;
        s.name = "ENGINE_SQLITE";
        s.driver = "SQLITE";
        s.path = "memory:engine";
        EngineConfig::Instance().SetAlias(s);
        odbcFile_ = (std::filesystem::temp_directory_path() / ("zdb_engine_" + std::to_string(getpid()) + ".db")).string();
        std::filesystem::remove(odbcFile_);
        AliasInfo o;
        o.name = "ENGINE_ODBC";
        o.driver = "ODBC";
        o.connect = std::string("DRIVER=") + kOdbcDriver + ";Database=" + odbcFile_;
        EngineConfig::Instance().SetAlias(o);
    }
    static void TearDownTestSuite() { std::filesystem::remove(odbcFile_); }

    void SetUp() override {
        const Backend& b = GetParam();
        if (std::string(b.driver) == "ODBC" && !std::filesystem::exists(kOdbcDriver)) GTEST_SKIP() << "no SQLite ODBC driver";
        db_ = std::make_unique<TDatabase>();
        db_->SetName("Database1");
        db_->SetDatabaseName("Engine_DB");
        db_->SetDriverName(b.driver);
        db_->SetLoginPrompt(false);
        // the data module's whole parameter list; the drivers read SERVER NAME, USER NAME and PASSWORD
        db_->Params().SetText(std::string("SERVER NAME=") + (std::string(b.driver) == "ODBC" ? "ENGINE_ODBC" : "ENGINE_SQLITE") +
                              "\nNET PROTOCOL=TNS\nOPEN MODE=READ/WRITE\nSCHEMA CACHE SIZE=8\nLANGDRIVER=BLLT1PT0"
                              "\nSQLQRYMODE=SERVER\nSQLPASSTHRU MODE=SHARED AUTOCOMMIT\nSCHEMA CACHE TIME=-1\nMAX ROWS=-1"
                              "\nBATCH COUNT=200\nENABLE SCHEMA CACHE=FALSE\nSCHEMA CACHE DIR=\nENABLE BCD=FALSE"
                              "\nENABLE INTEGERS=FALSE\nLIST SYNONYMS=NONE\nROWSET SIZE=20\nBLOBS TO CACHE=6144"
                              "\nBLOB SIZE=8192\nUSER NAME=tester\nPASSWORD=p;w}d\nDEFAULT COMPANY=1");
        db_->Open();
        db_->Execute(subst("DROP TABLE IF EXISTS {T}", b));
        db_->Execute(subst("CREATE TABLE {T} (ID INTEGER, NAME VARCHAR(40), PRICE DOUBLE, WHEN_ TIMESTAMP, DATA BLOB)", b));
        TQuery ins;
        ins.SetDatabaseName("engine_db");
        ins.SQL().SetText(subst("insert into {T} (ID, NAME, PRICE, WHEN_, DATA) values (:id, :name, :price, :when_, :data)", b));
        struct Row {
            int id;
            const char* name;
            double price;
            rtl::TDateTime when;
        } rows[] = {{1, "Boi gordo", 12.5, rtl::EncodeDate(2024, 1, 31) + rtl::EncodeTime(10, 0, 0, 0)},
                    {2, "vaca", 7.25, rtl::EncodeDate(2024, 2, 1)},
                    {3, "Bezerro", 3, rtl::EncodeDate(2024, 2, 2)}};
        for (const auto& r : rows) {
            ins.ParamByName("id").SetAsInteger(r.id);
            ins.ParamByName("name").SetAsString(r.name);
            ins.ParamByName("price").SetAsFloat(r.price);
            ins.ParamByName("when_").SetAsDateTime(r.when);
            ins.ParamByName("data").SetAsBlob(r.id == 1 ? rtl::TBytes{0, 1, 2, 0, 255} : rtl::TBytes{});
            if (r.id != 1) ins.ParamByName("data").Clear();
            ins.ExecSQL();
            EXPECT_EQ(ins.RowsAffected(), 1);
        }
        q_ = std::make_unique<TQuery>();
        q_->SetName("Query1");
        q_->SetDatabaseName("ENGINE_db");
    }
    void TearDown() override {
        q_.reset();
        db_.reset();
    }
    std::string sql(const std::string& s) { return subst(s, GetParam()); }

    static inline std::string odbcFile_;
    std::unique_ptr<TDatabase> db_;
    std::unique_ptr<TQuery> q_;
};

TEST_P(Engine, ParametersByNameAndNumberShareOneValuePerName) {
    q_->SQL().SetText(sql("select ID from {T} where ID >= :lo and ID <= :HI and :lo = :Lo order by ID"));
    ASSERT_EQ(q_->ParamCount(), 2);
    EXPECT_EQ(q_->Params()[0].Name(), "lo");
    q_->ParamByName("LO").SetAsFloat(2);
    q_->ParamByName("hi").SetAsFloat(3);
    q_->Open();
    EXPECT_EQ(q_->RecordCount(), 2);
    EXPECT_EQ(q_->Fields(0).AsInteger(), 2);

    q_->SQL().SetText(sql("select NAME from {T} where ID = :1"));
    q_->Params()[0].SetAsString("3"); // a key bound as text, as the look-up routine binds it
    q_->Open();
    EXPECT_EQ(q_->Fields(0).AsString(), "Bezerro");
    EXPECT_THROW(q_->ParamByName("nope"), EDatabaseError);
}

TEST_P(Engine, EditingTheTextClosesTheQueryAndKeepsRemainingValues) {
    q_->SQL().SetText(sql("select ID from {T} where ID = :a"));
    q_->ParamByName("a").SetAsFloat(1);
    q_->Open();
    ASSERT_TRUE(q_->Active());
    q_->SQL().Add("or ID = :b");
    EXPECT_FALSE(q_->Active());
    ASSERT_EQ(q_->ParamCount(), 2);
    EXPECT_DOUBLE_EQ(q_->ParamByName("a").AsFloat(), 1);
    q_->ParamByName("b").SetAsFloat(2);
    q_->Open();
    EXPECT_EQ(q_->RecordCount(), 2);
    q_->SQL().Set(1, "");
    EXPECT_EQ(q_->ParamCount(), 1);
    EXPECT_EQ(q_->Params()[0].Name(), "a");
    EXPECT_DOUBLE_EQ(q_->Params()[0].AsFloat(), 1);
}

TEST_P(Engine, FieldsHaveTypesNamesAndValues) {
    q_->SQL().SetText(sql("select ID, NAME, PRICE, WHEN_, DATA from {T} order by ID"));
    q_->Open();
    ASSERT_EQ(q_->FieldCount(), 5);
    EXPECT_EQ(q_->FieldByName("id").DataType(), TFieldType::ftFloat) << "numbers arrive as floating point";
    EXPECT_EQ(q_->FieldByName("Name").DataType(), TFieldType::ftString);
    EXPECT_EQ(q_->FieldByName("PRICE").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q_->FieldByName("when_").DataType(), TFieldType::ftDateTime);
    EXPECT_TRUE(q_->FieldByName("data").IsBlob());
    EXPECT_EQ(q_->FindField("missing"), nullptr);
    try {
        q_->FieldByName("missing");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Query1: Field 'missing' not found");
    }
    EXPECT_EQ(q_->Fields(0).AsInteger(), 1);
    EXPECT_EQ(q_->Fields(1).AsString(), "Boi gordo");
    EXPECT_DOUBLE_EQ(q_->Fields(2).AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(q_->Fields(3).AsDateTime(), rtl::EncodeDate(2024, 1, 31) + rtl::EncodeTime(10, 0, 0, 0));
    EXPECT_EQ(q_->Fields(4).AsBytes(), (rtl::TBytes{0, 1, 2, 0, 255}));
    EXPECT_EQ(q_->Fields(3).Value().VarType(), rtl::TVarType::DateTime);
    q_->Next();
    EXPECT_TRUE(q_->Fields(4).IsNull());
    EXPECT_EQ(q_->Fields(4).AsString(), "");
    EXPECT_EQ(q_->Fields(1).DisplayLabel(), "NAME");
    q_->Fields(1).SetDisplayLabel("Nome");
    EXPECT_EQ(q_->Fields(1).DisplayLabel(), "Nome");
}

TEST_P(Engine, NavigationAndLocate) {
    q_->SQL().SetText(sql("select ID, NAME from {T} order by ID"));
    q_->Open();
    EXPECT_EQ(q_->RecordCount(), 3);
    int n = 0;
    for (q_->First(); !q_->Eof(); q_->Next()) ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(q_->RecNo(), 3);
    EXPECT_TRUE(q_->Locate("NAME", rtl::Variant("VACA"), loCaseInsensitive));
    EXPECT_EQ(q_->FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(q_->Locate("NAME", rtl::Variant("VACA")));
    EXPECT_TRUE(q_->Locate("name", rtl::Variant("Bez"), loPartialKey));
    EXPECT_EQ(q_->RecNo(), 3);
    EXPECT_TRUE(q_->Locate("ID", rtl::Variant(1)));
    EXPECT_EQ(q_->RecNo(), 1);
    q_->Close();
    q_->SQL().SetText(sql("select ID from {T} where ID > 10"));
    q_->Open();
    EXPECT_TRUE(q_->Eof());
    EXPECT_TRUE(q_->IsEmpty());
    EXPECT_TRUE(q_->Fields(0).IsNull());
}

TEST_P(Engine, ErrorsCarryTheDriverText) {
    q_->SQL().SetText("selec nothing");
    EXPECT_THROW(q_->Open(), EDatabaseError);
    EXPECT_FALSE(q_->Active());
    q_->SQL().SetText(sql("select NOPE from {T}"));
    try {
        q_->Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(rtl::UpperCase(e.Message).find("NOPE"), std::string::npos) << e.Message;
    }
    q_->SQL().SetText(sql("select ID from {T} where ID = :x"));
    EXPECT_THROW(q_->Open(), EDatabaseError) << "no value for the parameter";
    q_->SetDatabaseName("no_such_db");
    EXPECT_THROW(q_->Open(), EDatabaseError);
}

TEST_P(Engine, DatabaseNamesIgnoreCaseAndAreUnique) {
    EXPECT_EQ(Session().FindDatabase("ENGINE_DB"), db_.get());
    EXPECT_EQ(Session().FindDatabase("engine_db"), db_.get());
    TDatabase other;
    EXPECT_THROW(other.SetDatabaseName("eNgInE_dB"), EDatabaseError);
    EXPECT_THROW(db_->SetDatabaseName("renamed"), EDatabaseError) << "open database";
}

TEST_P(Engine, AttachRunsNoAfterConnectAndDetachKeepsTheConnection) {
    int connects = 0;
    TDatabase mod;
    mod.SetDatabaseName("module_db");
    mod.SetDriverName(GetParam().driver);
    mod.Params().Assign(db_->Params());
    mod.AfterConnect = [&](TDatabase&) { ++connects; };
    TQuery q;
    q.SetDatabaseName("Module_DB");

    TDBHandle host = db_->Handle();
    ASSERT_NE(host, 0u);
    mod.SetHandle(host);
    EXPECT_TRUE(mod.Connected());
    EXPECT_TRUE(mod.Attached());
    q.SQL().SetText(sql("select count(*) from {T}"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    EXPECT_EQ(connects, 0);
    mod.SetHandle(0);
    EXPECT_FALSE(q.Active()) << "detaching closes the datasets";
    EXPECT_FALSE(mod.Connected());
    EXPECT_TRUE(db_->Connected());
    EXPECT_EQ(ConnectionFromHandle(host), db_->CurrentConnection()) << "the connection stays open";

    q.Open(); // a connection of its own, with AfterConnect
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(mod.Attached());
    EXPECT_NE(mod.Handle(), host);
    EXPECT_THROW(mod.SetHandle(host), EDatabaseError) << "connected on its own";
    mod.Close();
    EXPECT_THROW(mod.SetHandle(0xFFFFFFF0u), EDatabaseError);
    TSession foreign("Other");
    TDBHandle fh = foreign.AddConnection(db_->CurrentConnection());
    EXPECT_THROW(mod.SetHandle(fh), EDatabaseError) << "a handle of another session";
}

TEST_P(Engine, HostConnectionByHandle) {
    TDBHandle h = OpenConnection(db_->Params(), GetParam().driver);
    ASSERT_NE(h, 0u);
    TDatabase mod;
    mod.SetDatabaseName("module_db2");
    mod.SetHandle(h);
    EXPECT_EQ(mod.Execute(sql("update {T} set PRICE = PRICE + 1 where ID < 3")), 2);
    mod.Close();
    EXPECT_NE(ConnectionFromHandle(h), nullptr) << "closing an attached database leaves the host's connection";
    CloseConnection(h);
    EXPECT_EQ(ConnectionFromHandle(h), nullptr);
}

TEST_P(Engine, TransactionsRollBackAndCommit) {
    auto count = [&] {
        q_->Close();
        q_->SQL().SetText(sql("select count(*) from {T}"));
        q_->Open();
        return q_->Fields(0).AsInteger();
    };
    db_->StartTransaction();
    EXPECT_TRUE(db_->InTransaction());
    EXPECT_THROW(db_->StartTransaction(), EDatabaseError);
    db_->Execute(sql("delete from {T}"));
    EXPECT_EQ(count(), 0);
    db_->Rollback();
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(count(), 3);
    db_->StartTransaction();
    db_->Execute(sql("delete from {T} where ID = 1"));
    db_->Commit();
    EXPECT_EQ(count(), 2);
    db_->Execute(sql("delete from {T} where ID = 2")); // back in autocommit
    db_->Rollback();
    EXPECT_EQ(count(), 1);
}

// Accented and other texts go in as parameters and come back as the same UTF-8, also one longer
// than a piece the driver hands over at a time.
TEST_P(Engine, TextsGoAndComeBackAsUtf8) {
    std::string longText;
    while (longText.size() < 20000) longText += "Ração Çé “€” 𝄞 ";
    const std::string names[] = {"JOSÉ DA CONCEIÇÃO “€” ½ 中文 𝄞", longText};
    TQuery ins;
    ins.SetDatabaseName("engine_db");
    ins.SQL().SetText(sql("insert into {T} (ID, NAME) values (:id, :name)"));
    for (int i = 0; i < 2; ++i) {
        ins.ParamByName("id").SetAsInteger(10 + i);
        ins.ParamByName("name").SetAsString(names[i]);
        ins.ExecSQL();
    }
    q_->SQL().SetText(sql("select ID, NAME from {T} where NAME = :name"));
    for (int i = 0; i < 2; ++i) {
        q_->Close();
        q_->ParamByName("name").SetAsString(names[i]);
        q_->Open();
        ASSERT_FALSE(q_->Eof()) << i;
        EXPECT_EQ(q_->FieldByName("ID").AsInteger(), 10 + i);
        EXPECT_EQ(q_->FieldByName("NAME").AsString(), names[i]) << i;
    }
}

// A name stored by a client in a single-byte code page (the byte C9 for "É") comes out of the ODBC
// driver as UTF-8, never as the raw byte.
TEST_P(Engine, OdbcTextsStoredInASingleByteCodePageReadAsUtf8) {
    if (std::string(GetParam().driver) != "ODBC") GTEST_SKIP() << "the ODBC driver's conversion";
    db_->Execute(sql("insert into {T} (ID, NAME) values (20, cast(x'4A4F53C9' as text))"));
    q_->SQL().SetText(sql("select NAME from {T} where ID = 20"));
    q_->Open();
    const std::string name = q_->FieldByName("NAME").AsString();
    EXPECT_TRUE(rtl::IsValidUtf8(name)) << name;
    EXPECT_EQ(name, "JOSÉ");
}

INSTANTIATE_TEST_SUITE_P(Drivers, Engine,
                         ::testing::Values(Backend{"Sqlite", "SQLITE", "E.ITEMS"}, Backend{"Odbc", "ODBC", "ITEMS"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OdbcConnectString, AttributesAreBracedWhenNeeded) {
    EXPECT_EQ(odbc::AppendAttribute("DSN=X", "UID", "scott"), "DSN=X;UID=scott");
    EXPECT_EQ(odbc::AppendAttribute("DSN=X;", "PWD", "a;b}c"), "DSN=X;PWD={a;b}}c}");
}

} // namespace

namespace {

TEST(EngineConfigFile, AliasesFromAnIniFile) {
    auto path = std::filesystem::temp_directory_path() / ("zdb_config_" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(path);
        out << "; stand-in and a real server\n[Zepra_Prod]\nDRIVER=odbc\nCONNECT=DSN=ORCL;Timeout=5\n\n"
               "[ZEPRA_LOCAL]\nDRIVER=SQLITE\nPATH=/var/lib/zepra\nSYSDATE OFFSET=-3600.5\n";
    }
    EngineConfig::Instance().LoadFile(path.string());
    std::filesystem::remove(path);
    auto prod = EngineConfig::Instance().Find("zepra_prod");
    ASSERT_TRUE(prod.has_value());
    EXPECT_EQ(prod->driver, "ODBC");
    EXPECT_EQ(prod->connect, "DSN=ORCL;Timeout=5");
    auto local = EngineConfig::Instance().Find("Zepra_Local");
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->path, "/var/lib/zepra");
    EXPECT_DOUBLE_EQ(local->sysdateOffset, -3600.5);
    EXPECT_FALSE(EngineConfig::Instance().Find("unknown").has_value());
    EXPECT_THROW(EngineConfig::Instance().LoadFile("/nonexistent/zdb.ini"), rtl::Exception);

    // an unknown alias fails the connection the way the Oracle client does
    TDatabase d;
    d.SetDatabaseName("cfg_db");
    d.SetDriverName("ORACLE");
    d.Params().SetText("SERVER NAME=NOWHERE\nUSER NAME=x");
    try {
        d.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.find("ORA-12154"), std::string::npos);
    }
}

} // namespace

namespace {

// A database named alias + "_DB" opened as tester through a SQLite alias over path (a folder or
// "memory:<name>").
std::unique_ptr<TDatabase> OpenSqlite(const std::string& alias, const std::string& path) {
    AliasInfo a;
    a.name = alias;
    a.driver = "SQLITE";
    a.path = path;
    EngineConfig::Instance().SetAlias(a);
    auto d = std::make_unique<TDatabase>();
    d->SetDatabaseName(alias + "_DB");
    d->SetDriverName("SQLITE");
    d->SetLoginPrompt(false);
    d->Params().SetText("SERVER NAME=" + alias + "\nUSER NAME=tester\nPASSWORD=x");
    d->Open();
    return d;
}

// The database error run raises, or "(no error)".
std::string MessageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const EDatabaseError& e) {
        return e.Message;
    }
    return "(no error)";
}

} // namespace

// The stand-in's folder: one schema per .db file, named by the file. A file name that is no plain
// schema name is refused before anything is attached, so no part of it can run as SQL.
TEST(SqliteFolder, FileNamesThatAreNoPlainSchemaNamesAreRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zdb_folder_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto open = [&](const std::string& alias) { return OpenSqlite(alias, dir.string()); };
    {
        auto d = open("FOLDER_OK");
        d->Execute("CREATE TABLE main.T (A INTEGER)"); // memory; the folder is still empty
    }
    std::ofstream(dir / "Ven_2.db").close();
    {
        auto d = open("FOLDER_OK2");
        d->Execute("CREATE TABLE VEN_2.T (A INTEGER)");
        TQuery q;
        q.SetDatabaseName("FOLDER_OK2_DB");
        q.SQL().SetText("select count(*) from ven_2.t");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    }
    for (const std::string bad : {"VEN_2\"; CREATE TABLE VEN_2.PWNED (A); --.db", "2ND.db", "A B.db", "ÄB.db"}) {
        SCOPED_TRACE(bad);
        std::ofstream(dir / bad).close();
        try {
            open("FOLDER_BAD");
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message.find(bad), std::string::npos) << e.Message;
        }
        fs::remove(dir / bad);
    }
    auto d = open("FOLDER_OK3");
    TQuery q;
    q.SetDatabaseName("FOLDER_OK3_DB");
    q.SQL().SetText("select count(*) from VEN_2.sqlite_master where name = 'PWNED'");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    q.Close();
    d.reset();
    fs::remove_all(dir);
}

// The stand-in's errors the user can set right come in the user's language, saying what to do: a
// search text too long for LIKE, and database files or a folder that cannot be read or written.
TEST(SqliteDriver, ErrorsTheUserCanSetRightSayWhatToDo) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zdb_errors_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto open = [&](const std::string& alias) { return OpenSqlite(alias, dir.string()); };
    std::ofstream(dir / "VEN.db").close();
    auto d = open("ERRORS_OK");
    d->Execute("CREATE TABLE VEN.ENTIDADE (NOME VARCHAR2(60))");
    d->Execute("INSERT INTO VEN.ENTIDADE VALUES ('SILVA')");

    // A search text beyond what LIKE takes.
    TQuery q;
    q.SetDatabaseName("ERRORS_OK_DB");
    q.SQL().SetText("select NOME from VEN.ENTIDADE where NOME like :ValorPesquisa");
    q.ParamByName("ValorPesquisa").SetAsString("%" + std::string(60000, 'a') + "%");
    EXPECT_EQ(MessageOf([&] { q.Open(); }),
              "O texto de pesquisa é longo demais: a pesquisa aceita até 50.000 bytes. Informe um texto de pesquisa "
              "mais curto.");
    q.Close();
    q.ParamByName("ValorPesquisa").SetAsString("%SIL%");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "SILVA");
    q.Close();

    d.reset();

    // Files and a folder the system user may not read or write. Permissions bind every user but the
    // superuser: run as root, the cases run in a child process that has become an ordinary user.
    const std::string advice =
        "O banco de dados lê e grava os arquivos .db dessa pasta e, ao gravar, cria nela um arquivo de diário: "
        "verifique se a pasta existe e se o usuário do sistema pode ler e gravar nela e nos seus arquivos.";
    const uid_t nobody = 65534;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown((dir / "VEN.db").c_str(), nobody, nobody), 0);
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
        std::string shown;
        fs::permissions(dir / "VEN.db", fs::perms::none);
        shown += MessageOf([&] { open("ERRORS_FILE"); }) + "\n";
        fs::permissions(dir / "VEN.db", fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(dir, fs::perms::owner_write | fs::perms::owner_exec);
        shown += MessageOf([&] { open("ERRORS_LIST"); }) + "\n";
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        shown += MessageOf([&] { open("ERRORS_RO")->Execute("INSERT INTO VEN.ENTIDADE VALUES ('SOUZA')"); }) + "\n";
        fs::permissions(dir, fs::perms::owner_all);
        const bool written = write(out[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size());
        _exit(written ? 0 : 3);
    }
    close(out[1]);
    std::string shown;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = shown.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(shown.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 3u) << shown;
    EXPECT_EQ(lines[0], "Não foi possível abrir o arquivo do banco de dados \"" + (dir / "VEN.db").string() +
                            "\": o usuário do sistema não tem permissão de acesso. " + advice);
    EXPECT_EQ(lines[1], "Não foi possível ler a pasta do banco de dados \"" + dir.string() +
                            "\": o usuário do sistema não tem permissão de acesso. " + advice);
    EXPECT_EQ(lines[2], "Não foi possível abrir ou gravar os arquivos do banco de dados da pasta \"" + dir.string() +
                            "\": os arquivos ou a pasta só podem ser lidos. " + advice);
    fs::remove_all(dir);
}

// A database folder on a disk mounted read-only (a small tmpfs, root only): opening a file that needs
// its journal beside it and writing a plain one both say that the disk or folder is read-only, not
// that a file is missing or may only be read.
TEST(SqliteDriver, DatabaseOnAReadOnlyDiskIsToldAsSuch) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zdb_ro_" + std::to_string(getpid()));
    fulldisk::ReadOnlyDisk disk(dir);
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    for (const char* folder : {"wal", "plain"}) {
        fs::create_directories(dir / folder);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / folder / "VEN.db").c_str(), &db), SQLITE_OK);
        if (std::string(folder) == "wal")
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE ENTIDADE (NOME TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_TRUE(disk.Protect()) << disk.Why();
    const std::string readOnly = "o disco ou a pasta está montado somente para leitura. ";
    EXPECT_EQ(MessageOf([&] { OpenSqlite("RO_WAL", (dir / "wal").string()); })
                  .rfind("Não foi possível abrir o arquivo do banco de dados \"" +
                             (dir / "wal" / "VEN.db").string() + "\": " + readOnly,
                         0),
              0u);
    EXPECT_EQ(MessageOf([&] {
                  OpenSqlite("RO_PLAIN", (dir / "plain").string())
                      ->Execute("INSERT INTO VEN.ENTIDADE VALUES ('SOUZA')");
              })
                  .rfind("Não foi possível abrir ou gravar os arquivos do banco de dados da pasta \"" +
                             (dir / "plain").string() + "\": " + readOnly,
                         0),
              0u);
}

TEST(SqliteDriver, TextAfterTheStatementIsRefused) {
    sqlite::AddMemorySchemas("tail", {"T"});
    auto d = OpenSqlite("TAIL_SQLITE", "memory:tail");
    // DDL goes through as written; a second statement behind it is refused, not dropped or run.
    EXPECT_THROW(d->Execute("CREATE TABLE T.A (X INTEGER); CREATE TABLE T.B (X INTEGER)"), EDatabaseError);
    TQuery q;
    q.SetDatabaseName("TAIL_SQLITE_DB");
    q.SQL().SetText("select count(*) from T.sqlite_master");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

namespace {

// A folder of schema files written by another program (plain SQLite, no dialect), one statement
// text per file, opened afterwards by the stand-in's driver.
std::filesystem::path ForeignFolder(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zdb_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [file, sqlText] : files) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((dir / file).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sqlText.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    return dir;
}

} // namespace

// Dates other programs store in SQLite read as the second they denote, as a DATE keeps it: fractions
// of a second dropped (never carried into the next day), 'T' between date and time, zones told in
// UTC. A value of a DATE or numeric column that is none is an error naming the column.
TEST(SqliteDriver, StoredValuesReadAsWhatTheyDenoteOrFailNamingTheColumn) {
    const struct {
        const char* stored;
        const char* read; // "" for NULL
    } dates[] = {
        {"'2024-01-31 23:59:59.999'", "2024-01-31 23:59:59"},
        {"'2024-01-15 10:30:00.123456789'", "2024-01-15 10:30:00"},
        {"'2024-01-15T10:30:00'", "2024-01-15 10:30:00"},
        {"'2024-01-15T10:30'", "2024-01-15 10:30:00"},
        {"'2024-01-15T10:30:00.5Z'", "2024-01-15 10:30:00"},
        {"'2024-01-15 22:30:00-03:00'", "2024-01-16 01:30:00"},
        {"'2024-01-01T00:30:00.250+01:00'", "2023-12-31 23:30:00"},
        {"'2024-02-29'", "2024-02-29 00:00:00"},
        {"''", ""},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.stored);
        const auto dir = ForeignFolder("dates", {{"D.db", std::string("CREATE TABLE ORDEM (DATA_ABATE DATE);"
                                                                      "INSERT INTO ORDEM VALUES (") +
                                                              c.stored + ")"}});
        auto d = OpenSqlite("DATES", dir.string());
        TQuery q;
        q.SetDatabaseName("DATES_DB");
        q.SQL().SetText("select o.data_abate from d.ordem o");
        q.Open();
        EXPECT_EQ(q.Fields(0).DataType(), TFieldType::ftDateTime);
        EXPECT_EQ(q.Fields(0).IsNull() ? "" : sqlite::DateTimeToText(q.Fields(0).AsDateTime()), c.read);
        q.Close();
        std::filesystem::remove_all(dir);
    }

    const std::string asDate = " como data: a coluna guarda datas como texto AAAA-MM-DD HH:MM:SS.";
    const struct {
        const char *column, *stored;
        std::string told;
    } unreadable[] = {
        {"DATA_ABATE", "'31/01/2024'", "\"31/01/2024\" da coluna DATA_ABATE" + asDate},
        {"DATA_ABATE", "'2024-02-30 10:00:00'", "\"2024-02-30 10:00:00\" da coluna DATA_ABATE" + asDate},
        {"DATA_ABATE", "'2024-01-15 24:00:00'", "\"2024-01-15 24:00:00\" da coluna DATA_ABATE" + asDate},
        {"DATA_ABATE", "'2024-01-15 10:30:00.'", "\"2024-01-15 10:30:00.\" da coluna DATA_ABATE" + asDate},
        {"DATA_ABATE", "'2024-01-15 10:30:00 BRT'",
         "\"2024-01-15 10:30:00 BRT\" da coluna DATA_ABATE" + asDate},
        {"DATA_ABATE", "x'00ff'", "dados binários da coluna DATA_ABATE" + asDate},
        {"DATA_ABATE", "'abate do lote 12 da fazenda Boa Vista, em janeiro'",
         "\"abate do lote 12 da fazenda Boa Vista, e...\" da coluna DATA_ABATE" + asDate},
        {"VALOR", "'12,50'", "\"12,50\" da coluna VALOR como número."},
        {"VALOR", "'doze'", "\"doze\" da coluna VALOR como número."},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.stored);
        const auto dir = ForeignFolder(
            "unreadable", {{"D.db", std::string("CREATE TABLE ORDEM (DATA_ABATE DATE, VALOR NUMBER);"
                                                "INSERT INTO ORDEM (") +
                                        c.column + ") VALUES (" + c.stored + ")"}});
        auto d = OpenSqlite("UNREADABLE", dir.string());
        TQuery q;
        q.SetDatabaseName("UNREADABLE_DB");
        q.SQL().SetText("select data_abate, valor from d.ordem");
        EXPECT_EQ(MessageOf([&] { q.Open(); }), std::string("Não foi possível ler o valor ") + c.told);
        q.Close();
        std::filesystem::remove_all(dir);
    }

    // An empty text in a numeric column is no value (Oracle keeps no empty texts).
    const auto dir =
        ForeignFolder("numbers", {{"D.db", "CREATE TABLE ORDEM (VALOR NUMBER); INSERT INTO ORDEM "
                                           "VALUES ('')"}});
    auto d = OpenSqlite("NUMBERS", dir.string());
    TQuery q;
    q.SetDatabaseName("NUMBERS_DB");
    q.SQL().SetText("select valor from d.ordem");
    q.Open();
    EXPECT_TRUE(q.Fields(0).IsNull());
    q.Close();
    std::filesystem::remove_all(dir);
}

// SQLite's texts for a file that is locked, damaged, no database or on a full disk, and for a table
// that does not exist, come in the user's language naming the file (the one of the statement's
// schemas that fails alike when several are named) or the table.
TEST(SqliteDriver, LockedDamagedForeignAndMissingAreToldNamingTheFileOrTable) {
    namespace fs = std::filesystem;
    const std::string table =
        "CREATE TABLE T (X TEXT); WITH RECURSIVE N(V) AS (SELECT 1 UNION ALL SELECT V + 1 "
        "FROM N WHERE V < 200) INSERT INTO T SELECT printf('%0500d', V) FROM N";
    const auto dir = ForeignFolder("named", {{"A.db", table}, {"B.db", table}});
    const std::string a = (dir / "A.db").string(), b = (dir / "B.db").string();
    auto d = OpenSqlite("NAMED", dir.string());
    TQuery q;
    q.SetDatabaseName("NAMED_DB");
    auto told = [&](const std::string& sqlText) {
        q.Close();
        q.SQL().SetText(sqlText);
        return MessageOf([&] {
            q.Open();
            while (!q.Eof())
                q.Next();
        });
    };

    EXPECT_EQ(told("select * from a.nada"), "A tabela ou visão A.NADA não existe no banco de dados.");
    EXPECT_EQ(told("select * from c.t"), "A tabela ou visão C.T não existe no banco de dados: a pasta \"" +
                                             dir.string() + "\" não tem o arquivo C.db do esquema C.");

    // Another program holds B.db locked (an exclusive transaction of its own).
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(b.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM T WHERE 0",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(
            told("select count(*) from a.t, b.t"),
            "O arquivo do banco de dados \"" + b +
                "\" está bloqueado por outro programa que o está usando: feche esse programa, ou aguarde que "
                "ele termine, e tente de novo.");
        sqlite3_close(other);
    }

    // B.db's table pages overwritten.
    q.Close();
    d.reset();
    {
        std::fstream f(b, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 2);
        const std::string junk(4096 * 4, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    d = OpenSqlite("NAMED", dir.string());
    const std::string damaged =
        "O arquivo do banco de dados \"" + b + "\" está danificado: restaure-o de uma cópia de segurança.";
    EXPECT_EQ(told("select max(x) from b.t"), damaged);
    EXPECT_EQ(told("select count(*) from a.t join b.t on a.t.x = b.t.x"), damaged);

    // B.db overwritten by a file of another kind: refused when the folder is opened.
    q.Close();
    d.reset();
    std::ofstream(b, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
    EXPECT_EQ(
        MessageOf([&] { OpenSqlite("NAMED", dir.string()); }),
        "O arquivo \"" + b +
            "\" não é um arquivo de banco de dados: restaure-o de uma cópia de segurança, ou tire-o da pasta "
            "do banco de dados se ele não é dela.");
    fs::remove_all(dir);

    // A disk that has no room left (a small tmpfs, root only).
    fulldisk::FullDisk disk(fs::temp_directory_path() / ("zdb_full_" + std::to_string(getpid())));
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    for (const char* file : {"A.db", "B.db"}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((disk.Path() / file).c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE T (X TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    auto full = OpenSqlite("FULL", disk.Path().string());
    ASSERT_TRUE(disk.Fill());
    TParams big;
    big.CreateParam(TFieldType::ftString, "x", TParamType::ptInput).SetAsString(std::string(4 << 20, 'x'));
    EXPECT_EQ(MessageOf([&] { full->Execute("INSERT INTO B.T VALUES (:x)", &big); }),
              "Não há espaço no disco para gravar o arquivo do banco de dados \"" +
                  (disk.Path() / "B.db").string() + "\": libere espaço e tente de novo.");
}

// Telling which of several files is locked reads them without waiting: the connection waits for a lock
// as long as it did before, whatever it was set to.
TEST(SqliteDriver, TellingALockedFileLeavesTheConnectionsWaitAsItWas) {
    const std::string table = "CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('x')";
    const auto dir = ForeignFolder("wait", {{"A.db", table}, {"B.db", table}});
    const int waits[] = {0, 30, 120};
    sqlite3* dbs[std::size(waits)] = {};
    for (sqlite3*& db : dbs) {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        for (const char* schema : {"A", "B"}) {
            const std::string attach = "ATTACH '" + (dir / (std::string(schema) + ".db")).string() + "' AS " + schema;
            ASSERT_EQ(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
    }
    // Another program holds B.db locked.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "B.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM T WHERE 0", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    for (size_t i = 0; i < std::size(waits); ++i) {
        SCOPED_TRACE(waits[i]);
        sqlite3* db = dbs[i];
        sqlite3_busy_timeout(db, waits[i]);
        const char* sqlText = "SELECT count(*) FROM a.t, b.t";
        ASSERT_NE(sqlite3_exec(db, sqlText, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_NE(sqlite::ErrorText(db, dir.string(), sqlText).find((dir / "B.db").string()), std::string::npos);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), waits[i]);
        sqlite3_finalize(st);
    }
    for (sqlite3* db : dbs)
        sqlite3_close(db);
    sqlite3_close(other);
    std::filesystem::remove_all(dir);
}

namespace {

// This test program's own file, to run one of its cases again in a process of its own.
std::string ThisProgram() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

} // namespace

// A sort too large for memory spills to the temporary folder (TMPDIR). When that folder's disk takes no
// more, the message names that folder and the cause, not the database's folder, which has room. The
// case runs the query in a process of its own started with TMPDIR set
// (ZDB_SPILL_FOLDER naming the database's folder), on a small full disk (root only) and under a limit on
// the size of a file.
TEST(SqliteDriver, AFullTemporaryFolderIsToldByThatFolder) {
    if (const char* folder = std::getenv("ZDB_SPILL_FOLDER")) {
        auto d = OpenSqlite("SPILL", folder);
        TQuery q;
        q.SetDatabaseName("SPILL_DB");
        q.SQL().SetText("select x from v.t order by x desc");
        std::printf("told: %s\n", MessageOf([&] {
                                  q.Open();
                                  while (!q.Eof())
                                      q.Next();
                              }).c_str());
        return;
    }
    namespace fs = std::filesystem;
    const auto dir = ForeignFolder(
        "spill", {{"V.db", "CREATE TABLE T (X TEXT); WITH RECURSIVE N(V) AS (SELECT 1 UNION ALL SELECT V + 1 FROM N "
                           "WHERE V < 40000) INSERT INTO T SELECT printf('%0200d', V) FROM N"}});
    const std::string advice =
        ". O banco de dados grava nessa pasta (a da variável de ambiente TMPDIR) o que não cabe na memória ao "
        "ordenar ou agrupar muitas linhas: verifique o disco dela, ou indique em TMPDIR outra pasta, e tente de novo.";
    auto told = [&](const std::string& limit, const fs::path& tmp) {
        // SIGXFSZ as the shell leaves it: a write beyond the limit fails, and ends nothing.
        return zp_test::Shell(limit + "exec env -u SQLITE_TMPDIR TMPDIR='" + tmp.string() +
                              "' ZDB_SPILL_FOLDER='" + dir.string() + "' '" + ThisProgram() +
                              "' --gtest_filter=SqliteDriver.AFullTemporaryFolderIsToldByThatFolder");
    };
    auto shown = [](const std::string& out) {
        const auto from = out.find("\ntold: "), to = out.find('\n', from + 1);
        return from == std::string::npos || to == std::string::npos ? out : out.substr(from + 7, to - from - 7);
    };

    // Beyond the size a file may have (1 MiB at most, in the shell's units).
    const fs::path limited = fs::temp_directory_path() / ("zdb_spill_limit_" + std::to_string(getpid()));
    fs::create_directories(limited);
    EXPECT_EQ(shown(told("ulimit -f 1024; ", limited)),
              "Não foi possível ler ou gravar um arquivo temporário do banco de dados na pasta \"" + limited.string() +
                  "\": o arquivo ficou maior do que o disco ou o sistema permitem para um arquivo" + advice);
    fs::remove_all(limited);

    fulldisk::FullDisk disk(fs::temp_directory_path() / ("zdb_spill_full_" + std::to_string(getpid())));
    if (!disk.Valid()) {
        fs::remove_all(dir);
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    }
    ASSERT_TRUE(disk.Fill());
    EXPECT_EQ(shown(told("", disk.Path())), "Não foi possível gravar um arquivo temporário do banco de dados na pasta \"" +
                                                disk.Path().string() + "\": o disco está cheio" + advice);
    // A disk where no file can be made (SQLite then tries to open it for reading: the system's error is
    // that of the second attempt, and no cause is told).
    fulldisk::SmallDisk noFiles(fs::temp_directory_path() / ("zdb_spill_inodes_" + std::to_string(getpid())),
                                "nr_inodes=1");
    ASSERT_TRUE(noFiles.Valid()) << noFiles.Why();
    EXPECT_EQ(shown(told("", noFiles.Path())),
              "Não foi possível criar um arquivo temporário do banco de dados na pasta \"" + noFiles.Path().string() +
                  "\"" + advice);
    fs::remove_all(dir);
}

// A report's spilled pages and the database's sort land in one temporary folder, whatever TMPDIR and
// SQLITE_TMPDIR say: TMPDIR's when it is set, else /tmp; a TMPDIR that is not there is told, by both, as
// that folder. Each setting runs in a process of its own (ZDB_TEMP_PROBE naming the database's folder),
// which tells where the files it opened without a name lie: the sort's, mid-query, then the pages'. A
// file without a name the process was started with (one its runner left open) is no part of it: the
// cases run with one such held here, which each probe inherits.
TEST(SqliteDriver, SpilledPagesAndTheDatabasesSortShareOneTemporaryFolder) {
    if (const char* folder = std::getenv("ZDB_TEMP_PROBE")) {
        const zp_test::TDescriptorSnapshot inherited;
        // The folders of the files this process opened without a name, gathered while `run` runs.
        const auto unnamed = [&](const std::function<void()>& run) {
            std::set<std::string> folders;
            const auto look = [&] {
                for (auto& [fd, file] : inherited.New()) {
                    std::string to = file.name;
                    const std::string deleted = " (deleted)";
                    if (to.size() <= deleted.size() ||
                        to.compare(to.size() - deleted.size(), deleted.size(), deleted) != 0)
                        continue;
                    to.resize(to.size() - deleted.size());
                    folders.insert(to.substr(0, std::max<size_t>(to.rfind('/'), 1)));
                }
            };
            std::atomic<bool> done{false};
            std::thread looker([&] {
                while (!done)
                    look();
            });
            // One look after the run, once the looker has stopped: both write into `folders`.
            try {
                run();
            } catch (...) {
                done = true;
                looker.join();
                throw;
            }
            done = true;
            looker.join();
            look();
            std::string all;
            for (const std::string& f : folders)
                all += (all.empty() ? "" : " ") + f;
            return all;
        };
        std::string db, pages;
        try {
            auto d = OpenSqlite("PROBE", folder);
            db = unnamed([] {
                TQuery q;
                q.SetDatabaseName("PROBE_DB");
                q.SQL().SetText("select x from v.t order by x desc");
                q.Open();
            });
        } catch (const rtl::Exception& e) {
            db = "refused: " + e.Message;
        }
        try {
            rtl::TScratchFile f;
            pages = unnamed([&] { f.Append("page", 4); });
        } catch (const rtl::Exception& e) {
            pages = "refused: " + e.Message;
        }
        std::printf("db: %s\npages: %s\n", db.c_str(), pages.c_str());
        return;
    }
    namespace fs = std::filesystem;
    const auto dir = ForeignFolder(
        "probe", {{"V.db", "CREATE TABLE T (X TEXT); WITH RECURSIVE N(V) AS (SELECT 1 UNION ALL SELECT V + 1 FROM N "
                           "WHERE V < 40000) INSERT INTO T SELECT printf('%0200d', V) FROM N"}});
    const fs::path a = dir / "a", b = dir / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    const std::string missing = (dir / "missing").string();
    const struct {
        const char* name;
        std::string tmpdir, sqliteTmpdir; // empty: not set
        std::string db, pages;
    } cases[] = {
        {"TMPDIR", a.string(), "", a.string(), a.string()},
        {"TMPDIR and SQLITE_TMPDIR", a.string(), b.string(), a.string(), a.string()},
        {"SQLITE_TMPDIR alone", "", b.string(), "/tmp", "/tmp"},
        {"neither", "", "", "/tmp", "/tmp"},
        {"TMPDIR not there", missing, b.string(),
         "refused: Não foi possível criar um arquivo temporário do banco de dados na pasta \"" + missing +
             "\". O banco de dados grava nessa pasta (a da variável de ambiente TMPDIR) o que não cabe na memória ao "
             "ordenar ou agrupar muitas linhas: verifique o disco dela, ou indique em TMPDIR outra pasta, e tente de "
             "novo.",
         "refused: Não foi possível gravar um arquivo temporário na pasta \"" + missing +
             "\": o arquivo ou a pasta não existe."},
    };
    const zp_test::TInheritedDeletedFile held;
    ASSERT_TRUE(held.Valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string env = "env -u TMPDIR -u SQLITE_TMPDIR";
        if (!c.tmpdir.empty()) env += " TMPDIR='" + c.tmpdir + "'";
        if (!c.sqliteTmpdir.empty()) env += " SQLITE_TMPDIR='" + c.sqliteTmpdir + "'";
        const std::string out =
            zp_test::Shell("exec " + env + " ZDB_TEMP_PROBE='" + dir.string() + "' '" + ThisProgram() +
                           "' --gtest_filter=SqliteDriver.SpilledPagesAndTheDatabasesSortShareOneTemporaryFolder");
        EXPECT_NE(out.find("\ndb: " + c.db + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\npages: " + c.pages + "\n"), std::string::npos) << out;
    }
    fs::remove_all(dir);
}
