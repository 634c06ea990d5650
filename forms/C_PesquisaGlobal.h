#pragma once
// Search dialog TF_PesquisaGlobal: the caller prepares the query (which may use the parameter
// WordSearch, bound to the search pattern), the dialog lists its rows and returns column
// ResultField of the chosen row; GetResults gives every column of it. The unit also holds
// OrdenaGridPorColuna, the title-click re-sort of any query-backed grid.
#include "forms/PesquisaCore.h"

#include <string>
#include <vector>

class QLabel;
class QRadioButton;

namespace forms {

class TF_PesquisaGlobal : public pesquisa::TPesquisaForm {
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    ui::TEdit* Word_Search;
    ui::TSpeedButton* B_Pesquisa;
    QLabel* Label1;
    QRadioButton* RadioButton1; // "Conteúdo"
    QRadioButton* RadioButton2; // "Iniciado por"
    QRadioButton* RadioButton3; // "Finalizado por"
    ui::TPopupMenu* PopupMenu1; // the grid's keys: Enter OK, F3 search, Esc cancel
    ui::TMenuItem* OK1;
    ui::TMenuItem* Pesquisar1;
    ui::TMenuItem* Cancela1;
    ui::TPopupMenu* PopupMenu2; // the search panel's keys: Enter searches and moves to the grid
    ui::TMenuItem* Pesquisar2;

    // Shows the query's rows; returns column ResultField (1-based) of the confirmed row and keeps
    // every column of it for GetResults; Null when cancelled (GetResults keeps the previous row).
    rtl::Variant Open();
    // Column index (1-based) of the row confirmed last; EListError outside the row's columns.
    rtl::Variant GetResults(int index) const;
    // The search pattern of the typed text and the chosen mode.
    std::string PadraoPesquisa() const;

    void B_PesquisaClick(QObject* Sender);
    void FormShow(QObject* Sender);
    void DBGrid1TitleClick(ui::TColumn& Column);

private:
    void vinculaPadrao();
    std::vector<rtl::Variant> Results;
};

// Re-sorts a query-backed grid by the clicked column: ascending, a second click on the same column
// descending, a third ascending again; the filter and the query's parameters stay. When the new
// text fails, "Erro no filtro!" is shown and the previous text is reopened.
void OrdenaGridPorColuna(ui::TDBGrid* Grid, ui::TColumn& Column);

// The instance the main block creates.
extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace forms
