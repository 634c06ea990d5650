/*
 * Tests the parts of the ui layer that are not windows: the module's application object, the
 * conversion of texts into Qt strings, message boxes and their captions, the language dispatcher
 * and the components it drives, the unit loader, and the localizer's ini file. No box ever opens
 * here. A TScriptedResponder records each request (text, title, type, buttons, captions) and
 * answers it from its script or with the default result, and it takes the boxes for as long as it
 * lives. Language tests build their own TsiLangDispatcher and set its active language by number
 * before reading captions and titles.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Localizer.h"
#include "platform/ui/Translation.h"
#include "platform/ui/UnitLoader.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The application object the module makes for a host that has none leaves the process's locale as
// the host set it (another than the environment names), in a process of its own that has none.
TEST(ModuleApplication, MadeForAHostWithoutOneKeepsTheHostsLocale) {
    // The threadsafe style runs the child by starting the test binary again rather than forking
    // this process, so the child begins without a QCoreApplication, which the block checks first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The host locale is whichever of C and C.UTF-8 differs from the environment's, so a reset to
    // the environment would show. Exit code 1 means the setup failed, 2 that no application was
    // made, 3 that the locale changed, and 0 that the test passed.
    EXPECT_EXIT(
        {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            const std::string environment = std::setlocale(LC_ALL, "");
            const std::string host = environment == "C" ? "C.UTF-8" : "C";
            if (QCoreApplication::instance() || !std::setlocale(LC_ALL, host.c_str())) std::_Exit(1);
            ui::Application().EnsureHandle();
            if (!QCoreApplication::instance()) std::_Exit(2);
            std::_Exit(std::setlocale(LC_ALL, nullptr) == host ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// One row of the language table: the type and the buttons go in, and the title, the button
// captions in order and the default result are what the responder should record.
struct MessageCase {
    int language;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    std::string title;
    std::vector<std::string> captions;
    int defaultResult;
};

// Texts that reach Qt as captions: UTF-8 as it is, a text in Windows-1252 (a database name written by
// a single-byte client) read as such instead of turning into replacement characters.
TEST(QtBoundary, TextsThatAreNotUtf8AreReadAsWindows1252) {
    using namespace std::string_literals;
    // Valid UTF-8 passes through unchanged, while the next line's bytes are not valid UTF-8 and
    // come back as the expected letters, with 0x80 read as the euro sign.
    EXPECT_EQ(S(Q("Relatório ação €")), "Relatório ação €");
    EXPECT_EQ(S(Q("JOS\xC9 CONCEI\xC7\xC3O \x80")), "JOSÉ CONCEIÇÃO €");
    // The std::string literal keeps the embedded zero byte, so a size of 3 shows that Q converts
    // by length and does not stop at the first zero.
    EXPECT_EQ(Q("A\0B"s).size(), 3) << "nothing cut";
    uitest::EnsureApp();
    TForm form;
    // A lone \xF3 is not UTF-8, and the window title expects it read the same way Q reads it.
    form.SetCaption("Relat\xF3rio de compras");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Relatório de compras"));
}

TEST(MessageService, TitlesAndButtonCaptionsFollowTheActiveLanguage) {
    TsiLangDispatcher dispatcher;
    const std::vector<MessageCase> cases = {
        {1, TMsgDlgType::mtWarning, mbOK, "Warning", {"OK"}, mrOk},
        {2, TMsgDlgType::mtWarning, mbOK, "Advertencia", {"OK"}, mrOk},
        {2, TMsgDlgType::mtConfirmation, mbYesNo, "Confirmar", {"&Sí", "&No"}, mrYes},
        {3, TMsgDlgType::mtInformation, mbOKCancel, "Information", {"OK", "Cancel"}, mrOk},
        {2, TMsgDlgType::mtError, mbAbortRetryIgnore, "Error", {"&Abortar", "&Reintente", "&Pasar por alto"}, mrAbort},
    };
    // Each case gets a fresh responder, so a Count() of 1 and Last() belong to this MessageDlg
    // alone; in every row the default result is the first button's.
    for (const auto& c : cases) {
        dispatcher.SetActiveLanguage(c.language);
        TScriptedResponder r;
        MessageDlg("texto", c.type, c.buttons);
        ASSERT_EQ(r.Count(), 1);
        EXPECT_EQ(r.Last().Title, c.title) << c.language;
        EXPECT_EQ(r.Last().ButtonCaptions, c.captions) << c.language;
        EXPECT_EQ(r.Last().DefaultResult, c.defaultResult);
        EXPECT_EQ(r.Last().Text, "texto");
        EXPECT_FALSE(r.Last().System);
    }
}

TEST(MessageService, SystemBoxKeepsItsTitleAndMapsFlags) {
    TsiLangDispatcher dispatcher;
    dispatcher.SetActiveLanguage(2);
    // Without a Qt catalogue the desktop's buttons read in Qt's English, whatever the module's language.
    UnloadQtTranslations();
    // The script answers only the first box; the later MessageBox calls find it used up and take
    // the default button.
    TScriptedResponder r({IDNO});
    const int answer = MessageBox("Exportação concluída!", ".:: Processo Concluído ::.", MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(answer, IDNO);
    const auto& m = r.Last();
    EXPECT_TRUE(m.System);
    EXPECT_EQ(m.Title, ".:: Processo Concluído ::.");
    // MB_ICONQUESTION becomes mtConfirmation and MB_YESNO becomes mbYesNo, while the given title
    // passes through untranslated.
    EXPECT_EQ(m.Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(m.Buttons, mbYesNo);
    EXPECT_EQ(m.ButtonCaptions, (std::vector<std::string>{"&Yes", "&No"}));
    // Without a script the default button answers; MB_DEFBUTTON2 picks the second one.
    EXPECT_EQ(MessageBox("x", "t", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(r.Last().Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(MessageBox("x", "t", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(MessageBox("x", "t", MB_RETRYCANCEL), IDRETRY);
    // Results holds each button's return value in button order.
    EXPECT_EQ(r.Last().Results, (std::vector<int>{IDRETRY, IDCANCEL}));
}

// The default exception box, before the error window handles errors: an error raised without a
// text names its kind instead of opening an empty box; one with a text keeps it.
TEST(MessageService, DefaultExceptionBoxNamesAnErrorWithoutAText) {
    TScriptedResponder r;
    // An empty text: the box uses the exception class's name in its place.
    Application().HandleException(nullptr, rtl::EInOutError(""));
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r.Last().Text, "Ocorreu um erro do tipo EInOutError sem descrição.");
    EXPECT_EQ(r.Last().Type, TMsgDlgType::mtError);
    Application().HandleException(nullptr, rtl::EInOutError("Disco cheio"));
    EXPECT_EQ(r.Last().Text, "Disco cheio.");
}

TEST(MessageService, ResponderIsRestoredWhenTheScriptEnds) {
    TScriptedResponder outer({mrNo});
    {
        // The inner responder takes box "a"; once it goes out of scope the outer one answers
        // again, and it never saw "a".
        TScriptedResponder inner({mrYes});
        EXPECT_EQ(MessageDlg("a", TMsgDlgType::mtConfirmation, mbYesNo), mrYes);
        EXPECT_EQ(outer.Count(), 0);
    }
    EXPECT_EQ(MessageDlg("b", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(outer.Last().Text, "b");
}

TEST(Translation, ComponentsFollowTheDispatcher) {
    uitest::EnsureApp();
    TsiLangDispatcher dispatcher;
    TForm form;
    form.SetClassName("TF_Teste");
    auto* button = new TSpeedButton(&form, "B_Sair", "&Sair", "Fechar a janela");
    TsiLang lang(&form);
    lang.AddCaption("TF_Teste", {"Relatorio", "Reporte", "Report"});
    lang.AddCaption("B_Sair", {"&Sair", "&Salir", "E&xit"});
    lang.AddHint("B_Sair", {"Fechar a janela", "Cierre la ventana", "Close the window"});
    // A name that matches no component on the form is accepted without error.
    lang.AddCaption("NaoExiste", {"a", "b", "c"});
    lang.AddDialogCaption("Warning", {"Aviso", "Advertencia", "Warning"});
    // Attaching applies the active language at once: the caption already reads the first entry,
    // and language n selects the n-th entry of each list.
    lang.SetDispatcher(&dispatcher);
    EXPECT_EQ(form.Caption(), "Relatorio");

    dispatcher.SetActiveLanguage(3);
    EXPECT_EQ(form.Caption(), "Report");
    EXPECT_EQ(Caption(button), "E&xit");
    EXPECT_EQ(Hint(button), "Close the window");
    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(Caption(button), "&Salir");
    EXPECT_EQ(DialogTitle(TMsgDlgType::mtWarning), "Advertencia");
    dispatcher.SetActiveLanguage(1);
    EXPECT_EQ(DialogTitle(TMsgDlgType::mtWarning), "Aviso");

    // A number that names no language leaves the active one.
    for (int bad : {0, 4, -1}) {
        dispatcher.SetActiveLanguage(3);
        dispatcher.SetActiveLanguage(bad);
        EXPECT_EQ(dispatcher.ActiveLanguage(), 3);
    }
}

TEST(Translation, FirstDispatcherIsTheModulesAndCaptionsFallBackWithout) {
    // This holds only while no dispatcher exists. Without one, DialogCaption returns its key, and
    // an unknown key also comes back as it was given.
    EXPECT_EQ(TsiLangDispatcher::Main(), nullptr);
    EXPECT_EQ(DialogCaption("Cancel"), "Cancel");
    TsiLangDispatcher a("A"), b("B");
    // The first dispatcher made becomes Main, and b does not replace it.
    EXPECT_EQ(TsiLangDispatcher::Main(), &a);
    a.SetActiveLanguage(2);
    EXPECT_EQ(DialogCaption("Cancel"), "Cancelar");
    EXPECT_EQ(DialogCaption("Desconhecida"), "Desconhecida");
}

// A namespace-scope trace shared by the unit callbacks, so the test clears it first.
std::vector<std::string> g_trace;

TEST(UnitLoader, InitializesInOrderAndFinalizesBackwards) {
    g_trace.clear();
    dxUnitsLoaderAddUnit("a", [] { g_trace.push_back("+a"); }, [] { g_trace.push_back("-a"); });
    dxUnitsLoaderAddUnit("b", [] { g_trace.push_back("+b"); }, [] { g_trace.push_back("-b"); });
    // Registered but not yet initialized, there is nothing left to finalize.
    EXPECT_NO_THROW(dxCheckFinalized());
    dxInitialize();
    dxInitialize(); // nothing pending
    // A unit registered while initialized starts at once.
    dxUnitsLoaderAddUnit("c", [] { g_trace.push_back("+c"); }, nullptr);
    try {
        // With units initialized, the check throws until dxFinalize runs.
        dxCheckFinalized();
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Need call dxFinalize before free library!");
    }
    dxFinalize();
    // Finalization runs in reverse, b before a; c has no finalizer and so leaves no "-c".
    EXPECT_EQ(g_trace, (std::vector<std::string>{"+a", "+b", "+c", "-b", "-a"}));
    EXPECT_NO_THROW(dxCheckFinalized());
}

TEST(Localizer, SelectsLanguagesByIndexClampedToTheFile) {
    const std::string path = testing::TempDir() + "traducaodevexpress.ini";
    {
        std::ofstream f(path, std::ios::binary);
        // A UTF-8 byte order mark, a comment line, CRLF endings and spaces around one "="; the
        // expected values show the loader drops all of them.
        f << "\xEF\xBB\xBF; comentário\r\n[1033]\r\nsMenuCopy=Copy\r\n[1046]\r\nsMenuCopy = Copiar\r\nsNovo=Não\r\n";
    }
    TcxLocalizer l;
    l.LoadFromFile(path);
    EXPECT_EQ(l.Languages(), (std::vector<std::string>{"1033", "1046"}));
    EXPECT_EQ(l.Translate("sMenuCopy", "builtin"), "builtin"); // not active yet
    l.SetActive(true);
    // Index 1 is the second section. Index 7 is past the end and clamps to the last, so the
    // language stays 1046.
    l.SetLanguageIndex(1);
    EXPECT_EQ(l.Translate("sMenuCopy", "x"), "Copiar");
    EXPECT_EQ(l.Translate("sNovo", "x"), "Não");
    EXPECT_EQ(l.Translate("sOutro", "padrão"), "padrão");
    l.SetLanguageIndex(7);
    EXPECT_EQ(l.Language(), "1046");

    TcxLocalizer one;
    one.LoadFromText("[1046]\nsA=B\n");
    // With a single section, index 1 also clamps to it.
    one.SetLanguageIndex(1);
    EXPECT_EQ(one.Language(), "1046");
    std::remove(path.c_str());
    // Once the file is removed, loading it again throws.
    EXPECT_THROW(l.LoadFromFile(path), rtl::Exception);
}

TEST(ApplicationObject, RoutesHandlerExceptionsAndFallsBackToTheDefaultBox) {
    uitest::EnsureApp();
    TScriptedResponder r;
    auto& app = Application();
    app.Title = "Modulo";
    // Default box: error icon, the title, a full stop added unless the text ends in punctuation.
    EXPECT_FALSE(app.Guard(nullptr, [] { throw rtl::EConvertError("'x' is not a valid integer value"); }));
    EXPECT_EQ(r.Last().Text, "'x' is not a valid integer value.");
    EXPECT_EQ(r.Last().Title, "Modulo");
    EXPECT_EQ(r.Last().Type, TMsgDlgType::mtError);
    // The text ends in "!", so no full stop is added.
    app.Guard(nullptr, [] { throw rtl::Exception("Atenção!"); });
    EXPECT_EQ(r.Last().Text, "Atenção!");
    // Silent abort.
    const int before = r.Count();
    // rtl::Abort is silent: Guard still reports failure, but no box opens.
    EXPECT_FALSE(app.Guard(nullptr, [] { rtl::Abort(); }));
    EXPECT_EQ(r.Count(), before);

    std::vector<std::string> seen;
    QObject sender;
    // Once a handler is set, exceptions reach it with Guard's sender, and the default box stays
    // shut.
    app.SetOnException([&](QObject* s, const std::exception& e) {
        EXPECT_EQ(s, &sender);
        seen.push_back(e.what());
    });
    app.Guard(&sender, [] { throw rtl::EDatabaseError("ORA-00942"); });
    EXPECT_EQ(seen, (std::vector<std::string>{"ORA-00942"}));
    EXPECT_EQ(r.Count(), before);

    // A handler that fails itself: its failure reaches the default box, nothing escapes.
    app.SetOnException([](QObject*, const std::exception&) { throw rtl::Exception("sem banco"); });
    EXPECT_FALSE(app.Guard(nullptr, [] { throw rtl::Exception("original"); }));
    EXPECT_EQ(r.Last().Text, "sem banco.");
    // Application() is shared by every test, so the handler and the title are reset.
    app.SetOnException(nullptr);
    app.Title.clear();
}

TEST(ApplicationObject, FreesOwnedWindowsWithTheirDestroyHandlers) {
    uitest::EnsureApp();
    auto& app = Application();
    // Freeing first keeps windows left over by other tests out of the counts.
    app.FreeOwned();
    std::vector<std::string> destroyed;
    TForm* a = CreateForm<TForm>();
    TForm* b = CreateForm<TForm>();
    TForm* c = CreateForm<TForm>();
    a->OnDestroy = [&](QObject*) { destroyed.push_back("a"); };
    b->OnDestroy = [&](QObject*) { destroyed.push_back("b"); };
    c->OnDestroy = [&](QObject*) { destroyed.push_back("c"); };
    EXPECT_EQ(app.OwnedCount(), 3);
    // Free destroys the window at once and runs OnDestroy; Release waits until ProcessMessages.
    b->Free();
    EXPECT_EQ(app.OwnedCount(), 2);
    c->Release(); // deferred: gone once events run
    app.ProcessMessages();
    EXPECT_EQ(app.OwnedCount(), 1);
    app.FreeOwned();
    EXPECT_EQ(app.OwnedCount(), 0);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(ApplicationObject, CreateHandlerFailureGoesToTheHandlerAndTheWindowStays) {
    uitest::EnsureApp();
    struct Failing : TForm {
        Failing() { OnCreate = [](QObject*) { throw rtl::Exception("falhou"); }; }
    };
    TScriptedResponder r;
    // CreateForm still returns and registers the window when OnCreate throws, and the error goes
    // to the default box.
    TForm* f = CreateForm<Failing>();
    EXPECT_EQ(r.Last().Text, "falhou.");
    EXPECT_TRUE(Application().Owns(f));
    // The application owns it, so it is freed here rather than left for later tests.
    f->Free();
}

TEST(ApplicationObject, CursorScopeRestoresOnException) {
    uitest::EnsureApp();
    try {
        // The hourglass holds while the scope lives, and the destructor restores the cursor during
        // unwinding.
        TCursorScope busy;
        EXPECT_EQ(Application().Cursor(), TCursor::crHourGlass);
        throw rtl::Exception("x");
    } catch (const rtl::Exception&) {
    }
    EXPECT_EQ(Application().Cursor(), TCursor::crDefault);
    // A null override cursor means no override is still pushed onto Qt's stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
