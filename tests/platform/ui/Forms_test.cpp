#include "platform/ui/DateEdit.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Translation.h"
#include "tests/Needs.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QLibraryInfo>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <string>
#include <vector>

using namespace ui;
using uitest::Key;

namespace {

// A window with two edits and a button; the first edit has its own popup menu.
struct KeyForm : TForm {
    TEdit* e1 = new TEdit(this, "e1");
    TEdit* e2 = new TEdit(this, "e2");
    TPopupMenu* formMenu = new TPopupMenu(this, "PopupMenu1");
    TPopupMenu* editMenu = new TPopupMenu(this, "PopupMenu2");
    std::vector<std::string> log;
    KeyForm() {
        SetName("F_Teste");
        e1->setGeometry(10, 10, 100, 20);
        e2->setGeometry(10, 40, 100, 20);
        setTabOrder(e1, e2);
        formMenu->Add("Localizar1", "Localizar", VK_F3, [this](QObject*) { log.push_back("form F3"); });
        formMenu->Add("Sair1", "Sair", VK_ESCAPE, [this](QObject*) { log.push_back("form Esc"); });
        editMenu->Add("Localizar2", "Localizar", VK_F3, [this](QObject*) { log.push_back("edit F3"); });
        editMenu->Add("Ok2", "OK", ShortCut(VK_RETURN, ssCtrl), [this](QObject*) { log.push_back("edit Ctrl+Enter"); });
        SetPopupMenu(formMenu);
        ui::SetPopupMenu(e1, editMenu);
    }
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApp();
        form = std::make_unique<KeyForm>();
        uitest::ShowActive(form.get());
        form->e1->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(uitest::Focused(), form->e1);
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<KeyForm> form;
};

TEST_F(FormsTest, FocusedControlsMenuWinsOverTheWindows) {
    Key(Qt::Key_F3);
    Key(Qt::Key_Return, Qt::ControlModifier);
    Key(Qt::Key_Escape); // only the window's menu has Esc
    form->e2->setFocus();
    Key(Qt::Key_F3);
    EXPECT_EQ(form->log, (std::vector<std::string>{"edit F3", "edit Ctrl+Enter", "form Esc", "form F3"}));
    // A disabled item is no shortcut; the window's menu answers.
    form->log.clear();
    form->e1->setFocus();
    form->editMenu->Find("Localizar2")->setEnabled(false);
    Key(Qt::Key_F3);
    EXPECT_EQ(form->log, (std::vector<std::string>{"form F3"}));
}

TEST_F(FormsTest, KeyPreviewSeesKeysFirstAndCanSwallowOrChangeThem) {
    form->KeyPreview = true;
    std::string seen;
    form->OnKeyPress = [&](QObject*, char& k) {
        seen += k;
        if (k == 'x') k = 0;
        if (k == 'a') k = 'b';
    };
    std::string controlSaw;
    Events(form->e1).OnKeyPress = [&](QObject*, char& k) { controlSaw += k; };
    uitest::Type("axc");
    EXPECT_EQ(seen, "axc");
    EXPECT_EQ(controlSaw, "bc");
    EXPECT_EQ(form->e1->Text(), "bc");
}

// Key preview and a control's key-down handler consume only the keys they clear: every other key
// that types a character reaches the focused control, those without a virtual key code ("/", "@",
// the keypad's "/") and letters beyond ASCII among them.
TEST_F(FormsTest, EveryTypedCharacterReachesTheFieldThroughTheKeyHandlers) {
    form->KeyPreview = true;
    int f5 = 0, enters = 0;
    form->OnKeyDown = [&](QObject*, Word& k, TShiftState) {
        if (k == VK_F5) {
            k = 0;
            ++f5;
        }
    };
    form->OnKeyPress = [&](QObject*, char& k) {
        if (k == KEY_ENTER) {
            k = 0;
            ++enters;
        }
    };
    Events(form->e1).OnKeyDown = [](QObject*, Word&, TShiftState) {};
    const QString text = uitest::PrintableAscii() + QString::fromUtf8("çãéÇÃÉñü€");
    uitest::TypeText(text);
    EXPECT_EQ(form->e1->text(), text);
    form->e1->clear();
    Key(Qt::Key_Slash, Qt::KeypadModifier);
    Key(Qt::Key_F5);
    Key(Qt::Key_Return);
    EXPECT_EQ(form->e1->Text(), "/");
    EXPECT_EQ(f5, 1);
    EXPECT_EQ(enters, 1);
}

// A one-line edit takes the first line of a text of several, whichever way the text comes in; a tab
// within that line becomes a blank.
TEST_F(FormsTest, EditTakesOneLineOfATextHoweverItComesIn) {
    TEdit* e = form->e2; // no popup menu of its own: the edit's standard menu
    e->setFocus();
    auto paste = [&](const QString& t) {
        QGuiApplication::clipboard()->setText(t);
        Key(Qt::Key_V, Qt::ControlModifier);
    };
    struct Way {
        const char* name;
        std::function<void(const QString&)> enter;
    };
    std::vector<Way> ways = {
        {"Ctrl+V", paste},
        {"Shift+Insert",
         [&](const QString& t) {
             QGuiApplication::clipboard()->setText(t);
             Key(Qt::Key_Insert, Qt::ShiftModifier);
         }},
        {"menu",
         [&](const QString& t) {
             QGuiApplication::clipboard()->setText(t);
             uitest::PasteFromEditMenu(e);
         }},
        {"drop",
         [&](const QString& t) {
             uitest::DropText(e, t, QPoint(5, 5));
         }},
        {"input method",
         [&](const QString& t) {
             QInputMethodEvent im;
             im.setCommitString(t);
             QCoreApplication::sendEvent(e, &im);
         }},
    };
    if (QGuiApplication::clipboard()->supportsSelection())
        ways.push_back({"middle button", [&](const QString& t) {
                            QGuiApplication::clipboard()->setText(t, QClipboard::Selection);
                            QTest::mouseClick(e, Qt::MiddleButton, {}, QPoint(5, 5));
                        }});
    else if (QGuiApplication::platformName() == "xcb" && zp_test::Required(zp_test::kNeedX))
        ADD_FAILURE() << "the X platform offers no primary selection, and ZP_TESTS_NEED_X=1 requires it";
    for (const Way& w : ways) {
        uitest::ShowActive(form.get()); // a menu shown before may have taken the window's activation
        e->setFocus();
        e->clear();
        w.enter(QString::fromUtf8("/tmp/saída\tnova\nrelatorio"));
        EXPECT_EQ(e->text(), QString::fromUtf8("/tmp/saída nova")) << w.name;
    }
    // Every line or paragraph break ends the line.
    for (const char16_t brk : {u'\r', u'\v', u'\f', char16_t(0x85), char16_t(0x2028), char16_t(0x2029)}) {
        e->clear();
        paste(QString("abc") + QChar(brk) + "def");
        EXPECT_EQ(e->Text(), "abc") << int(brk);
    }
    // A bidirectional control is a blank as a tab is: the text shows in the order it is read. So it is
    // typed (a keyboard layout's key), set by the program or given as a caption. A typed line or
    // paragraph separator enters nothing, as Enter does.
    const QString bidi = QString::fromUtf8("rtl\u202Eabc\u200F.txt\u061C\u2066x\u2069");
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"paste", [&] { paste(bidi); }},
        {"typed", [&] { uitest::TypeText(bidi); }},
        {"typed at once",
         [&] {
             QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, bidi, Qt::NoModifier);
             QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, bidi, Qt::NoModifier);
         }},
        {"SetText", [&] { e->SetText(S(bidi)); }},
        {"caption", [&] { SetCaption(e, S(bidi)); }},
    };
    for (const auto& [name, enter] : entries) {
        e->setFocus();
        e->clear();
        enter();
        EXPECT_EQ(e->Text(), "rtl abc .txt  x ") << name;
    }
    e->clear();
    uitest::TypeText(QString::fromUtf8("ab\u2028cd\u2029e"));
    EXPECT_EQ(e->Text(), "abcde");
    e->SetText("abc\ndef");
    EXPECT_EQ(e->Text(), "abc");
    // Inserted at the caret, in place of the selection.
    e->SetText("abcdef");
    e->setSelection(2, 2);
    paste("XY\nZ");
    EXPECT_EQ(e->Text(), "abXYef");
}

