#include "forms/NumEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "tests/Needs.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMenu>
#include <QTimer>

#include <cmath>
#include <limits>

using forms::TNumEdit;
using forms::TNumEditLogic;
using forms::TNumEditState;

namespace {

struct KeyCase {
    const char* what;
    std::string text;
    int selStart, selLength;
    char key;
    int decimals;
    std::string clipboard;
    std::string outText;
    int outCaret;
    bool beep;
};

TEST(NumEditLogic, KeySteps) {
    const char BS = ui::KEY_BACKSPACE, CC = ui::KEY_CTRL_C, CX = ui::KEY_CTRL_X, CV = ui::KEY_CTRL_V;
    const std::vector<KeyCase> cases = {
        {"decimals full, caret at end", "1,23", 4, 0, '4', 2, "", "1,23", 4, true},
        {"decimals full, caret after comma", "1,23", 2, 0, '4', 2, "", "1,42", 3, false},
        {"no separator with 0 decimals", "12", 2, 0, ',', 0, "", "12", 2, true},
        {"point is the separator too", "12", 2, 0, '.', 0, "", "12", 2, true},
        {"point becomes the comma", "12", 2, 0, '.', 2, "", "12,", 3, false},
        {"letters are refused", "12", 2, 0, 'a', 2, "", "12", 2, true},
        {"minus makes negative, caret on the same digit", "5", 1, 0, '-', 2, "", "-5", 2, false},
        {"minus makes positive", "-5", 2, 0, '-', 2, "", "5", 1, false},
        {"minus on the whole text replaces it", "5", 0, 1, '-', 2, "", "-", 1, false},
        {"minus on zero does nothing", "0,00", 2, 0, '-', 2, "", "0,00", 2, false},
        {"nothing in front of the sign", "-5", 0, 0, '1', 2, "", "-5", 0, true},
        {"minus in front of the sign toggles", "-5", 0, 0, '-', 2, "", "5", 0, false},
        {"second separator jumps behind the first", "12,34", 1, 0, ',', 2, "", "12,34", 3, false},
        {"new separator cuts excess digits", "12345", 1, 0, ',', 2, "", "1,23", 2, false},
        {"new separator near the end", "12345", 4, 0, ',', 2, "", "1234,5", 5, false},
        {"digit replaces the selection", "1,23", 2, 2, '9', 2, "", "1,9", 3, false},
        {"digit replaces the whole text", "1,23", 0, 4, '7', 2, "", "7", 1, false},
        // Control keys never delete a decimal first.
        {"backspace at the end", "1,23", 4, 0, BS, 2, "", "1,2", 3, false},
        {"backspace inside full decimals", "1,23", 3, 0, BS, 2, "", "1,3", 2, false},
        {"copy with nothing selected", "1,23", 3, 0, CC, 2, "", "1,23", 3, false},
        {"cut with nothing selected", "1,23", 3, 0, CX, 2, "", "1,23", 3, false},
        {"cut a selection", "1,23", 0, 2, CX, 2, "", "23", 0, false},
        // Pasted text in the module's format.
        {"paste module format", "", 0, 0, CV, 2, "1.234,56", "1234,56", 7, false},
        {"paste point decimal", "", 0, 0, CV, 2, "1234.5", "1234,5", 6, false},
        {"paste foreign grouping and decimal", "", 0, 0, CV, 2, "1,234.567", "1234,56", 7, false},
        {"paste foreign grouping only", "", 0, 0, CV, 2, "1.234.567", "1234567", 7, false},
        {"paste decimals with 0 decimals", "", 0, 0, CV, 0, "12,5", "12", 2, false},
        {"paste letters", "7", 1, 0, CV, 2, "abc", "7", 1, false},
        {"paste a digit into decimals", "1,2", 3, 0, CV, 2, "3", "1,23", 4, false},
        {"paste beyond the decimals", "1,2", 3, 0, CV, 2, "345", "1,23", 4, false},
        {"paste a second separator", "1,2", 1, 0, CV, 2, "5,5", "155,2", 3, false},
        {"paste a negative number", "", 0, 0, CV, 2, " -7", "-7", 2, false},
        // Nothing ever lands in front of the minus sign, also where the value reads as 0.
        {"separator on a selection from the start", "-12345", 0, 1, ',', 2, "", ",12", 1, false},
        {"separator on a longer selection from the start", "-12345", 0, 2, ',', 2, "", ",23", 1, false},
        {"separator in front of a lone minus", "-", 0, 0, ',', 2, "", "-", 0, true},
        {"separator behind a lone minus", "-", 1, 0, ',', 2, "", "-,", 2, false},
        {"digit in front of a lone minus", "-", 0, 0, '5', 2, "", "-", 0, true},
        {"digit in front of minus zero", "-0", 0, 0, '1', 2, "", "-0", 0, true},
        {"paste in front of the sign", "-5", 0, 0, CV, 2, "7", "-5", 0, true},
        {"paste over the sign", "-5", 0, 1, CV, 2, "7", "75", 1, false},
    };
    for (const auto& c : cases) {
        TNumEditLogic l;
        l.Decimals = c.decimals;
        const auto r = l.KeyPress(TNumEditState{c.text, c.selStart, c.selLength}, c.key, c.clipboard);
        EXPECT_EQ(r.State.Text, c.outText) << c.what;
        EXPECT_EQ(r.State.SelStart, c.outCaret) << c.what;
        EXPECT_EQ(r.Beep, c.beep) << c.what;
    }
}

// Pasted texts per kind of field: a rancher code or page number (0 decimals) and a value (2
// decimals). With the comma as the decimal separator a point that groups digits in thousands is a
// thousands separator; a single point that groups nothing is taken for the decimal point.
TEST(NumEditLogic, PastedTextsReadAsTheNumberShown) {
    struct Paste {
        const char* pasted;
        const char* code;  // 0 decimals
        const char* value; // 2 decimals
    };
    const Paste cases[] = {
        {"1.234", "1234", "1234"},
        {"12.345", "12345", "12345"},
        {"123.456.789", "123456789", "123456789"},
        {"1.234,56", "1234", "1234,56"},
        {"-1.234", "-1234", "-1234"},
        {" 12.345 ", "12345", "12345"},
        {"R$ 1.234,50", "1234", "1234,50"},
        {"1234.5", "1234", "1234,5"},     // no grouping: a decimal point
        {"0.123", "0", "0,12"},           // a group never starts with 0
        {"1234.567", "1234", "1234,56"},  // four digits before the point
        {"1.23", "1", "1,23"},
        {"1.2345", "1", "1,23"},
        {"1,234.5", "1234", "1234,5"},    // both kinds: the last is the decimal point
        {"abc", "", ""},                  // no number: nothing is pasted
    };
    for (const Paste& c : cases) {
        for (int decimals : {0, 2}) {
            TNumEditLogic l;
            l.Decimals = decimals;
            const auto r = l.KeyPress(TNumEditState{"", 0, 0}, ui::KEY_CTRL_V, c.pasted);
            EXPECT_EQ(r.State.Text, decimals ? c.value : c.code) << c.pasted << " with " << decimals << " decimals";
        }
    }
    // With the point as the decimal separator, a comma that groups digits is the thousands separator.
    rtl::TFormatSettings saved = rtl::FormatSettings();
    rtl::FormatSettings().DecimalSeparator = '.';
    rtl::FormatSettings().ThousandSeparator = ',';
    TNumEditLogic l;
    EXPECT_EQ(l.Normalize("1,234"), "1234");
    EXPECT_EQ(l.Normalize("1,5"), "1.5");
    rtl::FormatSettings() = saved;
}

TEST(NumEditLogic, CopyAndCutHandTheSelectionToTheClipboard) {
    TNumEditLogic l;
    auto r = l.KeyPress(TNumEditState{"1234,5", 1, 3}, ui::KEY_CTRL_C);
    EXPECT_TRUE(r.ToClipboard);
    EXPECT_EQ(r.Copied, "234");
    EXPECT_EQ(r.State.Text, "1234,5");
    r = l.KeyPress(TNumEditState{"1234,5", 1, 3}, ui::KEY_CTRL_X);
    EXPECT_EQ(r.Copied, "234");
    EXPECT_EQ(r.State.Text, "1,5");
}

TEST(NumEditLogic, TextToValue) {
    TNumEditLogic l;
    l.ComponentName = "NumEdit1";
    const std::vector<std::pair<std::string, double>> cases = {
        {"-1.234,56", -1234.56}, {"12-3", 123}, {"", 0},   {"abc", 0},  {"-abc", 0},
        {",5", 0.5},             {"5,", 5},     {"1,2,3", 1.23}, {"NumEdit1", 0}, {"-0,5", -0.5},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(l.GetValue(text), value) << text;
}

TEST(NumEditLogic, RangeRules) {
    struct R {
        double v, min, max;
        bool pass;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<R> cases = {
        {5, 0, 0, true},     {-5, 0, 0, true},  {5, 1, 0, false},  {0, 1, 0, false}, {-3, 1, 0, false},
        {5, 1, 10, true},    {10, 1, 10, true}, {1, 1, 10, true},  {10.01, 1, 10, false}, {0.5, 1, 10, false},
        {-1, 0, 10, false},  {1e20, 0, 0, false}, {-1e21, 0, 0, false}, {nan, 0, 0, false}, {inf, 0, 0, false},
        {9.99e19, 0, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(TNumEditLogic::InRange(c.v, c.min, c.max), c.pass) << c.v << " " << c.min << " " << c.max;
}

TEST(NumEditLogic, FixedAndNumberForms) {
    TNumEditLogic l;
    EXPECT_EQ(l.FixedText(1234567.5), "1234567,50");
    EXPECT_EQ(l.NumberText(1234567.5), "1.234.567,50");
    EXPECT_EQ(l.NumberText(-1234.5), "-1.234,50");
    EXPECT_EQ(l.FixedText(1e19), "10000000000000000000,00");
    l.Decimals = 0;
    EXPECT_EQ(l.FixedText(1234567.5), "1234568");
    EXPECT_EQ(l.NumberText(999), "999");
}

class NumEditWidget : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApp();
        form = std::make_unique<ui::TForm>();
        edit = new TNumEdit(form.get(), "edtValor");
        other = new ui::TEdit(form.get(), "edtOutro");
        edit->setGeometry(10, 10, 120, 22);
        other->setGeometry(10, 40, 120, 22);
        edit->OnOutOfRange = [this](QObject*) { ++outOfRange; };
        edit->OnExit = [this](QObject*) { ++exits; };
        uitest::ShowActive(form.get());
        other->setFocus();
        QCoreApplication::processEvents();
        outOfRange = exits = 0; // showing the window focused the first control
    }
    std::unique_ptr<ui::TForm> form;
    TNumEdit* edit = nullptr;
    ui::TEdit* other = nullptr;
    int outOfRange = 0, exits = 0;
};

TEST_F(NumEditWidget, TypesFormatsAndPaints) {
    edit->SetValue(1234567.5);
    EXPECT_EQ(edit->Text(), "1234567,50");
    EXPECT_EQ(edit->DisplayText(), "1.234.567,50");
    edit->SetShowSeparator(false);
    EXPECT_EQ(edit->DisplayText(), "1234567,50");

    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->selectedText(), QString("1234567,50")); // entering selects all
    uitest::Type("12.345");
    EXPECT_EQ(edit->Text(), "12,34");
    uitest::Key(Qt::Key_Minus);
    EXPECT_EQ(edit->Text(), "-12,34");
    EXPECT_DOUBLE_EQ(edit->Value(), -12.34);
    uitest::Key(Qt::Key_Home);
    uitest::Type("9"); // nothing in front of the sign
    EXPECT_EQ(edit->Text(), "-12,34");
    uitest::Key(Qt::Key_Tab);
    EXPECT_EQ(uitest::Focused(), other);
    EXPECT_EQ(exits, 1);
}

TEST_F(NumEditWidget, RangeFailureKeepsTheFocusWithoutExit) {
    edit->MinValue = 1;
    edit->MaxValue = 10;
    edit->setFocus();
    uitest::Type("11");
    uitest::Key(Qt::Key_Tab);
    EXPECT_EQ(uitest::Focused(), edit);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(edit->selectedText(), edit->text());
    uitest::Type("7");
    uitest::Key(Qt::Key_Tab);
    EXPECT_EQ(uitest::Focused(), other);
    EXPECT_EQ(exits, 1);
    // Clearing the window's active control runs the same check.
    edit->setFocus();
    uitest::Type("0");
    form->SetActiveControl(nullptr);
    EXPECT_EQ(uitest::Focused(), edit);
    EXPECT_EQ(outOfRange, 2);
}

TEST_F(NumEditWidget, ValuesBeyondFixedNotationAreRefused) {
    edit->SetValue(42);
    edit->SetValue(1e25);
    EXPECT_EQ(edit->Text(), "42,00");
    EXPECT_EQ(outOfRange, 1);
    // Typed digits beyond fixed notation cannot leave the field.
    edit->setFocus();
    uitest::Type("123456789012345678901");
    uitest::Key(Qt::Key_Tab);
    EXPECT_EQ(uitest::Focused(), edit);
    EXPECT_EQ(outOfRange, 2);
}

// A focus that the control it would come from refuses to give up never reaches the field: the field
// is not left either, so its exit handler does not run.
TEST_F(NumEditWidget, NoExitWhereTheFocusNeverArrived) {
    auto* date = new ui::TcxDateEdit(form.get(), "edtDataFim");
    date->setGeometry(10, 70, 120, 22);
    date->show();
    int enters = 0;
    edit->OnEnter = [&](QObject*) { ++enters; };
    date->setFocus();
    date->SetText("31/02/2024");
    ui::TScriptedResponder boxes;
    edit->setFocus(Qt::OtherFocusReason); // from code, as a shortcut or the host moves it
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(uitest::Focused(), date);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(enters, 0);
    // Entered and left for real, the exit runs once.
    date->SetText("28/02/2024");
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
}

// Shift+Insert and the edit's own menu paste through the same clean-up as Ctrl+V.
TEST_F(NumEditWidget, EveryPasteGoesThroughTheCleanUp) {
    edit->SetDecimals(0);
    QGuiApplication::clipboard()->setText("12.345");
    edit->setFocus();
    edit->selectAll();
    uitest::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "12345");
    QGuiApplication::clipboard()->setText("1.234x");
    edit->selectAll();
    uitest::Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(edit->Text(), "1234");
    QGuiApplication::clipboard()->setText("9.876");
    edit->selectAll();
    uitest::PasteFromEditMenu(edit);
    EXPECT_EQ(edit->Text(), "9876");
}

// Text that enters the field other than by its keys follows the keys' rules: composed text (dead
// keys, an input method) is typed character by character, so an accent or a composed letter is
// refused and its digits kept; a dropped text goes through the paste clean-up.
TEST_F(NumEditWidget, ComposedAndDroppedTextFollowTheKeyRules) {
    edit->SetDecimals(0);
    edit->setFocus();
    auto compose = [&](const QString& t) {
        QInputMethodEvent im;
        im.setCommitString(t);
        QCoreApplication::sendEvent(edit, &im);
    };
    // 1, dead acute and space, dead tilde and a, 098.
    uitest::Type("1");
    compose("'");
    compose(QString::fromUtf8("ã"));
    uitest::Type("098");
    EXPECT_EQ(edit->Text(), "1098");
    compose(QString::fromUtf8("5²x"));
    EXPECT_EQ(edit->Text(), "10985");
    // An input method that composes into the field keeps its key handler's say.
    edit->OnKeyPress = [](QObject*, char& k) {
        if (k == '7') k = 0;
    };
    compose("67");
    EXPECT_EQ(edit->Text(), "109856");
    edit->OnKeyPress = nullptr;

    edit->SetText("");
    uitest::DropText(edit, "abc; drop 121098", QPoint(5, 5));
    EXPECT_EQ(edit->Text(), "121098");

    // A key that types a bidirectional control or a character beyond the basic plane is no number.
    uitest::TypeText(QString::fromUtf8("\u202E\u200F\u2066") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(edit->Text(), "121098");
}

// The middle button pastes the primary selection through the same clean-up (only where the
// platform has a primary selection: under X, where the case runs again through zp_x_test).
TEST_F(NumEditWidget, MiddleButtonPastesTheSelectionThroughTheCleanUp) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        if (QGuiApplication::platformName() == "xcb") ZP_MISSING(zp_test::kNeedX, "the X platform offers no primary selection");
        GTEST_SKIP() << "this platform has no primary selection";
    }
    edit->SetDecimals(0);
    edit->setFocus();
    edit->SetText("");
    clipboard->setText("abc; drop 121098", QClipboard::Selection);
    QTest::mouseClick(edit, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(edit->Text(), "121098");
}

TEST_F(NumEditWidget, ClickThatFocusesSelectsAll) {
    edit->SetValue(3.5);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(uitest::Focused(), edit);
    EXPECT_EQ(edit->selectedText(), QString("3,50"));
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(edit->hasSelectedText());
}

} // namespace
