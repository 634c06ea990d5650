// The module frame in process: main block, DBSync's hand-over, the data module's own-connection
// set-up, the helper routines and LibExit, against the in-memory ERP stand-in.
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "frame/ModuleSettings.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_Erro.h"
#include "frame/U_FuncoesGerais.h"
#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal5Report.h"
#include "host/HostSession.h"
#include "module/MainBlock.h"
#include "platform/rtl/SettingsFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/UnitLoader.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One in-memory stand-in with demo data for the whole binary; the connection keeps it alive.
std::shared_ptr<db::sqlite::SqliteConnection> g_keep;

// Each test loads the module, then opens a host connection on the alias the suite registered, so
// both sides see the same in-memory rows; TearDown runs LibExit before Unload and drops the host
// connection last.
class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // gtest runs this again for the OddFiles suite, which inherits it; the guard keeps a
        // single alias and a single set of demo rows for the whole binary.
        if (g_keep) return;
        erp::Install();
        auto alias = erp::RegisterAlias("ZEPRA", "memory:frame-test");
        g_keep = erp::Create(alias);
        erp::DemoOptions demo;
        demo.orders = 40;
        erp::GenerateDemo(*g_keep, demo);
    }
    void SetUp() override {
        // The same name given to RegisterAlias above, so the host opens the database the suite
        // filled.
        o.dbFolder = "memory:frame-test";
        module::Load();
        host = std::make_unique<host::HostConnection>(o);
    }
    void TearDown() override {
        module::LibExit();
        module::Unload();
        host.reset();
    }

    // Inserts one session row through the host's own database; the parameters are named "1", "2"
    // and "3" to match :1, :2 and :3, and `order` goes to n_value, which decides where DBSync puts
    // the row.
    void AddRow(const std::string& name, const std::string& value, double order) {
        db::TParams p;
        p.CreateParam(db::TFieldType::ftString, "1", db::TParamType::ptInput).SetAsString(name);
        p.CreateParam(db::TFieldType::ftString, "2", db::TParamType::ptInput).SetAsString(value);
        p.CreateParam(db::TFieldType::ftFloat, "3", db::TParamType::ptInput).SetAsFloat(order);
        host->Database().Execute("insert into zepra.zepra_session (name, c_value, n_value) values (:1, :2, :3)", &p);
    }
    db::TDatabase& Database1() { return frame::DataModule_Library->Database1; }
    // The language DBSync selects from the "*BDE*LANGUAGE" row.
    int Language() { return frame::DataModule_Library->siLangDispatcher_Main.ActiveLanguage(); }

    host::HostOptions o;
    std::unique_ptr<host::HostConnection> host;
};

// Checks the state left by Load alone, before any DBSync: Database1 exists but is neither
// connected nor attached to a session.
TEST_F(FrameTest, MainBlockCreatesTheLongLivedObjectsOwnedByTheApplication) {
    ASSERT_NE(forms::F_PesquisaGlobal, nullptr);
    ASSERT_NE(forms::F_PesquisaGlobal5Report, nullptr);
    ASSERT_NE(frame::F_Erro, nullptr);
    ASSERT_NE(frame::DataModule_Library, nullptr);
    EXPECT_TRUE(ui::Application().Owns(forms::F_PesquisaGlobal));
    EXPECT_TRUE(ui::Application().Owns(frame::F_Erro));
    EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(Database1().DatabaseName(), "Data_Base");
    EXPECT_FALSE(Database1().Connected());
    EXPECT_TRUE(ui::dxIsInitialized());
}

// Rows are taken by n_value, not by insertion: LANGUAGE (1), SERVER NAME (2), USER NAME (3), then
// "*BDE*X*BDE*Y" (4). Every "*BDE*" in that last name is removed, not just the leading one, so it
// becomes "XY". OTHER has no "*BDE*" and is skipped.
TEST_F(FrameTest, DBSyncTakesTheSessionRowsInOrderAndDeletesThem) {
    AddRow("*BDE*SERVER NAME", "ZEPRA", 2);
    AddRow("*BDE*LANGUAGE", "2", 1);
    AddRow("*BDE*USER NAME", "ZEPRA", 3);
    AddRow("*BDE*X*BDE*Y", "twice", 4);
    AddRow("OTHER", "kept", 5);
    module::DBSync(host->Handle());

    const rtl::TStringList& p = Database1().Params();
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(p[0], "LANGUAGE=2");
    EXPECT_EQ(p[1], "SERVER NAME=ZEPRA");
    EXPECT_EQ(p[2], "USER NAME=ZEPRA");
    EXPECT_EQ(p[3], "XY=twice");
    EXPECT_EQ(Language(), 2);
    EXPECT_TRUE(Database1().Attached());
    // The hand-over deletes the rows it took.
    EXPECT_EQ(host->PendingSessionRows(), 0);

    // Only "*BDE*" rows go; a second call without rows empties the list and selects language 1.
    module::DBSync(host->Handle());
    EXPECT_EQ(Database1().Params().Count(), 0);
    EXPECT_EQ(Language(), 1);
    // Reads through the host's session by the "ERP_HOST" database name, to show OTHER outlived
    // both DBSync calls.
    db::TQuery q;
    q.SetDatabaseName("ERP_HOST");
    q.SQL().Add("select c_value from zepra.zepra_session where name = 'OTHER'");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "kept");
    host->Database().Execute("delete from zepra.zepra_session");
}

