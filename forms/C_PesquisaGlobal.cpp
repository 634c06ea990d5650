/*
 * Builds the search dialog on the shared search form: a text field with a search button, three
 * radio buttons for how the text is matched, and popup menus that carry the keyboard shortcuts of
 * the grid and of the search panel. The caller prepares Query. On show, when the search panel is
 * used, the pattern from PadraoPesquisa is bound to the WordSearch parameter and the query is
 * reopened. Open runs the dialog modally, copies the confirmed row into Results for GetResults,
 * and closes the query whether it returns or throws. OrdenaGridPorColuna re-sorts any grid whose
 * data set is a query.
 */
#include "forms/C_PesquisaGlobal.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace forms {

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : pesquisa::TPesquisaForm(parent) {
    SetClassName("TF_PesquisaGlobal");
    SetName("F_PesquisaGlobal");

    Word_Search = new ui::TEdit(Panel1, "Word_Search");
    // FormShow clears this text again before every showing.
    Word_Search->SetText("%");
    B_Pesquisa = new ui::TSpeedButton(Panel1, "B_Pesquisa", "&Pesquisar");
    B_Pesquisa->OnClick = [this](QObject* s) { B_PesquisaClick(s); };
    Label1 = new ui::TLabel(Panel1, "Label1", "Modo de Pesquisa:");
    RadioButton1 = new QRadioButton(ui::Q("Conteúdo"), Panel1);
    ui::SetName(RadioButton1, "RadioButton1");
    ui::SetHint(RadioButton1, "Considera o conteúdo do campo para executar a pesquisa");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(ui::Q("Iniciado por"), Panel1);
    ui::SetName(RadioButton2, "RadioButton2");
    ui::SetHint(RadioButton2, "Considera o início do campo para executar a pesquisa");
    RadioButton3 = new QRadioButton(ui::Q("Finalizado por"), Panel1);
    ui::SetName(RadioButton3, "RadioButton3");
    ui::SetHint(RadioButton3, "Considera o final do campo para executar a pesquisa");
    // Stretch factor 1 gives the free width of the row to the text field.
    SearchLayout()->addWidget(Word_Search, 1);
    SearchLayout()->addWidget(B_Pesquisa);
    LarguraDaPesquisa(Word_Search);
    QHBoxLayout* l = PanelLayout();
    l->addWidget(Label1);
    l->addWidget(RadioButton1);
    l->addWidget(RadioButton2);
    l->addWidget(RadioButton3);
    l->addStretch(1);

    // Owned by the grid, so these shortcuts belong to the grid.
    PopupMenu1 = new ui::TPopupMenu(DBGrid1, "PopupMenu1");
    // Goes through B_OK->Click so the button's own handler decides the result.
    OK1 = PopupMenu1->Add("OK1", "OK", ui::VK_RETURN, [this](QObject*) { B_OK->Click(); });
    Pesquisar1 =
        PopupMenu1->Add("Pesquisar1", "&Pesquisar", ui::VK_F3, [this](QObject*) { B_Pesquisa->Click(); });
    Cancela1 =
        PopupMenu1->Add("Cancela1", "Cancela", ui::VK_ESCAPE, [this](QObject*) { B_Cancela->Click(); });
    ui::SetPopupMenu(DBGrid1, PopupMenu1);

    PopupMenu2 = new ui::TPopupMenu(Panel1, "PopupMenu2");
    // Enter in the panel searches, then moves the focus to the grid, so the next Enter reaches the
    // grid's menu and confirms the current row.
    Pesquisar2 = PopupMenu2->Add("Pesquisar2", "Pesquisar", ui::VK_RETURN, [this](QObject*) {
        B_Pesquisa->Click();
        DBGrid1->setFocus();
    });
    ui::SetPopupMenu(Panel1, PopupMenu2);

    DBGrid1->OnTitleClick = [this](ui::TColumn& c) { DBGrid1TitleClick(c); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

// The text is trimmed and upper-cased, then wrapped by mode: " abc " gives "ABC%" for Iniciado
// por, "%ABC" for Finalizado por, and "%ABC%" for Conteúdo. Conteúdo is also the result when
// neither of the other two buttons is checked. Empty text gives "%%", "%" or "%".
std::string TF_PesquisaGlobal::PadraoPesquisa() const {
    const std::string texto = rtl::UpperCase(rtl::Trim(Word_Search->Text()));
    if (RadioButton2->isChecked()) return texto + "%";
    if (RadioButton3->isChecked()) return "%" + texto;
    return "%" + texto + "%";
}

void TF_PesquisaGlobal::vinculaPadrao() {
    // The caller's statement may leave the parameter out.
    if (db::TParam* p = Query.Params().FindParam("WordSearch")) p->SetAsString(PadraoPesquisa());
}

void TF_PesquisaGlobal::FormShow(QObject*) {
    // F3 only searches while the search panel is in use.
    Pesquisar1->setEnabled(WordSearch);
    // Each showing starts with an empty text, so the first pattern bound is built from nothing,
    // e.g. "%%" in Conteúdo mode.
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        // The parameter is bound before the reopen below, so the first listing already uses the
        // pattern.
        vinculaPadrao();
    } else {
        Panel1->setVisible(false);
    }
    // Close before Open forces the statement to run again even if the caller left the query open.
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*) {
    // vinculaPadrao is handed to pesquisa::AbreOuMantem as the step to run, so each click rebinds
    // the pattern from the current text and mode.
    pesquisa::AbreOuMantem(Query, [this] { vinculaPadrao(); });
}

rtl::Variant TF_PesquisaGlobal::Open() {
    rtl::Variant result;
    try {
        if (ShowModal() == ui::mrOk) {
            result = ValorColuna(ResultField);
            // Results is replaced only on a confirmation: 3 fields give Results[0..2] filled from
            // columns 1..3, so GetResults(1) is column 1. A cancel leaves the previous row.
            Results.assign(static_cast<size_t>(Query.FieldCount()), rtl::Variant());
            for (int i = 0; i < Query.FieldCount(); ++i)
                Results[static_cast<size_t>(i)] = ValorColuna(i + 1);
        }
    } catch (...) {
        // The query is closed before the exception moves on, so a failure never leaves it open.
        Query.Close();
        throw;
    }
    Query.Close();
    return result;
}

rtl::Variant TF_PesquisaGlobal::GetResults(int index) const {
    // Valid indexes are 1..size. Before any confirmation the vector is empty and every index
    // throws.
    if (index < 1 || index > static_cast<int>(Results.size()))
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return Results[static_cast<size_t>(index - 1)];
}

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::TColumn& Column) {
    OrdenaGridPorColuna(DBGrid1, Column);
}

