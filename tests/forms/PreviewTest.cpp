// The preview window: generation on first focus of the page field, navigation, the page field, the
// key table, zoom, status line and popup shortcuts, under the offscreen platform with real key events.
#include "forms/U_Preview.h"
#include "platform/report/Devices.h"
#include "tests/platform/report/SampleLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

using forms::TF_Preview;

namespace {

// Both events go through sendEvent, so the widget's key handling has run by the time Press
// returns, and the checks that follow need no event loop run.
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

QWidget* Focused() {
    return QApplication::focusWidget();
}

// The Qt application object, made here as a host makes it (kept to the end of the process).
void EnsureQtApplication() {
    // Only the first test in the process creates the Qt application; later tests reuse it. The
    // statics keep argc and argv alive for as long as QApplication holds on to them.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "forms_preview_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    ui::Application().EnsureHandle();
}

class Preview : public ::testing::Test {
protected:
    // The report gets its rows and the BeforePrint counter before the viewer receives it, so each
    // test starts with `generated` at zero and no pages built.
    void SetUp() override {
        EnsureQtApplication();
        rows = rpt::sample::MakeRows();
        for (int i = 0; i < 180; ++i)
            rpt::sample::AddRow(*rows, i); // three pages
        rpt::sample::Fill(layout, rows.get());
        // The tests read `generated` as the number of times the preview built its pages; this
        // lambda captures `this`, so it must not outlive the fixture.
        layout.Report.BeforePrint = [this] { ++generated; };
        form = ui::NewForm<TF_Preview>();
        form->ppViewer1->SetReport(&layout.Report);
    }
    // The print dialog hook is cleared before the form goes. PopupShortcutsWorkAnywhereInTheWindow
    // installs one that captures a local counter by reference, and a later test must not reach it.
    // ProcessMessages then handles what the destroyed form left queued.
    void TearDown() override {
        rpt::SetPrintDialog(nullptr);
        form.reset();
        ui::Application().ProcessMessages();
    }
    // If activation does not focus the page field, focus is set by hand. Taking that focus is what
    // the tests expect to trigger generation, so the final assert also means generation has been
    // attempted.
    void Open() {
        form->Show();
        QApplication::setActiveWindow(form.get());
        ui::Application().ProcessMessages();
        if (Focused() != form->NumEdit1) form->NumEdit1->setFocus(Qt::TabFocusReason);
        ui::Application().ProcessMessages();
        ASSERT_EQ(Focused(), form->NumEdit1);
    }
    // At 150 % the page is taller and wider than the window: both scroll bars have a range.
    void Zoom(const QString& item) {
        // An unknown item gives -1, which the assert stops. setCurrentIndex does not emit
        // activated, so the signal is emitted here to run the form's handler as a user's pick
        // would.
        int i = form->AdrockComboBox1->findText(item);
        ASSERT_GE(i, 0);
        form->AdrockComboBox1->setCurrentIndex(i);
        emit form->AdrockComboBox1->activated(i);
        ui::Application().ProcessMessages();
    }
    int Page() const { return form->ppViewer1->AbsolutePageNo(); }
    std::string Field() const { return form->NumEdit1->Text(); }
    QScrollBar* V() const { return form->ppViewer1->verticalScrollBar(); }
    QScrollBar* H() const { return form->ppViewer1->horizontalScrollBar(); }