TEST_F(FormsTest, ExitHandlerRunsOnLeavingAndCanKeepTheFocus) {
    TScriptedResponder r;
    int exits = 0, enters = 0;
    bool refuse = true;
    Events(form->e1).OnExit = [&](QObject*) {
        ++exits;
        if (refuse) throw rtl::Exception("Valor inválido");
    };
    Events(form->e2).OnEnter = [&](QObject*) { ++enters; };
    Key(Qt::Key_Tab);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(uitest::Focused(), form->e1);
    EXPECT_EQ(r.Last().Text, "Valor inválido.");
    refuse = false;
    Key(Qt::Key_Tab);
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(uitest::Focused(), form->e2);
    EXPECT_GE(enters, 1);
}

TEST_F(FormsTest, ClearingTheActiveControlRunsTheFocusedFieldsExit) {
    int exits = 0;
    Events(form->e1).OnExit = [&](QObject*) { ++exits; };
    EXPECT_EQ(form->ActiveControl(), form->e1);
    form->SetActiveControl(nullptr);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(form->ActiveControl(), nullptr);
    form->SetActiveControl(nullptr); // nothing focused: nothing runs
    EXPECT_EQ(exits, 1);
}

TEST(FormFocus, ClearingTheActiveControlOfAnInactiveWindowRunsTheExitToo) {
    uitest::EnsureApp();
    KeyForm f; // never shown: Qt sends it no focus events
    int exits = 0;
    Events(f.e2).OnExit = [&](QObject*) { ++exits; };
    f.e2->setFocus();
    EXPECT_EQ(f.ActiveControl(), f.e2);
    f.SetActiveControl(nullptr);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(f.ActiveControl(), nullptr);
}