void OrdenaGridPorColuna(ui::TDBGrid* Grid, ui::TColumn& Column) {
    // A null grid, or a data set that is not a db::TQuery, makes the call a no-op.
    auto* query = Grid ? dynamic_cast<db::TQuery*>(Grid->DataSet()) : nullptr;
    if (!query) return;
    // Reopening rebuilds the grid's columns: keep the name, not the column.
    const std::string campo = Column.FieldName;
    ui::TCursorScope hourglass;

    // The current text is kept so it can be reopened if the sorted text fails.
    const std::string anterior = query->SQL().Text();
    const bool comParametros = query->ParamCount() > 0;
    db::TParams parametros;
    // The parameter values are copied before the text changes and put back after each SetText, so
    // the reopened statement keeps the caller's values.
    if (comParametros) parametros.Assign(query->Params());
    auto reabre = [&](const std::string& texto) {
        query->SQL().SetText(texto);
        if (comParametros) query->Params().AssignValues(parametros);
        query->Close();
        query->Open();
    };
    try {
        reabre(pesquisa::OrdenaTextoPorColuna(anterior, campo));
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const std::exception&) {
        // Any other std::exception shows the message and reopens the previous text; if that reopen
        // fails too, its exception propagates.
        ui::MessageDlg("Erro no filtro!", ui::TMsgDlgType::mtError, ui::mbOK);
        reabre(anterior);
    }
}

} // namespace forms

RTL_UNIT(C_PesquisaGlobal, nullptr, nullptr);
