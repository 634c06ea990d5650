#pragma once
// Search dialog TF_PesquisaGlobal2: wraps the caller's statement between the marker lines, filters
// it by one column with an operator and a case mode, sorts it by a title click and returns one
// column of the chosen row.
#include "forms/PesquisaCore.h"

#include <string>

namespace forms {

class TF_PesquisaGlobal2 : public pesquisa::TPesquisaFiltroForm {
public:
    // Search style: without or with the search panel.
    enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    ui::TSpeedButton* B_Pesquisa;
    ui::TPopupMenu* PopupMenu1; // the window's keys: Enter OK, F3 search, Esc cancel
    ui::TMenuItem* OK1;
    ui::TMenuItem* Pesquisar1;
    ui::TMenuItem* Cancela1;
    ui::TPopupMenu* PopupMenu2; // the search panel's keys: Enter searches and moves to the grid
    ui::TMenuItem* Pesquisar2;
    ui::TMenuItem* Pesquisar3;
    ui::TMenuItem* Cancela2;

    // Shows the rows of SQL; returns column ResultField (1-based) of the confirmed row, Null when
    // cancelled. DefaultField and DefaultOperator (1-based) preselect the filter column and operator.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                      pgStyle Style);

    void B_PesquisaClick(QObject* Sender);
    void FormShow(QObject* Sender);
    // Enables the search button only while there is a search text (bound to no control).
    void Word_SearchChange(QObject* Sender);

protected:
    void MostraPesquisa(bool comPesquisa) override;
};

// The instance the main block creates.
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace forms