TEST_F(FormsTest, ExceptionsInKeyHandlersStayInsideTheWindow) {
    TScriptedResponder r;
    form->KeyPreview = true;
    form->OnKeyDown = [](QObject*, Word& k, TShiftState) {
        if (k == VK_F5) throw rtl::EDatabaseError("falha");
    };
    Key(Qt::Key_F5);
    EXPECT_EQ(r.Last().Text, "falha.");
    uitest::Type("1");
    EXPECT_EQ(form->e1->Text(), "1");
}

TEST_F(FormsTest, SpeedButtonClickFromCodeRunsWhileDisabled) {
    int clicks = 0;
    auto* b = new TSpeedButton(form.get(), "B_Localiza", "&Localizar");
    b->setGeometry(150, 10, 70, 26);
    b->show();
    b->OnClick = [&](QObject* s) {
        EXPECT_EQ(s, b);
        ++clicks;
    };
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    b->Click();
    EXPECT_EQ(clicks, 1);
    b->setEnabled(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(&form->Component<TSpeedButton>("B_Localiza"), b);
    EXPECT_THROW(form->Component<TSpeedButton>("B_Nada"), rtl::EInvalidOperation);
}

TEST(FormLifeCycle, ModalResultsAndCloseQuery) {
    uitest::EnsureApp();
    TForm f;
    int shows = 0;
    f.OnShow = [&](QObject*) { ++shows; };
    QTimer::singleShot(0, &f, [&] { f.SetModalResult(mrOk); });
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_FALSE(f.isVisible());

    // Close without a result: mrCancel. A refused close keeps the window open.
    bool allow = false;
    f.OnCloseQuery = [&](QObject*, bool& can) { can = allow; };
    QTimer::singleShot(0, &f, [&] {
        f.Close();
        EXPECT_TRUE(f.isVisible());
        allow = true;
        f.Close();
    });
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_EQ(shows, 2);

    // Not modal: closing hides by default; caNone keeps it shown.
    f.Show();
    TCloseAction next = TCloseAction::caNone;
    f.OnClose = [&](QObject*, TCloseAction& a) { a = next; };
    f.Close();
    EXPECT_TRUE(f.isVisible());
    next = TCloseAction::caHide;
    f.Close();
    EXPECT_FALSE(f.isVisible());
}

TEST(DateEdit, EmptyTextHasNoDate) {
    uitest::EnsureApp();
    TForm f;
    auto* d = new TcxDateEdit(&f, "edtDataInicio");
    EXPECT_EQ(d->Text(), "");
    EXPECT_EQ(d->Date(), NullDate);
    d->SetDate(rtl::EncodeDate(2024, 2, 29));
    EXPECT_EQ(d->Text(), "29/02/2024");
    EXPECT_EQ(d->Date(), rtl::EncodeDate(2024, 2, 29));
    d->SetText("31/02/2024");
    EXPECT_EQ(d->Date(), NullDate);
    d->SetText("12/0");
    EXPECT_FALSE(d->Text().empty());
    EXPECT_EQ(d->Date(), NullDate);
    d->SetDate(NullDate);
    EXPECT_TRUE(d->IsEmpty());
}

} // namespace