    std::unique_ptr<rpt::TMemoryRowSource> rows;
    rpt::sample::Layout layout;
    ui::TFormPtr<TF_Preview> form;
    int generated = 0;
};

TEST_F(Preview, WindowAndComponentsAsDesigned) {
    EXPECT_EQ(form->Caption(), "Visualização");
    EXPECT_EQ(form->FindComponent<QWidget>("NumEdit1"), form->NumEdit1);
    std::vector<std::string> items;
    for (int i = 0; i < form->AdrockComboBox1->count(); ++i)
        items.push_back(ui::S(form->AdrockComboBox1->itemText(i)));
    EXPECT_EQ(items, (std::vector<std::string>{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%",
                                               "25%", "50%", "75%", "100%", "150%"}));
    EXPECT_EQ(ui::Hint(form->NumEdit1), "Ir para a página ...");
    EXPECT_EQ(ui::Caption(form->B_Imprime), "&Imprime");
    EXPECT_EQ(ui::S(form->L_Status->text()), "...");
    std::vector<std::pair<std::string, std::string>> menu;
    for (auto* it : form->PopupMenu1->Items())
        menu.emplace_back(ui::Caption(it), ui::ShortCutToText(it->ShortCut()));
    EXPECT_EQ(
        menu,
        (std::vector<std::pair<std::string, std::string>>{
            {"Imprime", "Ctrl+P"}, {"Ir para página ...", "Ctrl+G"}, {"Zoom", "Ctrl+Z"}, {"Sair", "Esc"}}));
}

TEST_F(Preview, PagesAreGeneratedOnceWhenThePageFieldFirstTakesTheFocus) {
    EXPECT_EQ(generated, 0);
    Open();
    EXPECT_TRUE(form->Executed);
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(form->ppViewer1->PageCount(), 3);
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(Field(), "1");
    EXPECT_EQ(ui::S(form->L_Status->text()), form->ppViewer1->Status());
    EXPECT_EQ(form->AdrockComboBox1->currentIndex(), 0);

    // Focus leaves the page field and comes back within the same showing. The count must stay at 1
    // until the window is hidden and opened again.
    form->AdrockComboBox1->setFocus(Qt::TabFocusReason);
    form->NumEdit1->setFocus(Qt::TabFocusReason);
    ui::Application().ProcessMessages();
    EXPECT_EQ(generated, 1);

    // a new showing generates again
    form->hide();
    Open();
    EXPECT_EQ(generated, 2);
}

TEST_F(Preview, ButtonsMoveBetweenPagesAndTheFieldFollows) {
    Open();
    struct Step {
        ui::TSpeedButton* button;
        int page;
    } steps[] = {{form->SpeedButton6, 3}, {form->SpeedButton5, 3}, {form->SpeedButton4, 2},
                 {form->SpeedButton3, 1}, {form->SpeedButton4, 1}, {form->SpeedButton5, 2}};
    for (auto& s : steps) {
        s.button->Click();
        EXPECT_EQ(Page(), s.page) << ui::NameOf(s.button);
        EXPECT_EQ(Field(), std::to_string(s.page));
        EXPECT_EQ(ui::S(form->L_Status->text()), "Página " + std::to_string(s.page) + " de 3");
    }
}

TEST_F(Preview, TypedPageNumberIsShownAndOutOfRangeNumbersAreClamped) {
    Open();
    struct Case {
        const char* typed;
        int page;
    } cases[] = {{"3", 3}, {"2", 2}, {"99", 3}, {"0", 1}, {"", 1}, {"99999999999999", 3}};
    for (auto& c : cases) {
        form->NumEdit1->selectAll();
        // With all the text selected, a backspace empties the field, which is the only way to type
        // the empty case.
        if (!*c.typed) Press(form->NumEdit1, Qt::Key_Backspace, Qt::NoModifier, "\b");
        for (const char* ch = c.typed; *ch; ++ch)
            Press(form->NumEdit1, Qt::Key_0 + (*ch - '0'), Qt::NoModifier, QString(QChar(*ch)));
        ASSERT_EQ(Field(), c.typed);
        Press(form->NumEdit1, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(Page(), c.page) << c.typed;
        EXPECT_EQ(Field(), std::to_string(c.page)) << c.typed;
    }
    // leaving the field moves as well
    form->NumEdit1->SetText("2");
    form->AdrockComboBox1->setFocus(Qt::TabFocusReason);
    ui::Application().ProcessMessages();
    EXPECT_EQ(Page(), 2);
}

// A pasted page number reads as shown: "1.234" is page 1234 (the last page here), not page 1.
TEST_F(Preview, PastedGroupedPageNumberGoesToThatPage) {
    Open();
    struct Case {
        const char* pasted;
        int page;
    } cases[] = {{"1.234", 3}, {"2", 2}, {"1.5", 1}, {"1.000.000", 3}};
    for (auto& c : cases) {
        QGuiApplication::clipboard()->setText(c.pasted);
        form->NumEdit1->selectAll();
        // Character 22 is the control code a keyboard sends with Ctrl+V, so the field sees a real
        // paste shortcut.
        Press(form->NumEdit1, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
        Press(form->NumEdit1, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(Page(), c.page) << c.pasted;
    }
}

TEST_F(Preview, KeyTableOfThePageField) {
    Open();
    Zoom("150%");
    form->NumEdit1->setFocus(Qt::TabFocusReason);
    // These asserts keep every expected value inside the scroll range. For example, a maximum
    // above 40 steps puts mid above 20 steps, so mid ± 10 steps never clamps, and hmid ± one step
    // fits the same way.
    ASSERT_GT(V()->maximum(), 40 * V()->singleStep());
    ASSERT_GT(H()->maximum(), 2 * H()->singleStep());
    const int step = V()->singleStep(), hstep = H()->singleStep();
    const int mid = V()->maximum() / 2, hmid = H()->maximum() / 2;
    // TOP and BOTTOM are negative so they cannot be mistaken for a real position. `pos` resolves
    // them against the live range when each case runs.
    const int TOP = -1, BOTTOM = -2; // placeholders for 0 and the maximum
    struct Case {
        const char* name;
        int page, v;
        int key;
        Qt::KeyboardModifiers mods;
        int wantPage, wantV;
        // Only Left and Right set wantH; every other key must leave the horizontal bar at hmid.
        int wantH = -3; // -3: unchanged
    } cases[] = {
        {"PgUp inside the page", 2, mid, Qt::Key_PageUp, {}, 2, mid - 10 * step},
        {"PgUp at the top", 2, TOP, Qt::Key_PageUp, {}, 1, BOTTOM},
        {"PgUp at the top of the first page", 1, TOP, Qt::Key_PageUp, {}, 1, TOP},
        {"PgDn inside the page", 2, mid, Qt::Key_PageDown, {}, 2, mid + 10 * step},
        {"PgDn at the bottom", 2, BOTTOM, Qt::Key_PageDown, {}, 3, TOP},
        {"PgDn at the bottom of the last page", 3, BOTTOM, Qt::Key_PageDown, {}, 3, BOTTOM},
        {"Ctrl+Home", 3, mid, Qt::Key_Home, Qt::ControlModifier, 1, TOP},
        {"Ctrl+Shift+Home", 2, mid, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 2, TOP},
        {"Home", 2, mid, Qt::Key_Home, {}, 2, TOP},
        {"Ctrl+End", 1, mid, Qt::Key_End, Qt::ControlModifier, 3, TOP},
        {"End", 2, mid, Qt::Key_End, {}, 2, BOTTOM},
        {"Up", 2, mid, Qt::Key_Up, {}, 2, mid - step},
        {"Down", 2, mid, Qt::Key_Down, {}, 2, mid + step},
        {"Left", 2, mid, Qt::Key_Left, {}, 2, mid, hmid - hstep},
        {"Right", 2, mid, Qt::Key_Right, {}, 2, mid, hmid + hstep},
    };
    auto pos = [&](int v) { return v == TOP ? V()->minimum() : v == BOTTOM ? V()->maximum() : v; };
    for (auto& c : cases) {
        form->ppViewer1->GotoPage(c.page);
        // The scroll bars are set after GotoPage, so each case starts from the position it names
        // whatever the page change does to them.
        V()->setValue(pos(c.v));
        H()->setValue(hmid);
        // Focus is checked each time because the keys are sent to the field directly. A focus lost
        // on the way would leave the field's shortcuts untested without the checks noticing.
        ASSERT_EQ(Focused(), form->NumEdit1) << c.name;
        Press(form->NumEdit1, c.key, c.mods);
        EXPECT_EQ(Page(), c.wantPage) << c.name;
        EXPECT_EQ(V()->value(), pos(c.wantV)) << c.name;
        EXPECT_EQ(H()->value(), c.wantH == -3 ? hmid : c.wantH) << c.name;
        EXPECT_EQ(Field(), std::to_string(c.wantPage)) << c.name;
    }
    // other keys are left to the field
    form->NumEdit1->SetText("");
    Press(form->NumEdit1, Qt::Key_2, Qt::NoModifier, "2");
    EXPECT_EQ(Field(), "2");
}

TEST_F(Preview, ZoomListSetsTheViewerAndGivesTheFocusBack) {
    Open();
    Zoom("Tamanho Normal");
    EXPECT_EQ(form->ppViewer1->ZoomPercentage(), 100);
    const double normal = form->ppViewer1->DotsPerMm();
    Zoom("100%");
    EXPECT_DOUBLE_EQ(form->ppViewer1->DotsPerMm(), normal);
    Zoom("50%");
    EXPECT_EQ(form->ppViewer1->ZoomPercentage(), 50);
    Zoom("Página Inteira");
    EXPECT_EQ(form->ppViewer1->ZoomSetting(), rpt::TppZoomSetting::zsWholePage);
    const int vw = form->ppViewer1->viewport()->width(), vh = form->ppViewer1->viewport()->height();
    QImage whole = form->ppViewer1->PageImage();
    // At whole-page zoom the page must fit inside the viewport less a 60-pixel margin on each
    // axis, with one pixel allowed for rounding.
    EXPECT_LE(whole.width(), vw - 60 + 1);
    EXPECT_LE(whole.height(), vh - 60 + 1);
    Zoom("Largura da Página");
    // At page-width zoom the page image is the viewport width less the same 60 pixels, within one
    // pixel.
    EXPECT_NEAR(form->ppViewer1->PageImage().width(), form->ppViewer1->viewport()->width() - 60, 1);
    EXPECT_EQ(Focused(), form->NumEdit1);
}

TEST_F(Preview, PopupShortcutsWorkAnywhereInTheWindow) {
    Open();
    int dialogs = 0;
    // The hook stands in for the print dialog and answers false, so Ctrl+P counts one dialog
    // without printing, and the window must stay visible.
    rpt::SetPrintDialog([&](QPrinter&) {
        ++dialogs;
        return false;
    });
    Press(form->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Focused(), form->AdrockComboBox1);
    Press(form->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Focused(), form->NumEdit1);
    Press(form->NumEdit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(form->isVisible());
    Press(form->NumEdit1, Qt::Key_Escape);
    ui::Application().ProcessMessages();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Preview, ExecuteShowsModallyAndReturnsWhenClosed) {
    bool checked = false;
    // A zero-interval timer fires only once Execute's modal loop runs, so the check runs while the
    // window is shown. Clicking B_Sair then ends the loop so Execute can return.
    QTimer::singleShot(0, [&] {
        ui::Application().ProcessMessages();
        checked = form->Executed && form->ppViewer1->PageCount() == 3;
        form->B_Sair->Click();
    });
    form->Execute(&layout.Report);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Preview, GenerationFailureReachesTheApplicationHandler) {
    class Failing : public rpt::TMemoryRowSource {
    public:
        using TMemoryRowSource::TMemoryRowSource;
        rtl::Variant FieldValue(const std::string& f) const override {
            // The count spans every field read. Once it passes 1200, every further read throws, so
            // generation starts and then fails partway.
            if (++reads > 12 * 100) throw rtl::EDatabaseError("ORA-00942");
            return TMemoryRowSource::FieldValue(f);
        }
        mutable int reads = 0;
    };
    std::vector<std::string> cols;
    for (auto& c : rpt::sample::kColumns)
        cols.push_back(c.Field);
    Failing failing(cols);
    for (int i = 0; i < 180; ++i)
        rpt::sample::AddRow(failing, i); // fails on the second page
    layout.Pipeline.SetSource(&failing);
    std::string shown;
    // The handler only records the message. It is removed straight after Open so later exceptions
    // are not swallowed into `shown`.
    ui::Application().SetOnException([&](QObject*, const std::exception& e) { shown = e.what(); });
    Open();
    ui::Application().SetOnException(nullptr);
    EXPECT_EQ(shown, "ORA-00942");
    EXPECT_FALSE(form->Executed);
    EXPECT_EQ(form->ppViewer1->PageCount(), 0); // no half report
    // With no pages, the next-page button must leave the viewer at page 0 instead of moving.
    form->SpeedButton5->Click();
    EXPECT_EQ(Page(), 0);
    // the next entry into the page field tries again
    layout.Pipeline.SetSource(rows.get());
    form->AdrockComboBox1->setFocus(Qt::TabFocusReason);
    form->NumEdit1->setFocus(Qt::TabFocusReason);
    ui::Application().ProcessMessages();
    EXPECT_TRUE(form->Executed);
    EXPECT_EQ(form->ppViewer1->PageCount(), 3);
}

} // namespace

namespace {

TEST_F(Preview, ScreenDeviceOfTheEngineOpensAPreviewWindow) {
    // Between Initialization and Finalization, a Print with DeviceType "Screen" is expected to
    // open a modal TF_Preview with the three pages. After Finalization the same Print must throw
    // EInvalidOperation.
    unit_U_Preview.Initialization();
    bool shown = false;
    // The timer fires inside the modal loop that Print starts. It finds the window through
    // activeModalWidget and closes it so Print returns.
    QTimer::singleShot(0, [&] {
        ui::Application().ProcessMessages();
        auto* w = dynamic_cast<TF_Preview*>(QApplication::activeModalWidget());
        shown = w && w->ppViewer1->PageCount() == 3;
        if (w) w->B_Sair->Click();
    });
    layout.Report.DeviceType = "Screen";
    layout.Report.Print();
    EXPECT_TRUE(shown);
    unit_U_Preview.Finalization();
    EXPECT_THROW(layout.Report.Print(), rtl::EInvalidOperation);
}

} // namespace
