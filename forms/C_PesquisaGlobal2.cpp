/*
 * Builds the filtering search dialog on TPesquisaFiltroForm: the search field, the search button,
 * the column and operator combos, and the case-mode radios in one row, plus two popup menus for
 * the shortcuts. Open hands the statement and the caller's choices to the base's Executa, which
 * drives the showing. MostraPesquisa is the base's hook to show or hide the search controls. The
 * button and its shortcuts all end in the base's Filtra.
 */
#include "forms/C_PesquisaGlobal2.h"

#include "platform/rtl/Units.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace forms {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// The order of this list fixes what a 1-based DefaultOperator selects: here 1 is "Contendo", while
// TF_PesquisaGlobal5 uses the same number for "Iniciado".
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : pesquisa::TPesquisaFiltroForm(parent,
                                    {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}) {
    SetClassName("TF_PesquisaGlobal2");
    SetName("F_PesquisaGlobal2");

    B_Pesquisa = new ui::TSpeedButton(Panel1, "B_Pesquisa", "&Pesquisar");
    B_Pesquisa->OnClick = [this](QObject* s) { B_PesquisaClick(s); };
    SearchLayout()->addWidget(Word_Search, 1);
    SearchLayout()->addWidget(B_Pesquisa);
    LarguraDaPesquisa(Word_Search);
    QHBoxLayout* l = PanelLayout();
    l->addWidget(ComboBox1);
    l->addWidget(ComboBox2);
    l->addWidget(RadioMinuscula);
    l->addWidget(RadioMaiuscula);
    l->addWidget(RadioIdentico);
    l->addStretch(1);

    // Owned by the window rather than the grid, so Enter, F3 and Esc are the window's shortcuts.
    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    OK1 = PopupMenu1->Add("OK1", "OK", ui::VK_RETURN, [this](QObject*) { B_OK->Click(); });
    Pesquisar1 =
        PopupMenu1->Add("Pesquisar1", "&Pesquisar", ui::VK_F3, [this](QObject*) { B_Pesquisa->Click(); });
    Cancela1 =
        PopupMenu1->Add("Cancela1", "Cancela", ui::VK_ESCAPE, [this](QObject*) { B_Cancela->Click(); });
    SetPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::TPopupMenu(Panel1, "PopupMenu2");
    // Enter in the panel searches, then hands the focus to the grid.
    Pesquisar2 = PopupMenu2->Add("Pesquisar2", "Pesquisar", ui::VK_RETURN, [this](QObject*) {
        B_Pesquisa->Click();
        DBGrid1->setFocus();
    });
    Pesquisar3 =
        PopupMenu2->Add("Pesquisar3", "&Pesquisar", ui::VK_F3, [this](QObject*) { B_Pesquisa->Click(); });
    Cancela2 =
        PopupMenu2->Add("Cancela2", "Cancela", ui::VK_ESCAPE, [this](QObject*) { B_Cancela->Click(); });
    ui::SetPopupMenu(Panel1, PopupMenu2);

    OnShow = [this](QObject* s) { FormShow(s); };
}

rtl::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField,
                                      int DefaultOperator, pgStyle Style) {
    // The style becomes the base's with-search flag. This form passes no sort field and false
    // where TF_PesquisaGlobal5 passes its OrderField and true.
    return Executa(SQL, ResultField, DefaultField, DefaultOperator, Style == pgWordSearch, {}, false);
}

void TF_PesquisaGlobal2::MostraPesquisa(bool comPesquisa) {
    B_Pesquisa->setVisible(comPesquisa);
    Panel1->setVisible(comPesquisa);
    // Both F3 items are disabled without the panel, so F3 has no effect in pgSingle.
    Pesquisar1->setEnabled(comPesquisa);
    Pesquisar3->setEnabled(comPesquisa);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) {
    Filtra();
}

void TF_PesquisaGlobal2::FormShow(QObject*) {
    // Focus moves only when the field is shown inside the window and enabled, so a pgSingle
    // showing, with the panel hidden, leaves the focus where it is.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::Word_SearchChange(QObject*) {
    // An empty text disables the button; any character, even a space, enables it.
    B_Pesquisa->setEnabled(!Word_Search->Text().empty());
}

} // namespace forms

RTL_UNIT(C_PesquisaGlobal2, nullptr, nullptr);