namespace {

// A window with a date field between two plain edits; the first edit is focused.
struct DateForm : TForm {
    TEdit* before = new TEdit(this, "before");
    TcxDateEdit* date = new TcxDateEdit(this, "edtDataInicio");
    TEdit* after = new TEdit(this, "after");
    DateForm() {
        before->setGeometry(10, 10, 100, 22);
        date->setGeometry(10, 40, 100, 22);
        after->setGeometry(10, 70, 100, 22);
        setTabOrder(before, date);
        setTabOrder(date, after);
    }
};

} // namespace

TEST(DateEdit, AClickIntoAnEmptyFieldTypesFromTheFirstDigit) {
    uitest::EnsureApp();
    DateForm f;
    uitest::ShowActive(&f);
    // Wherever the click lands, the digits fill the date from its start.
    for (int x : {5, 50, 95}) {
        f.date->SetDate(NullDate);
        f.before->setFocus();
        QTest::mouseClick(f.date, Qt::LeftButton, {}, QPoint(x, 11));
        ASSERT_EQ(uitest::Focused(), f.date);
        uitest::Type("01022024");
        EXPECT_EQ(f.date->Text(), "01/02/2024") << x;
        EXPECT_EQ(f.date->Date(), rtl::EncodeDate(2024, 2, 1)) << x;
    }
    // In a field already filled the click places the caret where it lands.
    QTest::mouseClick(f.date, Qt::LeftButton, {}, QPoint(95, 11));
    EXPECT_GT(f.date->cursorPosition(), 0);
}

// Only the digits 0 to 9 fill a date's places, whichever way the text comes in: a superscript or
// another script's digit, which the mask would take for a digit, is dropped as a letter is.
TEST(DateEdit, OnlyTheDigitsZeroToNineFillTheDate) {
    uitest::EnsureApp();
    DateForm f;
    uitest::ShowActive(&f);
    f.date->setFocus();
    struct Way {
        const char* name;
        std::function<void(const QString&)> enter;
    };
    const std::vector<Way> ways = {
        {"keys", [](const QString& t) { uitest::TypeText(t); }},
        {"paste",
         [](const QString& t) {
             QGuiApplication::clipboard()->setText(t + "\n02/02/2024");
             uitest::Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"input method",
         [&](const QString& t) {
             QInputMethodEvent im;
             im.setCommitString(t);
             QCoreApplication::sendEvent(f.date, &im);
         }},
        {"drop",
         [&](const QString& t) {
             uitest::DropText(f.date, t, QPoint(2, 5));
         }},
    };
    auto entered = [&](const Way& w, const QString& t) {
        f.date->clear();
        f.date->setCursorPosition(0);
        w.enter(t);
        return f.date->displayText();
    };
    for (const Way& w : ways) {
        const QString asLetter = entered(w, "x1/01/2024");
        for (const char* number : {"²", "١", "１", "½"})
            EXPECT_EQ(entered(w, QString::fromUtf8(number) + "1/01/2024"), asLetter) << w.name << " " << number;
        EXPECT_EQ(entered(w, "31/01/2024"), "31/01/2024") << w.name;
    }
    // Typed in a digit's place, the field never holds a date that "does not exist" for it.
    f.date->clear();
    f.date->setCursorPosition(0);
    uitest::TypeText(QString::fromUtf8("²1012024"));
    TScriptedResponder boxes;
    uitest::Key(Qt::Key_Tab);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "A data \"10/12/024_\" está incompleta. Informe dia, mês e ano (dd/mm/aaaa).");
}

