/*
 * Shows a report on screen in a maximized window with page navigation, zoom, print and exit, plus
 * a popup menu that repeats them with shortcuts. Unit start-up registers InstallScreenDevice's
 * callback, which makes a new TF_Preview for each report and runs it modally; unit shutdown clears
 * that callback. Pages are generated on the first focus of the page field during each showing,
 * guarded by Executed, which FormShow resets. The page field and the viewer stay in step in both
 * directions: leaving the field or pressing Enter moves the viewer, and the viewer's page changes
 * write back into the field.
 */
#include "forms/U_Preview.h"

#include "platform/report/Devices.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace forms {

namespace {
// The zoom handler matches the chosen text against its own table, so each item here needs an
// identical text there. Item 0 is the page-width setting the viewer starts with.
const char* const kZoomItems[] = {
    "Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%", "100%", "150%"};

ui::TPanel* LoweredPanel(QWidget* parent, const std::string& name) {
    auto* p = new ui::TPanel(parent, name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    return p;
}

// The focus a control gets when its window opens or comes back arrives as a window activation, which
// the platform's enter events leave out; the page field still has to generate the pages then.
class ActivationFocus : public QObject {
public:
    ActivationFocus(QObject* parent, std::function<void()> onFocus)
        : QObject(parent), onFocus_(std::move(onFocus)) {}

protected:
    // Returns false so the focus event still reaches the control. Only focus arriving by window
    // activation calls the callback.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason)
            onFocus_();
        return false;
    }

private:
    std::function<void()> onFocus_;
};

ui::TSpeedButton* PageButton(QWidget* parent, const std::string& name, const std::string& caption,
                             const std::string& hint) {
    auto* b = new ui::TSpeedButton(parent, name, caption, hint);
    // Without focus, a click leaves focus in the page field, so its exit handler does not jump to
    // whatever page was typed there.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(28, 24);
    return b;
}
} // namespace

