#include "platform/ui/DateEdit.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>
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