TEST(DateEdit, LeavingWithAnIncompleteOrImpossibleDateIsRefused) {
    uitest::EnsureApp();
    struct Case {
        const char* text;
        const char* message; // nullptr: the field may be left
    };
    const Case cases[] = {
        {"", nullptr},
        {"29/02/2024", nullptr},
        {"31/02/2024", "A data \"31/02/2024\" não existe. Informe uma data válida (dd/mm/aaaa)."},
        {"29/02/2023", "A data \"29/02/2023\" não existe. Informe uma data válida (dd/mm/aaaa)."},
        {"01/13/2024", "A data \"01/13/2024\" não existe. Informe uma data válida (dd/mm/aaaa)."},
        {"00/01/2024", "A data \"00/01/2024\" não existe. Informe uma data válida (dd/mm/aaaa)."},
        {"12/03/20", "A data \"12/03/20__\" está incompleta. Informe dia, mês e ano (dd/mm/aaaa)."},
        {"1", "A data \"1_/__/____\" está incompleta. Informe dia, mês e ano (dd/mm/aaaa)."},
    };
    for (const Case& c : cases) {
        DateForm f;
        int exits = 0;
        Events(f.date).OnExit = [&](QObject*) { ++exits; };
        uitest::ShowActive(&f);
        f.date->setFocus();
        f.date->SetText(c.text);
        TScriptedResponder boxes;
        uitest::Key(Qt::Key_Tab);
        if (!c.message) {
            EXPECT_EQ(boxes.Count(), 0) << c.text;
            EXPECT_EQ(uitest::Focused(), f.after) << c.text;
            EXPECT_EQ(exits, 1) << c.text;
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1) << c.text;
        EXPECT_EQ(boxes.Last().Text, c.message);
        EXPECT_EQ(boxes.Last().Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(uitest::Focused(), f.date) << c.text << ": the focus stays";
        EXPECT_EQ(exits, 0) << c.text << ": the exit handler waits for a valid date";
        // Taking the focus away from code is refused the same way and says so.
        EXPECT_FALSE(f.SetActiveControl(nullptr)) << c.text;
        EXPECT_EQ(boxes.Count(), 2) << c.text;
        EXPECT_EQ(uitest::Focused(), f.date) << c.text;
        // Corrected, the field is left.
        f.date->SetDate(rtl::EncodeDate(2024, 3, 31));
        EXPECT_TRUE(f.SetActiveControl(nullptr)) << c.text;
        EXPECT_EQ(exits, 1) << c.text;
        EXPECT_EQ(boxes.Count(), 2) << c.text;
    }
}

// The date's refusal comes before a click or a wheel turn moves the focus: the control aimed at sees
// neither the focus nor the press (a list box does not open, a wheel does not change its choice).
TEST(DateEdit, AClickOrAWheelTurnCannotLeaveAnImpossibleDate) {
    uitest::EnsureApp();
    DateForm f;
    auto* combo = new QComboBox(&f);
    combo->setObjectName("DBLookupComboEmpresa");
    combo->addItems({"01 - Um", "02 - Dois", "03 - Tres"});
    combo->setGeometry(120, 40, 120, 22);
    int dateExits = 0, comboEnters = 0, afterEnters = 0;
    Events(f.date).OnExit = [&](QObject*) { ++dateExits; };
    Events(combo).OnEnter = [&](QObject*) { ++comboEnters; };
    Events(f.after).OnEnter = [&](QObject*) { ++afterEnters; };
    uitest::ShowActive(&f);
    f.date->setFocus();
    f.date->SetText("31/02/2024");
    TScriptedResponder boxes;
    // As the desktop delivers them: to the window, at the control's place.
    auto click = [&](QWidget* w) {
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, w->mapTo(&f, QPoint(6, 6)));
        QCoreApplication::processEvents();
    };
    auto wheel = [&](QWidget* w) {
        const QPointF at = w->mapTo(&f, QPoint(6, 6));
        QWheelEvent turn(at, f.mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&turn);
        QCoreApplication::sendEvent(f.windowHandle(), &turn);
        QCoreApplication::processEvents();
    };
    click(combo);
    click(f.after);
    wheel(combo);
    ASSERT_EQ(boxes.Count(), 3);
    QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, {}, f.after->mapTo(&f, QPoint(6, 6)));
    // Its two presses are refused one by one (a desktop puts the box between them); the double click
    // itself is not asked again.
    EXPECT_EQ(boxes.Count(), 5);
    EXPECT_EQ(boxes.Last().Text, "A data \"31/02/2024\" não existe. Informe uma data válida (dd/mm/aaaa).");
    EXPECT_EQ(uitest::Focused(), f.date);
    EXPECT_FALSE(combo->view()->isVisible()) << "the list opened";
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(comboEnters + afterEnters + dateExits, 0);

    // A valid date is left by the same click, which then does what it always does.
    f.date->SetText("28/02/2024");
    click(f.after);
    EXPECT_EQ(uitest::Focused(), f.after);
    EXPECT_EQ(dateExits, 1);
    EXPECT_EQ(afterEnters, 1);
    EXPECT_EQ(boxes.Count(), 5);

    // A field disabled while it holds the focus gives it up: it cannot keep it.
    f.date->setFocus();
    f.date->SetText("31/02/2024");
    f.date->setEnabled(false);
    EXPECT_NE(uitest::Focused(), f.date);
}