TF_Preview::TF_Preview(QWidget* parent) : ui::TForm(parent) {
    SetName("F_Preview");
    SetClassName("TF_Preview");
    SetCaption("Visualização");
    SetClientSize(979, 692);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    ppViewer1 = new rpt::TppViewer(this);
    ppViewer1->setObjectName("ppViewer1");
    ppViewer1->BackgroundColor = palette().color(QPalette::Dark); // button shadow
    ppViewer1->PageColor = palette().color(QPalette::Base);       // window
    ppViewer1->DeadSpace = 30;
    ppViewer1->SetZoomSetting(rpt::TppZoomSetting::zsPageWidth);
    root->addWidget(ppViewer1, 1);

    Panel1 = new ui::TPanel(this, "Panel1");
    auto* statusRow = new QHBoxLayout(Panel1);
    statusRow->setContentsMargins(4, 2, 4, 2);
    L_Status = new ui::TLabel(Panel1, "L_Status", "...");
    statusRow->addWidget(L_Status);
    root->addWidget(Panel1);

    ToolBar1 = new ui::TToolBar(this, "ToolBar1", 87, 50);
    B_Sair = new ui::TSpeedButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
    B_Imprime = new ui::TSpeedButton(ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório");
    for (auto* b : {B_Sair, B_Imprime})
        b->setFocusPolicy(Qt::NoFocus);

    Panel2 = LoweredPanel(ToolBar1, "Panel2");
    auto* pageBox = new QVBoxLayout(Panel2);
    pageBox->setContentsMargins(4, 2, 4, 2);
    Label2 = new ui::TLabel(Panel2, "Label2", "Paginação");
    pageBox->addWidget(Label2);
    auto* pageRow = new QHBoxLayout();
    SpeedButton3 = PageButton(Panel2, "SpeedButton3", "|<", "Primeira página");
    SpeedButton4 = PageButton(Panel2, "SpeedButton4", "<", "Página anterior");
    NumEdit1 = new TNumEdit(Panel2, "NumEdit1");
    SpeedButton5 = PageButton(Panel2, "SpeedButton5", ">", "Próxima página");
    SpeedButton6 = PageButton(Panel2, "SpeedButton6", ">|", "Última página");
    ui::SetHint(NumEdit1, "Ir para a página ...");
    NumEdit1->SetAlignment(TAlignment::taCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    NumEdit1->setFixedWidth(60);
    for (QWidget* w :
         std::initializer_list<QWidget*>{SpeedButton3, SpeedButton4, NumEdit1, SpeedButton5, SpeedButton6})
        pageRow->addWidget(w);
    pageBox->addLayout(pageRow);

    Panel3 = LoweredPanel(ToolBar1, "Panel3");
    auto* zoomBox = new QVBoxLayout(Panel3);
    zoomBox->setContentsMargins(4, 2, 4, 2);
    Label3 = new ui::TLabel(Panel3, "Label3", "Zoom");
    zoomBox->addWidget(Label3);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName("AdrockComboBox1");
    AdrockComboBox1->setEditable(false);
    for (const char* item : kZoomItems)
        AdrockComboBox1->addItem(QString::fromUtf8(item));
    ui::SetHint(AdrockComboBox1, "Zoom");
    zoomBox->addWidget(AdrockComboBox1);

    ToolBar1->Append(B_Sair);
    ToolBar1->Append(B_Imprime);
    ToolBar1->Append(Panel2);
    ToolBar1->Append(Panel3);
    root->addWidget(ToolBar1);
    setTabOrder(NumEdit1, AdrockComboBox1);

    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    // The menu items reuse the buttons' clicks, or move focus to the page field or the zoom list.
    // Ctrl+G focusing the field can therefore trigger page generation through its enter handler.
    Imprime1 = PopupMenu1->Add("Imprime1", "Imprime", ui::ShortCut('P', ui::ssCtrl),
                               [this](QObject*) { B_Imprime->Click(); });
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->Add("Irparapgina1", "Ir para página ...", ui::ShortCut('G', ui::ssCtrl),
                                   [this](QObject*) { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    Zoom1 = PopupMenu1->Add("Zoom1", "Zoom", ui::ShortCut('Z', ui::ssCtrl),
                            [this](QObject*) { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->Add("Sair1", "Sair", ui::ShortCut(ui::VK_ESCAPE, 0),
                            [this](QObject*) { B_Sair->Click(); });
    SetPopupMenu(PopupMenu1);

    // Bindings, as the window's resource binds them.
    OnShow = [this](QObject* s) { FormShow(s); };
    NumEdit1->OnEnter = [this](QObject* s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject* s) { NumEdit1Exit(s); };
    // Activation focus is routed to the same NumEdit1Enter as an ordinary enter, and Executed
    // stops the pages from being generated twice. The filter is parented to NumEdit1, so it lives
    // as long as the field.
    NumEdit1->installEventFilter(new ActivationFocus(
        NumEdit1, [this] { ui::Application().Guard(NumEdit1, [this] { NumEdit1Enter(NumEdit1); }); }));
    NumEdit1->OnKeyDown = [this](QObject* s, ui::Word& k, ui::TShiftState sh) {
        ui::Application().Guard(s, [&] { NumEdit1KeyDown(s, k, sh); });
    };
    SpeedButton3->OnClick = [this](QObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](QObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](QObject* s) { SpeedButton6Click(s); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    // Only a choice of the user runs the zoom handler, never an index set by the code.
    QObject::connect(AdrockComboBox1, &QComboBox::activated, this, [this](int) {
        ui::Application().Guard(AdrockComboBox1, [this] { AdrockComboBox1Change(AdrockComboBox1); });
    });
    // The viewer reports page turns back into the page field and status text into the bottom
    // label.
    ppViewer1->OnPageChange = [this] { ppViewer1PageChange(ppViewer1); };
    ppViewer1->OnStatusChange = [this] { ppViewer1StatusChange(ppViewer1); };

    setWindowState(windowState() | Qt::WindowMaximized);
}

// SetReport runs before ShowModal, so FormShow and page generation work on this report. Execute
// returns when the window closes.
void TF_Preview::Execute(rpt::TppReport* Report) {
    ppViewer1->SetReport(Report);
    ShowModal();
}

void TF_Preview::FormShow(QObject*) {
    Executed = false;
    // Because the zoom list reacts only to activated, this index change does not reset the zoom;
    // it just shows the page-width setting again.
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::NumEdit1Enter(QObject*) {
    if (Executed) return;
    ppViewer1->PrintToDevices();
    // Executed is set only after PrintToDevices returns, so if generation throws, the next entry
    // into the field tries again.
    Executed = true;
}

void TF_Preview::NumEdit1Exit(QObject*) {
    // Out-of-range numbers go to the nearest page; the field then shows the page on view.
    const double typed = NumEdit1->Value();
    // Example: typing 0 or a negative number asks for page 1, 2.5e9 asks for page 1000000000, and
    // 7.9 is truncated to 7.
    ppViewer1->GotoPage(typed < 1 ? 1 : typed > 1e9 ? 1000000000 : static_cast<int>(typed));
    // The field is then overwritten with AbsolutePageNo, so it shows the page the viewer actually
    // settled on. With no pages yet, the typed number stays.
    if (ppViewer1->PageCount() > 0) NumEdit1->SetValue(ppViewer1->AbsolutePageNo());
}

void TF_Preview::NumEdit1KeyDown(QObject*, ui::Word& Key, ui::TShiftState Shift) {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // Exactly Ctrl is required, so Ctrl+Shift+Home only scrolls to the top.
    const bool ctrlOnly = Shift == ui::ssCtrl;
    const int page = ppViewer1->AbsolutePageNo(), last = ppViewer1->PageCount();
    switch (Key) {
    case ui::VK_RETURN:
        NumEdit1Exit(NumEdit1);
        break;
    case ui::VK_PRIOR:
        // Page Up scrolls ten single steps. At the top, it moves to the previous page and shows
        // that page's bottom, so reading flows across page edges.
        if (v->value() > v->minimum()) {
            v->setValue(v->value() - 10 * v->singleStep());
        } else if (page > 1) { // at the top of the first page there is nowhere to go
            ppViewer1->PriorPage();
            v->setValue(v->maximum());
        }
        break;
    case ui::VK_NEXT:
        if (v->value() < v->maximum()) {
            v->setValue(v->value() + 10 * v->singleStep());
        } else if (page < last) { // at the bottom of the last page there is nowhere to go
            ppViewer1->NextPage();
            v->setValue(v->minimum());
        }
        break;
    // Ctrl+Home and Ctrl+End jump to the first and last page; the bare keys scroll within the
    // page.
    case ui::VK_HOME:
        if (ctrlOnly)
            ppViewer1->FirstPage();
        else
            v->setValue(v->minimum());
        break;
    case ui::VK_END:
        if (ctrlOnly)
            ppViewer1->LastPage();
        else
            v->setValue(v->maximum());
        break;
    case ui::VK_LEFT:
        h->setValue(h->value() - h->singleStep());
        break;
    case ui::VK_RIGHT:
        h->setValue(h->value() + h->singleStep());
        break;
    case ui::VK_UP:
        v->setValue(v->value() - v->singleStep());
        break;
    case ui::VK_DOWN:
        v->setValue(v->value() + v->singleStep());
        break;
    default:
        // Keys not listed, digits among them, keep their code and reach the field as typed input.
        return; // left to the field
    }
    // Zeroing Key marks it handled, so the field does not also act on a navigation key.
    Key = 0;
}

void TF_Preview::SpeedButton1Click(QObject*) {
    ppViewer1->Print();
}
void TF_Preview::SpeedButton2Click(QObject*) {
    Close();
}
void TF_Preview::SpeedButton3Click(QObject*) {
    ppViewer1->FirstPage();
}
void TF_Preview::SpeedButton4Click(QObject*) {
    ppViewer1->PriorPage();
}
void TF_Preview::SpeedButton5Click(QObject*) {
    ppViewer1->NextPage();
}
void TF_Preview::SpeedButton6Click(QObject*) {
    ppViewer1->LastPage();
}
void TF_Preview::B_SairClick(QObject*) {
    Close();
}
void TF_Preview::B_ImprimeClick(QObject*) {
    ppViewer1->Print();
}

// A text missing from the table leaves the zoom unchanged. Every entry with zsPercentage passes
// its own percent, so "Tamanho Normal" and "100%" both give 100.
void TF_Preview::AdrockComboBox1Change(QObject*) {
    const std::string item = ui::S(AdrockComboBox1->currentText());
    struct Zoom {
        const char* Item;
        rpt::TppZoomSetting Setting;
        int Percent;
    };
    static const Zoom zooms[] = {
        {"Largura da Página", rpt::TppZoomSetting::zsPageWidth, 0},
        {"Página Inteira", rpt::TppZoomSetting::zsWholePage, 0},
        {"Tamanho Normal", rpt::TppZoomSetting::zsPercentage, 100},
        {"10%", rpt::TppZoomSetting::zsPercentage, 10},
        {"25%", rpt::TppZoomSetting::zsPercentage, 25},
        {"50%", rpt::TppZoomSetting::zsPercentage, 50},
        {"75%", rpt::TppZoomSetting::zsPercentage, 75},
        {"100%", rpt::TppZoomSetting::zsPercentage, 100},
        {"150%", rpt::TppZoomSetting::zsPercentage, 150},
    };
    for (const Zoom& z : zooms) {
        if (item != z.Item) continue;
        if (z.Setting == rpt::TppZoomSetting::zsPercentage)
            ppViewer1->SetZoomPercentage(z.Percent);
        else
            ppViewer1->SetZoomSetting(z.Setting);
        break;
    }
    // Focus returns to the page field, so the navigation keys work again right after a zoom
    // change.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::ppViewer1PageChange(QObject*) {
    NumEdit1->SetValue(ppViewer1->AbsolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject*) {
    L_Status->setText(ui::Q(ppViewer1->Status()));
}

// Each report sent to the screen gets its own new TF_Preview, and the call blocks while that
// window is open.
void InstallScreenDevice() {
    rpt::SetScreenDevice([](rpt::TppReport& report) {
        auto f = ui::NewForm<TF_Preview>();
        f->Execute(&report);
    });
}

} // namespace forms

static void InitU_Preview() {
    forms::InstallScreenDevice();
}
// Registers a null device on shutdown, so reports stop reaching this window once the unit is
// finalized.
static void FinalU_Preview() {
    rpt::SetScreenDevice(nullptr);
}
RTL_UNIT(U_Preview, InitU_Preview, FinalU_Preview);
