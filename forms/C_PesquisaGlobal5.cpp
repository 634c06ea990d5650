/*
 * Builds the locate dialog on TPesquisaFiltroForm, like TF_PesquisaGlobal2, but with "Iniciado"
 * first in the operator list, the Localizar button in the tool bar, and the Enter/F3/Esc menu on
 * the text field itself. Open passes the sort field and true to the base's Executa. Each time
 * Query opens, the columns that pesquisa::IsRowId accepts are hidden. A locate filters through the
 * base's Filtra and then, by the row count, moves to the first row or confirms the only row.
 */
#include "forms/C_PesquisaGlobal5.h"

#include "platform/rtl/Units.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace forms {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : pesquisa::TPesquisaFiltroForm(parent,
                                    {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}) {
    SetClassName("TF_PesquisaGlobal5");
    SetName("F_PesquisaGlobal5");

    // Starts disabled because the field is empty; the textChanged connection below enables it once
    // text is typed.
    B_Localiza = new ui::TSpeedButton(ToolBar1, "B_Localiza", "&Localizar", "Localiza um registro");
    B_Localiza->setEnabled(false);
    B_Localiza->OnClick = [this](QObject* s) { B_LocalizaClick(s); };
    ToolBar1->Append(B_Localiza);

    SearchLayout()->addWidget(Word_Search, 1);
    LarguraDaPesquisa(Word_Search);
    QHBoxLayout* l = PanelLayout();
    l->addWidget(ComboBox1);
    l->addWidget(ComboBox2);
    l->addWidget(RadioMaiuscula);
    l->addWidget(RadioMinuscula);
    l->addWidget(RadioIdentico);
    l->addStretch(1);
    // Wired here to the field's textChanged signal, so the button follows every edit of the text.
    QObject::connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(Word_Search); });

    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    OK1 = PopupMenu1->Add("OK1", "OK", ui::VK_RETURN, [this](QObject*) { B_OK->Click(); });
    Pesquisar1 =
        PopupMenu1->Add("Pesquisar1", "&Localizar", ui::VK_F3, [this](QObject*) { B_Localiza->Click(); });
    Cancela1 =
        PopupMenu1->Add("Cancela1", "Cancela", ui::VK_ESCAPE, [this](QObject*) { B_Cancela->Click(); });
    SetPopupMenu(PopupMenu1);

    // Owned by the text field, so Enter there locates and then hands the focus to the grid.
    PopupMenu2 = new ui::TPopupMenu(Word_Search, "PopupMenu2");
    Localizar1 = PopupMenu2->Add("Localizar1", "Localizar", ui::VK_RETURN, [this](QObject*) {
        B_Localiza->Click();
        DBGrid1->setFocus();
    });
    Localizar2 =
        PopupMenu2->Add("Localizar2", "&Localizar", ui::VK_F3, [this](QObject*) { B_Localiza->Click(); });
    Cancela2 =
        PopupMenu2->Add("Cancela2", "Cancela", ui::VK_ESCAPE, [this](QObject*) { B_Cancela->Click(); });
    ui::SetPopupMenu(Word_Search, PopupMenu2);

    // Runs after every opening, including each one a filter causes, so the hidden columns stay
    // hidden after each search.
    Query.AfterOpen = [this](db::TDataSet& d) { QueryAfterOpen(d); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

rtl::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField,
                                      int DefaultOperator, pgStyle Style, const std::string& OrderField) {
    return Executa(SQL, ResultField, DefaultField, DefaultOperator, Style == pgWordSearch, OrderField, true);
}

void TF_PesquisaGlobal5::MostraPesquisa(bool comPesquisa) {
    B_Localiza->setVisible(comPesquisa);
    Panel1->setVisible(comPesquisa);
    Pesquisar1->setEnabled(comPesquisa);
    // F3 on the window and on the field both stop locating without the panel; Enter on the field
    // (Localizar1) stays enabled.
    Localizar2->setEnabled(comPesquisa);
}

void TF_PesquisaGlobal5::QueryAfterOpen(db::TDataSet& d) {
    for (int i = 0; i < d.FieldCount(); ++i)
        if (pesquisa::IsRowId(d.Fields(i).FieldName())) d.Fields(i).SetVisible(false);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    Filtra();
    // Counted after the filter: 5 rows move to the first, 1 row clicks OK and ends the dialog with
    // it, 0 rows leave the empty grid as it is.
    const int rows = Query.RecordCount();
    if (rows >= 2)
        Query.First();
    else if (rows == 1)
        B_OK->Click();
}

void TF_PesquisaGlobal5::FormShow(QObject*) {
    if (ComPesquisa()) {
        Word_Search->setFocus();
        // The old text is selected, so typing replaces it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->Text().empty());
}

void TF_PesquisaGlobal5::B_SairClick(QObject*) {
    Close();
}

void TF_PesquisaGlobal5::B_SairClick2(QObject*) {
    Close();
}

} // namespace forms

RTL_UNIT(C_PesquisaGlobal5, nullptr, nullptr);