TEST(Label, ALongTextIsElidedAndShownWholeAsItsHint) {
    uitest::EnsureApp();
    TForm f;
    auto* l = new TLabel(&f, "txtPecuarista", "<Todos>");
    l->setGeometry(10, 10, 90, 16);
    SetHint(l, "Pecuarista");
    uitest::ShowActive(&f);
    (void)l->grab();
    EXPECT_FALSE(l->IsElided());
    EXPECT_EQ(Hint(l), "Pecuarista");

    const std::string name = "Antônia Mendonça Gomes de Albuquerque";
    l->setText(Q(name));
    (void)l->grab();
    ASSERT_TRUE(l->IsElided());
    EXPECT_TRUE(l->ShownText().endsWith(QChar(0x2026))) << S(l->ShownText());
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->ShownText()), l->width());
    EXPECT_EQ(S(l->text()), name) << "the label's text stays whole";
    EXPECT_EQ(Hint(l), name);

    // Once the text fits again the label's own hint comes back.
    l->setText("Ana");
    (void)l->grab();
    EXPECT_FALSE(l->IsElided());
    EXPECT_EQ(Hint(l), "Pecuarista");
    // Wider, the long text fits whole.
    l->setText(Q(name));
    l->resize(600, 16);
    (void)l->grab();
    EXPECT_FALSE(l->IsElided());
    EXPECT_EQ(Hint(l), "Pecuarista");
}

TEST(QtTranslations, QtsOwnTextsFollowTheLanguage) {
    uitest::EnsureApp();
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pt_BR.qm"))
        GTEST_SKIP() << "Qt's translations are not installed";
    const struct {
        int language;
        const char *print, *save, *lookIn;
    } cases[] = {
        {1, "Imprimir", "Salvar", "Procurar em:"},
        {2, "Imprimir", "Guardar", "Ver en:"},
        {3, "Print", "Save", "Look in:"},
        {1, "Imprimir", "Salvar", "Procurar em:"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadQtTranslations(c.language)) << c.language;
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QString::fromUtf8(c.print));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QString::fromUtf8(c.save));
        // Qt's own file dialog, as the export's save dialog shows it.
        QFileDialog d;
        d.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = d.findChild<QLabel*>("lookInLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.lookIn)) << c.language;
    }
    EXPECT_FALSE(LoadQtTranslations(9)) << "no language of that number";
    UnloadQtTranslations();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), "Save");
}
