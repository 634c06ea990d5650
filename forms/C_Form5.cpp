/*
 * Implements the single window on top of the global form. The window is made resizable, the Sair
 * button and its Esc menu shortcut close it, and Enter moves the focus. Events are routed to the
 * virtual handlers, so descendants can override them. The name of the form shown last is kept in
 * one process-wide string, set on show and cleared on destroy.
 */
#include "forms/C_Form5.h"

#include "platform/ui/Grid.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace forms {

namespace {
std::string& lastShown() {
    static std::string name;
    return name;
}
} // namespace

const std::string& TF_Single_Form5::LastShownForm() { return lastShown(); }

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    SetName("F_Single_Form5");
    SetClassName("TF_Single_Form5");
    // Sizeable border with system menu and minimize box.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // The form sees keys before its controls, which FormKeyPress needs to turn Enter into a field
    // move.
    KeyPreview = true;

    B_Sair = AddToolButton("B_Sair", "&Sair", "Fechar a tela");
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    PopupMenu3 = new ui::TPopupMenu(this, "PopupMenu3");
    // Esc goes through B_Sair->Click, so an override of B_SairClick in a descendant also applies
    // to Esc.
    Sair1 = PopupMenu3->Add("Sair1", "&Sair", ui::VK_ESCAPE, [this](QObject* s) { Sair1Click(s); });
    SetPopupMenu(PopupMenu3);

    OnCreate = [this](QObject* s) { FormCreate(s); };
    OnDestroy = [this](QObject* s) { FormDestroy(s); };
    OnKeyPress = [this](QObject* s, char& k) { FormKeyPress(s, k); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TF_Single_Form5::B_SairClick(QObject*) { Close(); }

void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->Click(); }

void TF_Single_Form5::FormCreate(QObject*) { ui::Application().ProcessMessages(); }

void TF_Single_Form5::FormShow(QObject*) { lastShown() = Name(); }

// Destroying any single window clears the name, even if another window was shown after it.
void TF_Single_Form5::FormDestroy(QObject*) { lastShown().clear(); }

void TF_Single_Form5::FormKeyPress(QObject*, char& Key) {
    if (Key != ui::KEY_ENTER) return;
    QWidget* active = ActiveControl();
    // Grid sites and memos keep Enter; a data grid moves to its next column and gets the key too.
    if (dynamic_cast<ui::TcxGridSite*>(active) || qobject_cast<QPlainTextEdit*>(active) ||
        qobject_cast<QTextEdit*>(active))
        return;
    if (auto* grid = dynamic_cast<ui::TDBGrid*>(active)) {
        grid->NextColumn();
        return;
    }
    // Clearing Key keeps Enter from the control; the focus then moves to the next control in tab
    // order.
    Key = 0;
    SelectNext(true);
}

} // namespace forms