// "3" and "2" are taken as given; "x", an empty value and no row at all each give language 1.
TEST_F(FrameTest, LanguageFallsBackToPortuguese) {
    struct Case {
        const char* value;
        int language;
    } cases[] = {{"3", 3}, {"2", 2}, {"x", 1}, {"", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        // The nullptr case adds nothing and relies on the previous DBSync having deleted its row.
        if (c.value) AddRow("*BDE*LANGUAGE", c.value, 1);
        module::DBSync(host->Handle());
        EXPECT_EQ(Language(), c.language) << (c.value ? c.value : "(no row)");
    }
}

TEST_F(FrameTest, AttachingRunsNoAfterConnectStatements) {
    // The host's session is company 1; DEFAULT COMPANY 3 must not be applied on an attach.
    AddRow("*BDE*DEFAULT COMPANY", "3", 1);
    module::DBSync(host->Handle());
    EXPECT_EQ(frame::EmpresaAtual().AsInteger(), 1);
}

// The role password is given to the database and to the module's settings alike, and the settings
// are reloaded so the module sees it.
TEST_F(FrameTest, OwnConnectionEnablesTheRoleAndSetsTheDefaultCompany) {
    erp::SetRolePasswordOverride("s3cret");
    setenv("ZP_ROLE_PASSWORD", "s3cret", 1);
    frame::ReloadModuleSettings();
    struct Case {
        const char* value;
        int company;
    } cases[] = {{"2", 2}, {"2,0", 2}, {"abc", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        // Closing and refilling the parameters makes EmpresaAtual open the module's own
        // connection, not attach to the host's session, as the Attached check confirms.
        Database1().Close();
        Database1().Params().Clear();
        Database1().Params().Add("SERVER NAME=ZEPRA");
        Database1().Params().Add("USER NAME=ZEPRA");
        if (c.value) Database1().Params().Add(std::string("DEFAULT COMPANY=") + c.value);
        EXPECT_EQ(frame::EmpresaAtual().AsInteger(), c.company) << (c.value ? c.value : "(absent)");
        EXPECT_FALSE(Database1().Attached());
    }
    // A wrong role password makes the connection fail.
    Database1().Close();
    setenv("ZP_ROLE_PASSWORD", "wrong", 1);
    frame::ReloadModuleSettings();
    // With a password the database does not expect, enabling the role fails, and EmpresaAtual
    // raises.
    EXPECT_THROW(frame::EmpresaAtual(), rtl::Exception);
    // Restores the settings and the database for the tests that follow in this binary.
    unsetenv("ZP_ROLE_PASSWORD");
    frame::ReloadModuleSettings();
    erp::SetRolePasswordOverride(std::nullopt);
}

// The password is wrapped in double quotes. A quote that would close them, or a line break, raises
// instead of producing a statement.
TEST(SetRoleStatement, QuotesThePasswordAndRefusesABreakOut) {
    EXPECT_EQ(frame::SetRoleStatement("abc"), "SET ROLE ZEPRA_USER IDENTIFIED BY \"abc\"");
    EXPECT_THROW(frame::SetRoleStatement("x\" , DBA"), rtl::EInvalidArgument);
    EXPECT_THROW(frame::SetRoleStatement("a\nb"), rtl::EInvalidArgument);
}

TEST_F(FrameTest, HelperRoutines) {
    module::DBSync(host->Handle());
    // Company 0 and any negative code mean all companies; an unknown code gives an empty name.
    EXPECT_EQ(frame::NomeEmpresa(0), "<Todas>");
    EXPECT_EQ(frame::NomeEmpresa(-3), "<Todas>");
    EXPECT_EQ(frame::NomeEmpresa(999), "");
    std::string name = frame::NomeEmpresa(1);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, rtl::UpperCase(name));

    EXPECT_EQ(frame::UsuarioBanco(), "ZEPRA");
    EXPECT_EQ(frame::EmpresaAtual().AsInteger(), 1);
    // Dates are counted in days, so 1.0 / 24 allows the server clock and the local clock to differ
    // by up to an hour.
    double diff = frame::DataServidor() - rtl::SystemNow();
    EXPECT_LT(std::abs(diff), 1.0 / 24);

    auto logo = frame::LogotipoEmpresa();
    ASSERT_NE(logo, nullptr);
    EXPECT_GT(logo->width(), 0);
    // The last demo company has no logo: none, and nothing raised.
    EXPECT_EQ(frame::LogotipoEmpresa(3), nullptr);
    EXPECT_EQ(frame::LogotipoEmpresa(999), nullptr);

    // Arguments are table, result column, key column, extra condition and key; the condition "1 =
    // 0" matches nothing and so gives null, like the unknown key 999.
    rtl::Variant v = frame::BuscaValor("zepra_fis.empresa", "razao_social", "codigo_empresa", "", 1.0);
    EXPECT_FALSE(v.IsNull());
    EXPECT_TRUE(frame::BuscaValor("zepra_fis.empresa", "razao_social", "codigo_empresa", "", 999.0).IsNull());
    EXPECT_TRUE(frame::BuscaValor("zepra_fis.empresa", "razao_social", "codigo_empresa", "1 = 0", 1.0).IsNull());
    // The key is bound, never spliced: a quote in it breaks nothing; the host's session reads a text
    // met with a number column by its number format, so it is refused as no number at all.
    try {
        frame::BuscaValor("zepra_fis.empresa", "razao_social", "codigo_empresa", "", "1' or '1'='1");
        ADD_FAILURE() << "a text that is no number was taken as a key";
    } catch (const rtl::Exception& e) {
        EXPECT_NE(e.Message.find("ORA-01722"), std::string::npos) << e.Message;
    }
    // The same key given as the text "1" finds the same row as the number 1.0.
    EXPECT_EQ(frame::BuscaValor("zepra_fis.empresa", "razao_social", "codigo_empresa", "", "1").AsString(),
              v.AsString());
}

// After DBSync has already taken the rows, this finds none and returns an empty text.
TEST_F(FrameTest, ParametrosSessaoBDEWithoutRowsStillDeletes) {
    module::DBSync(host->Handle());
    EXPECT_EQ(frame::ParametrosSessaoBDE(), "");
}

TEST_F(FrameTest, LibExitFreesInOrderAndUninstallsTheErrorHandler) {
    module::DBSync(host->Handle());
    EXPECT_TRUE(ui::Application().HasExceptionHandler());
    module::LibExit();
    EXPECT_EQ(forms::F_PesquisaGlobal, nullptr);
    EXPECT_EQ(frame::F_Erro, nullptr);
    EXPECT_EQ(frame::DataModule_Library, nullptr);
    EXPECT_FALSE(ui::Application().HasExceptionHandler());
    EXPECT_FALSE(ui::dxIsInitialized());
    // The report filter dialog stays with its owner until unload.
    EXPECT_NE(forms::F_PesquisaGlobal5Report, nullptr);
    module::Unload();
    EXPECT_EQ(forms::F_PesquisaGlobal5Report, nullptr);
    // Loads the module again so that TearDown's LibExit and Unload have something to act on.
    module::Load(); // for TearDown
}

// Settings and localizer files that are there and cannot be read: the module loads, takes the
// environment's settings and keeps the message that names the file.
class OddFiles : public FrameTest {
protected:
    // Unlike FrameTest, no module is loaded here; each test loads it once per odd path. The
    // executable folder is saved so TearDown can put it back.
    void SetUp() override {
        o.dbFolder = "memory:frame-test";
        host = std::make_unique<host::HostConnection>(o);
        exeFolder = frame::TDataModule_Library::ExecutableFolder();
        odd = std::filesystem::temp_directory_path() / ("zp-odd-" + std::to_string(::getpid()));
        std::filesystem::remove_all(odd);
        std::filesystem::create_directories(odd / "folder");
        // The link points to itself, so opening it fails with a loop.
        std::filesystem::create_symlink(odd / "loop", odd / "loop");
        ASSERT_EQ(::mkfifo((odd / "fifo").c_str(), 0600), 0);
        std::ofstream((odd / "big.ini").string()).close();
        // 10u << 20 is 10 MiB of zero bytes; the tests list it with the unreadable paths, so they
        // expect its size alone to make the read fail.
        std::filesystem::resize_file(odd / "big.ini", 10u << 20);
        std::ofstream((odd / "closed.ini").string()) << "USER NAME=from the file\n";
        ::chmod((odd / "closed.ini").c_str(), 0);
    }
    // Replaces FrameTest's TearDown: each test already runs LibExit and Unload itself.
    void TearDown() override {
        unsetenv("ZP_SETTINGS");
        unsetenv("ZP_DB_USER");
        frame::ReloadModuleSettings();
        frame::TDataModule_Library::SetExecutableFolderForTests(exeFolder);
        host.reset();
        std::filesystem::remove_all(odd);
    }
    // The paths that are there and cannot be read (mode 000 only where the test is not root).
    std::vector<std::string> Unreadable() const {
        std::vector<std::string> paths{(odd / "folder").string(), (odd / "loop").string(), (odd / "fifo").string(),
                                       "/dev/zero", (odd / "big.ini").string()};
        // Root ignores mode 000, so for root closed.ini would read fine and is left out.
        if (::geteuid() != 0) paths.push_back((odd / "closed.ini").string());
        return paths;
    }
    std::filesystem::path odd;
    std::string exeFolder;
};

TEST_F(OddFiles, UnreadableSettingsFileLeavesTheEnvironmentsSettings) {
    setenv("ZP_DB_USER", "ENVUSER", 1);
    unsetenv("ZP_ROLE_PASSWORD");
    for (const std::string& path : Unreadable()) {
        setenv("ZP_SETTINGS", path.c_str(), 1);
        frame::ReloadModuleSettings();
        // The load must neither raise nor record a module error; only the settings keep the
        // message, and it must begin by naming the path.
        ASSERT_NO_THROW(module::Load()) << path;
        ASSERT_NE(frame::DataModule_Library, nullptr) << path;
        EXPECT_EQ(module::LoadError(), "") << path;
        const std::string error = frame::ModuleSettings().LoadError;
        EXPECT_EQ(error.rfind("Não foi possível ler o arquivo \"" + path + "\": ", 0), 0u) << error;
        // USER NAME comes from ZP_DB_USER, since the file gave nothing.
        EXPECT_EQ(Database1().Params().Values("USER NAME"), "ENVUSER") << path;
        // The host's session needs no setting.
        module::DBSync(host->Handle());
        EXPECT_TRUE(Database1().Attached());
        // A connection of the module's own cannot enable the role without the file: it says why.
        Database1().Close();
        // Puts a fresh connection on its own parameters; without the file's role password, Open
        // must raise with the settings' message inside its own.
        Database1().Params().SetText("SERVER NAME=ZEPRA\nUSER NAME=ZEPRA");
        try {
            Database1().Open();
            ADD_FAILURE() << path << ": an own connection opened without its role password";
        } catch (const rtl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
        }
        EXPECT_FALSE(Database1().Connected());
        // Each path gets a fresh Load, so the objects are freed and the module unloaded before the
        // next one.
        module::LibExit();
        module::Unload();
    }
}

TEST_F(OddFiles, UnreadableLocalizerFileLeavesTheBuiltInTexts) {
    for (const std::string& path : Unreadable()) {
        const std::filesystem::path folder = odd / "exe";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The localizer file is looked up in the executable folder; here it is a link to one of
        // the odd paths.
        std::filesystem::create_symlink(path, folder / "traducaodevexpress.ini");
        frame::TDataModule_Library::SetExecutableFolderForTests(folder.string());
        ASSERT_NO_THROW(module::Load()) << path;
        ASSERT_NE(frame::DataModule_Library, nullptr) << path;
        const std::string error = frame::DataModule_Library->LocalizerError();
        EXPECT_NE(error.find("Não foi possível ler o arquivo \"" + (folder / "traducaodevexpress.ini").string() + "\""),
                  std::string::npos)
            << path << ": " << error;
        // The localizer stays off, and the built-in texts remain.
        EXPECT_FALSE(frame::DataModule_Library->cxLocalizer.Active()) << path;
        module::LibExit();
        module::Unload();
    }
}

// Every reader of the settings file at load (the module's settings and every contract's namespace
// root) shares one read of it.
TEST_F(OddFiles, LoadReadsTheSettingsFileOnce) {
    const std::string path = (odd / "large.ini").string();
    {
        std::ofstream f(path);
        // 15000 unused lines make the file large, and the USER NAME line at the end is the only
        // one the module uses.
        for (int i = 0; i < 15000; ++i) f << "ZP_UNUSED_SETTING_" << i << "=http://unused.invalid/" << i << "\n";
        f << "USER NAME=FILEUSER\n";
    }
    setenv("ZP_SETTINGS", path.c_str(), 1);
    // With ZP_DB_USER unset, a USER NAME of FILEUSER can only have come from the file, which shows
    // the single read counted was a real one.
    unsetenv("ZP_DB_USER");
    frame::ReloadModuleSettings();
    const size_t before = rtl::SettingsFileReads();
    module::Load();
    // The counter may already be above zero, so only the difference is checked.
    EXPECT_EQ(rtl::SettingsFileReads() - before, 1u);
    EXPECT_EQ(Database1().Params().Values("USER NAME"), "FILEUSER");
    module::LibExit();
    module::Unload();
}

} // namespace
