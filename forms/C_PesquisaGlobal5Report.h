#pragma once
// Search dialog TF_PesquisaGlobal5Report: the search of the report filters. The caller fills the
// record parametrosPesquisa and calls Open; the dialog lists the statement's rows, filters them by
// one column (the operators and case modes of TF_PesquisaGlobal5), optionally by an active/inactive
// flag, lets the user mark several rows through a SEL column kept in the query's cache (never
// written to the database), and returns the chosen values as a text list, or none.
#include "forms/C_PesquisaGlobal5.h"
#include "forms/PesquisaCore.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QColor>

class QCheckBox;

namespace forms {

// The settings of one search; LimparParametros puts these defaults back.
struct TParametrosPesquisa {
    std::string Sql;
    // Multiple selection: the column, counted from 0, returned for each marked row.
    rtl::Variant ResultField = 1;
    // 1-based positions of the preselected filter column and operator ("Contendo").
    rtl::Variant DefaultField = 2;
    rtl::Variant DefaultOperator = 3;
    // The column holding the active flag (1 active, 0 inactive); empty: a result column named ATIVO,
    // when there is one.
    std::string nomeCampoAtivo;
    // Not used: the search panel is always shown.
    TF_PesquisaGlobal5::pgStyle Style = TF_PesquisaGlobal5::pgWordSearch;
    // Marks through the statement's first column SEL (1 marked, 0 not).
    bool utilizaMultiplasSelecao = false;
    // Hides the Ativos/Inativos boxes; the filter by them still applies.
    bool EscondeCheckAtivoInativo = false;
};

// A column of the grid's table view: the query column bound to it (empty: none) and its caption.
struct TcxGridColumn {
    std::string Name;
    std::string FieldName;
    std::string Caption;
    bool Visible = true;
};

// The grid's table view: its fixed columns, in order, and the automatic width.
struct TcxGridDBTableView {
    std::vector<TcxGridColumn> Columns;
    bool ColumnAutoWidth = true;
    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    TcxGridColumn* ColumnByName(const std::string& name);
};

// What a cell is painted with.
struct TcxCanvas {
    QColor FontColor;
    QColor BrushColor;
};
struct TcxGridTableDataCellViewInfo {
    int RecordIndex = 0; // 0-based row
    int ColumnIndex = 0; // position in the view
    bool Selected = false;
};

class TF_PesquisaGlobal5Report : public pesquisa::TPesquisaFiltroForm {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;
    void LimparParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

    ui::TSpeedButton* B_Localiza;
    ui::TPopupMenu* PopupMenu1; // the window's keys: F3 search, Enter OK, Esc cancel
    ui::TMenuItem* Pesquisar1;
    ui::TMenuItem* OK1;
    ui::TMenuItem* Cancela1;
    ui::TPopupMenu* PopupMenu2; // the search field's keys: Enter searches and moves to the grid
    ui::TMenuItem* Localizar1;
    ui::TPanel* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    ui::TPanel* pnlMultiplasSelecao;
    ui::TSpeedButton* b_SelecionarTodos;
    ui::TSpeedButton* b_DesmarcarTodos;
    ui::TSpeedButton* b_InverterSelecao;
    ui::TDBGrid* cxGrid1; // the grid widget (DBGrid1 of the common window)
    TcxGridDBTableView cxGrid1DBTableView1;

    // Runs the search of parametrosPesquisa. OK: a new list (the caller owns it) with the values of
    // the current row's columns, or with multiple selection the column ResultField of each marked
    // row (of the only row when there is one). Cancel: none. A failure shows the error and gives
    // none. The parameters are reset in every case.
    std::unique_ptr<rtl::TStringList> Open();

    // The caller's statement between "SELECT T.*  FROM (" and ") T " and the marker lines, opened.
    void PrepararConsulta();

    void B_OKClick(QObject* Sender) override;
    void B_CancelaClick(QObject* Sender) override;
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void Localizar1Click(QObject* Sender);
    // Filters; two or more rows: the first becomes current; exactly one: confirmed; none: stays.
    void B_LocalizaClick(QObject* Sender);
    void chkAtivosClick(QObject* Sender);
    void chkInativosClick(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void Word_SearchKeyDown(QObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    // Marks the row (multiple selection) and confirms; nothing on an empty grid.
    void cxGrid1DBTableView1DblClick(QObject* Sender);
    // Selected row: white on dark blue; otherwise black text for active rows (or without the
    // active filter), red for the others.
    void cxGrid1DBTableView1CustomDrawCell(QObject* Sender, TcxCanvas& ACanvas,
                                           const TcxGridTableDataCellViewInfo& AViewInfo, bool& ADone);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    // Bound to no control of the window.
    void DBGrid3D1DblClick(QObject* Sender);
    void DBGrid1DblClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void B_SairClick2(QObject* Sender);

    // Toggles the mark of a row (a click on its check box), 1-based.
    void AlternaMarca(int recNo);
    // The active-flag column of the running search (the result column's own name); empty: none.
    const std::string& CampoAtivo() const { return campoAtivo_; }

protected:
    void MostraPesquisa(bool comPesquisa) override;

private:
    enum class TMarca { Marca, Desmarca, Inverte };
    void Marca(TMarca m);
    void ColunasDaConsulta();
    void AplicaColunas();
    void AjustaGrade();
    // Confirms now, or once the window runs when it is still being shown.
    void Confirma();

    struct TColuna {
        std::string Nome;
        bool Texto;
    };
    std::vector<TColuna> colunas_;
    std::string campoAtivo_;
    bool multipla_ = false;
    bool ajustando_ = false; // the show step sets the check boxes: no search per box
    bool exibindo_ = false;  // inside the show step
    std::exception_ptr falhaNaExibicao_;
    int ouvinte_ = 0;
};

// The instance the main block creates.
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace forms
