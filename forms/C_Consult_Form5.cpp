/*
 * Implements the consultation window and the query re-sort triggered by its column titles. The
 * constructor adds a divider and four buttons after the inherited Sair button, and wires only
 * Localizar here. The print dialog is built on first request. CliqueTitulo rewrites the grid's
 * query text through OrdenaPorCampo, which relies on the marker comment lines, and then reopens
 * the query.
 */
#include "forms/C_Consult_Form5.h"

#include "platform/db/DBTables.h"
#include "platform/report/Spooler.h"
#include "platform/rtl/SysUtils.h"

#include <QPrintDialog>
#include <QPrinter>

namespace forms {

rtl::TStringList OrdenaPorCampo(const rtl::TStringList& sql, const std::string& fieldName) {
    rtl::TStringList out;
    out.Assign(sql);
    // Searched from the end so the last ORDER BY marker is the one replaced. Example: lines
    // SELECT…, WHERE marker, ORDER BY marker and ORDER BY "A", with field B, give marker 2. The
    // last two lines go, and the new ones end in ORDER BY "B".
    int marker = -1;
    for (int i = out.Count() - 1; i >= 0; --i)
        if (out[i].find(kClausulaOrderBy) != std::string::npos) {
            marker = i;
            break;
        }
    if (marker > 0) {
        while (out.Count() > marker) out.Delete(out.Count() - 1);
    } else {
        // Without a usable marker the WHERE marker is appended. Both markers are SQL comments, so
        // the text still runs.
        out.Add(kClausulaWhere);
    }
    out.Add(kClausulaOrderBy);
    // A field named a"b gives ORDER BY "a""b".
    out.Add("ORDER BY \"" + rtl::StringReplace(fieldName, "\"", "\"\"", rtl::rfReplaceAll) + "\"");
    return out;
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent) {
    SetName("F_Consult_Form5");
    SetClassName("TF_Consult_Form5");
    SetCaption("F_Consult_Form5");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    ui::SetHint(B_Sair, "Fechar a janela");
    // Appended after the inherited separator and Sair button, so these buttons follow them in the
    // toolbar.
    Divider1 = ToolBar1->AddDivider("ToolButton1");
    B_Localiza = AddToolButton("B_Localiza", "&Localizar", "Localiza um registro");
    B_Localiza->OnClick = [this](QObject* s) { B_LocalizaClick(s); };
    b_detalhe = AddToolButton("b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
    b_imprime = AddToolButton("b_imprime", "&Imprime", "Imprimir os dados da consulta");
    b_grafico = AddToolButton("b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
    b_grafico->setVisible(false);
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

QPrintDialog* TF_Consult_Form5::PrintDialog1() {
    if (!printDialog_) {
        // The spooler is asked first: Qt's print support would wait for good on one that does not answer.
        rpt::PrinterForPrint({});
        printDialog_ = std::make_unique<QPrintDialog>(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_.get();
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) { SetActiveControl(nullptr); }

void TF_Consult_Form5::CliqueTitulo(ui::TColumn& Column) {
    // The hourglass is restored when the scope ends, whether on return or on an error thrown by
    // Open.
    ui::TCursorScope hourglass(ui::TCursor::crHourGlass);
    // Columns without a grid, and grids whose data set is not a TQuery, are left unsorted.
    auto* query = Column.Grid ? dynamic_cast<db::TQuery*>(Column.Grid->DataSet()) : nullptr;
    if (!query) return;
    query->SQL().Assign(OrdenaPorCampo(query->SQL().Lines(), Column.FieldName));
    query->Open();
}

} // namespace forms
