#pragma once
// Search dialog TF_PesquisaGlobal5: as TF_PesquisaGlobal2, with a sort field, the search button in
// the tool bar, ROWID columns hidden, and a filter that finds exactly one row confirming it at once.
#include "forms/PesquisaCore.h"

#include <string>

namespace forms {

class TF_PesquisaGlobal5 : public pesquisa::TPesquisaFiltroForm {
public:
    // Search style: without or with the search panel.
    enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    ui::TSpeedButton* B_Localiza;
    ui::TPopupMenu* PopupMenu1; // the window's keys: Enter OK, F3 search, Esc cancel
    ui::TMenuItem* OK1;
    ui::TMenuItem* Pesquisar1;
    ui::TMenuItem* Cancela1;
    ui::TPopupMenu* PopupMenu2; // the search field's keys: Enter searches and moves to the grid
    ui::TMenuItem* Localizar1;
    ui::TMenuItem* Localizar2;
    ui::TMenuItem* Cancela2;

    // Shows the rows of SQL, sorted by OrderField when given; returns column ResultField (1-based)
    // of the confirmed row, Null when cancelled.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                      pgStyle Style, const std::string& OrderField);

    // Filters; two or more rows: the first becomes current; exactly one: confirmed; none: stays.
    void B_LocalizaClick(QObject* Sender);
    void FormShow(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    // Close the window (bound to no control).
    void B_SairClick(QObject* Sender);
    void B_SairClick2(QObject* Sender);

protected:
    void MostraPesquisa(bool comPesquisa) override;

private:
    void QueryAfterOpen(db::TDataSet& DataSet);
};

// The instance the main block creates.
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace forms
