// The module's lifetime: load and unload sequence, the main block, DBSync and LibExit.
#include "module/MainBlock.h"

#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "forms/C_PesquisaGlobal5Report.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_Erro.h"
#include "frame/U_FuncoesGerais.h"
#include "module/UnitTable.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/UnitLoader.h"

#include <cstdio>
#include <memory>

namespace module {
namespace {

std::unique_ptr<rtl::TUnitTable> g_units;

// A function's own object: the load constructor may run before this file's globals are constructed.
std::string& LoadErrorText() {
    static std::string text;
    return text;
}

template <class T> void FreeForm(T*& variable) {
    T* f = variable;
    variable = nullptr;
    if (f) f->Free();
}

} // namespace

void CorpoPrincipalModulo() {
    ui::dxInitialize();
    forms::F_PesquisaGlobal = ui::CreateForm<forms::TF_PesquisaGlobal>();
    forms::F_PesquisaGlobal2 = ui::CreateForm<forms::TF_PesquisaGlobal2>();
    forms::F_PesquisaGlobal5 = ui::CreateForm<forms::TF_PesquisaGlobal5>();
    forms::F_PesquisaGlobal5Report = ui::CreateForm<forms::TF_PesquisaGlobal5Report>();
    frame::F_Erro = ui::CreateForm<frame::TF_Erro>();
    frame::DataModule_Library = new frame::TDataModule_Library();
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
}

void Load() {
    LoadErrorText().clear();
    g_units = std::make_unique<rtl::TUnitTable>(ModuleUnits());
    g_units->Initialize();
    CorpoPrincipalModulo();
}

void LoadImage() noexcept {
    // Nothing may leave the image's load constructor: the host would end at dlopen. A load that
    // fails is reported here and by every export that needs what it did not make.
    try {
        Load();
        return;
    } catch (const std::exception& e) {
        LoadErrorText() = e.what();
    } catch (...) {
        LoadErrorText() = "erro desconhecido";
    }
    LoadErrorText() = "O módulo M71238_KP55190 não pôde ser carregado: " + LoadErrorText();
    std::fprintf(stderr, "%s\n", LoadErrorText().c_str());
}

const std::string& LoadError() { return LoadErrorText(); }

void RequireLoaded() {
    if (!LoadErrorText().empty()) throw rtl::EInvalidOperation(LoadErrorText());
    if (!frame::DataModule_Library)
        throw rtl::EInvalidOperation("O módulo M71238_KP55190 não está carregado (LibExit já foi chamado).");
}

void Unload() {
    // Without LibExit the control suite is still initialized: the unload reports its message (no
    // window can be shown while the image goes away), and what is left is freed all the same so
    // nothing outlives the image.
    try {
        ui::dxCheckFinalized();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ui::dxFinalize();
    }
    ui::Application().SetOnException({});
    ReleaseReportForms();
    ui::Application().Shutdown();
    forms::F_PesquisaGlobal = nullptr;
    forms::F_PesquisaGlobal2 = nullptr;
    forms::F_PesquisaGlobal5 = nullptr;
    forms::F_PesquisaGlobal5Report = nullptr;
    frame::F_Erro = nullptr;
    delete frame::DataModule_Library;
    frame::DataModule_Library = nullptr;
    if (g_units) {
        try {
            g_units->Finalize();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        g_units.reset();
    }
}

void DBSync(uint32_t databaseHandle) {
    using frame::DataModule_Library;
    RequireLoaded();
    ui::Application().EnsureHandle();
    ui::Application().SetOnException([](QObject* sender, const std::exception& e) {
        if (frame::F_Erro) frame::F_Erro->Translate(sender, e);
        else ui::Application().ShowException(e);
    });
    db::TDatabase& database = DataModule_Library->Database1;
    KeepReportChoicesForSync();
    database.CloseDataSets();
    database.Close();
    database.SetHandle(databaseHandle);
    std::string lines = frame::ParametrosSessaoBDE();
    database.SetHandle(0);
    database.Params().SetText(lines);
    database.SetHandle(databaseHandle);
    int language = rtl::StrToIntDef(database.Params().Values("LANGUAGE"), 1);
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(language);
    // Qt's own dialogs (print, page setup, file) speak the module's language too.
    ui::LoadQtTranslations(DataModule_Library->siLangDispatcher_Main.ActiveLanguage());
    // The open report windows read their company list again, now through the new session.
    ReopenReportFormsAfterSync();
}

void LibExit() {
    // Nothing may call into freed objects afterwards: report forms still open go first, and the
    // error window stops handling exceptions before it is freed.
    ReleaseReportForms();
    ui::UnloadQtTranslations();
    ui::Application().SetOnException({});
    FreeForm(forms::F_PesquisaGlobal);
    FreeForm(forms::F_PesquisaGlobal2);
    FreeForm(forms::F_PesquisaGlobal5);
    FreeForm(frame::F_Erro);
    frame::TDataModule_Library* dm = frame::DataModule_Library;
    frame::DataModule_Library = nullptr;
    delete dm;
    ui::dxFinalize();
}

} // namespace module
