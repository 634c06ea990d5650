#include "frame/U_Datamodule_Library.h"

#include "frame/ModuleSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace frame {

TDataModule_Library* DataModule_Library = nullptr;

namespace {

std::optional<std::string> g_exeFolder;

void ConfigureDatabase(db::TDatabase& d) {
    const TModuleSettings& s = ModuleSettings();
    d.SetName("Database1");
    d.SetDatabaseName("Data_Base");
    d.SetDriverName("ORACLE");
    d.SetLoginPrompt(false);
    rtl::TStringList& p = d.Params();
    p.Clear();
    p.Add("SERVER NAME=" + s.ServerName);
    p.Add("NET PROTOCOL=TNS");
    p.Add("OPEN MODE=READ/WRITE");
    p.Add("SCHEMA CACHE SIZE=8");
    p.Add("LANGDRIVER=BLLT1PT0");
    p.Add("SQLQRYMODE=SERVER");
    p.Add("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
    p.Add("SCHEMA CACHE TIME=-1");
    p.Add("MAX ROWS=-1");
    p.Add("BATCH COUNT=200");
    p.Add("ENABLE SCHEMA CACHE=FALSE");
    p.Add("SCHEMA CACHE DIR=");
    p.Add("ENABLE BCD=FALSE");
    p.Add("ENABLE INTEGERS=FALSE");
    p.Add("LIST SYNONYMS=NONE");
    p.Add("ROWSET SIZE=20");
    p.Add("BLOBS TO CACHE=6144");
    p.Add("BLOB SIZE=8192");
    p.Add("USER NAME=" + s.UserName);
    p.Add("PASSWORD=" + s.Password);
    p.Add("DEFAULT COMPANY=1");
}

TcxStyleRepository StyleRepository() {
    TcxStyleRepository r;
    r.Name = "Main_StyleRepository";
    static const unsigned colors[] = {0xFFFFFF, 0xF0F0F0, 0xD8E4F8, 0xC0C0C0, 0x9DB9EB, 0x316AC5};
    for (int i = 1; i <= 23; ++i)
        r.Styles.push_back({"cxStyle" + std::to_string(i), i % 2 ? "Verdana" : "Tahoma", colors[i % 6]});
    r.StyleSheets.push_back({"Default", "Windows Standard", "grid table view"});
    r.StyleSheets.push_back({"Default2", "Windows Standard", "banded grid table view"});
    return r;
}

} // namespace

std::string SetRoleStatement(const std::string& rolePassword) {
    // The password is spliced as a quoted identifier: a double quote (or a control character) could
    // end the identifier and append text of its own, so such a password is refused.
    for (unsigned char c : rolePassword)
        if (c == '"' || c < 0x20)
            throw rtl::EInvalidArgument("A senha do papel ZEPRA_USER contém caracteres inválidos.");
    return "SET ROLE ZEPRA_USER IDENTIFIED BY \"" + rolePassword + "\"";
}

TDataModule_Library::TDataModule_Library() {
    siLangDispatcher_Main.SetLangNames({"Portuguese", "Spanish", "English"});
    siLangDispatcher_Main.SetActiveLanguage(1);
    ConfigureDatabase(Database1);
    Database1.AfterConnect = [this](db::TDatabase& sender) { Database1AfterConnect(sender); };
    Main_StyleRepository = StyleRepository();
    DataModuleCreate(nullptr);
}

TDataModule_Library::~TDataModule_Library() {
    Database1.AfterConnect = nullptr;
    Database1.Close();
}

std::string TDataModule_Library::ExecutableFolder() {
    if (g_exeFolder) return *g_exeFolder;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

void TDataModule_Library::SetExecutableFolderForTests(std::string folder) { g_exeFolder = std::move(folder); }

void TDataModule_Library::DataModuleCreate(QObject*) {
    const std::string path = (std::filesystem::path(ExecutableFolder()) / "traducaodevexpress.ini").string();
    // No file there: the controls keep their built-in texts. A file that is there and cannot be
    // read (a folder, a FIFO, no permission, too large) keeps them too, and says so: the module
    // goes on loading.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    try {
        cxLocalizer.LoadFromFile(path);
    } catch (const rtl::Exception& e) {
        localizerError_ = e.Message;
        std::fprintf(stderr, "%s\n", e.Message.c_str());
        return;
    }
    cxLocalizer.SetLanguageIndex(1);
    cxLocalizer.SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::TDatabase& Sender) {
    // Without the settings file and with no password in the environment, the role cannot be enabled:
    // the connection is refused with the reason the file could not be read.
    const TModuleSettings& settings = ModuleSettings();
    if (settings.RolePassword.empty() && !settings.LoadError.empty())
        throw rtl::EDatabaseError(settings.LoadError + " A senha do papel ZEPRA_USER não está configurada.");
    auto q = std::make_unique<db::TQuery>();
    q->SetDatabaseName("Data_Base");
    q->SQL().Add(SetRoleStatement(settings.RolePassword));
    q->ExecSQL();
    q->SQL().Clear();
    q->SQL().Add("BEGIN ZEPRA.SET_NLS_PARAMETERS; END;");
    q->ExecSQL();
    q->SQL().Clear();
    q->SQL().Add("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;");
    double company = rtl::StrToFloatDef(Sender.Params().Values("DEFAULT COMPANY"), 1);
    q->ParamByName("empresa").SetAsFloat(company);
    q->ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    auto q = std::make_unique<db::TQuery>();
    q->SetDatabaseName("Data_Base");
    q->SQL().Add("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;");
    q->ParamByName("empresa").SetAsFloat(codigo_empresa);
    q->ExecSQL();
}

} // namespace frame

RTL_UNIT(U_Datamodule_Library, nullptr, nullptr);
