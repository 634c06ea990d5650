#pragma once
// What the search dialogs share: the SQL text handling over lines (the caller's statement wrapped
// between the marker lines, the filter line with its bound value, the title-click sort and the
// ASC/DESC cycle of OrdenaGridPorColuna) as pure functions, and the common window: tool bar with
// OK and Cancela, search panel, read-only grid over the query on "Data_Base".
//
// No typed value ever becomes SQL text: a filter compares with the parameter :ValorPesquisa, and a
// column is only ever one of the query's own column names, written as a quoted identifier.
#include "platform/db/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grid.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QRadioButton;
class QHBoxLayout;

namespace forms::pesquisa {

// Marker lines: the filter line follows the first directly, the sort line the second.
inline constexpr const char* kMarcadorWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcadorOrderBy = "/* Clausula ORDER BY */";
// The parameter every filter compares with.
inline constexpr const char* kValorPesquisa = "ValorPesquisa";

// Double quotes around the name, embedded double quotes doubled.
std::string QuotedIdentifier(const std::string& name);
// A column named ROWID, in any case.
bool IsRowId(const std::string& name);

// The caller's statement between "SELECT * FROM (" and ")", then the two marker lines and, with an
// order field, "ORDER BY" and the trimmed field as a quoted identifier. The statement's own lines
// stay lines.
rtl::TStringList EnvolveComando(const std::string& sql, const std::string& orderField = {});

// The comparison of a filter operator with :ValorPesquisa and the text bound to it (the value
// trimmed; the LIKE operators add their wildcards). Operators: "Contendo", "Iniciado",
// "Finalizado", "=", "<", "<=", ">", ">=", "<>". An unknown operator raises EInvalidArgument.
struct TPredicado {
    std::string Comparacao; // "LIKE :ValorPesquisa", "<= :ValorPesquisa"
    std::string Valor;      // what is bound to ValorPesquisa
};
TPredicado Predicado(const std::string& operador, const std::string& valor);
bool OperadorDeComparacao(const std::string& operador); // "=", "<", ... (not the LIKE ones)

// Case modes of the filter.
enum class TModoCaixa { Maiusculas, Minusculas, Identico };

// One filter: the column (one of the query's), whether it holds text, the case mode, the operator
// and the typed value.
struct TFiltro {
    std::string Coluna;
    bool ColunaTexto = true;
    TModoCaixa Modo = TModoCaixa::Maiusculas;
    std::string Operador;
    std::string Valor;
};

// The filter line and the value to bind. Upper and lower case apply to text columns only (the
// column through the database's UPPER/LOWER, the typed text with a..z or A..Z converted); numbers
// and dates compare as they are. An empty value with a comparison operator filters nothing.
struct TLinhaFiltro {
    std::string Linha; // empty: no filter
    std::string Valor;
    bool Vincula = false;
};
TLinhaFiltro MontaFiltro(const TFiltro& filtro);

// The statement with its filter replaced: the old WHERE marker and filter line (everything from the
// last WHERE marker up to the last ORDER BY marker) give way to the marker and the new line.
rtl::TStringList AplicaFiltro(const rtl::TStringList& linhas, const std::string& linhaFiltro);

// The statement sorted by a field: the last ORDER BY marker and everything after it give way to the
// marker and "ORDER BY" with the field as a quoted identifier. The filter stays.
rtl::TStringList OrdenaPorTitulo(const rtl::TStringList& linhas, const std::string& fieldName);

// The text step of OrdenaGridPorColuna: the statement up to its first "where"/"order by", its
// filter kept, then a sort by the field: ascending, descending when the text is sorted ascending by
// that field already; no sort when the statement's own sort is exactly that field.
std::string OrdenaTextoPorColuna(const std::string& texto, const std::string& fieldName);

// Whether a field type holds text (filters convert case of text columns only).
bool CampoTexto(db::TFieldType t);

// Closes the query, lets prepara set its new statement and values and opens it. When that fails (a
// search text the database refuses), the statement and values it had come back and it opens on them
// again, so the list stays as it was; the failure then goes on to the caller (the error window).
void AbreOuMantem(db::TQuery& query, const std::function<void()>& prepara);

// ---------------------------------------------------------------------------------------------
// The common window
// ---------------------------------------------------------------------------------------------

class TPesquisaForm : public ui::TForm {
public:
    explicit TPesquisaForm(QWidget* parent = nullptr);
    ~TPesquisaForm() override;

    // Public fields of every search dialog (TableForm is used by none).
    int ResultField = 1;
    bool WordSearch = false;
    ui::TForm* TableForm = nullptr;

    ui::TToolBar* ToolBar1;
    ui::TSpeedButton* B_OK;
    ui::TSpeedButton* B_Cancela;
    ui::TSpeedButton* B_Tabela;
    ui::TPanel* Panel1;
    ui::TDBGrid* DBGrid1;
    db::TQuery Query;
    ui::TDataSource DataSource1;

    virtual void B_OKClick(QObject* Sender);
    virtual void B_CancelaClick(QObject* Sender);
    // Clicks OK (double click on the grid).
    void DBGrid3D1DblClick(QObject* Sender);

protected:
    // Value of column n (1-based) of the current row; Null on an empty query.
    rtl::Variant ValorColuna(int n) const;
    // The search panel: the search text's row on top (the text takes the width of the window, so
    // that what is typed can be read), the row of the search options below it, left to right.
    QHBoxLayout* SearchLayout() const { return searchLayout_; }
    QHBoxLayout* PanelLayout() const { return panelLayout_; }
    // Sets up the search text of a dialog: room for about 30 characters at least.
    static void LarguraDaPesquisa(QWidget* Word_Search);

private:
    QHBoxLayout* searchLayout_;
    QHBoxLayout* panelLayout_;
};

// The marker-line dialogs (TF_PesquisaGlobal2, TF_PesquisaGlobal5): column and operator lists, the
// search text and the case modes, the filter and the title-click sort.
class TPesquisaFiltroForm : public TPesquisaForm {
public:
    TPesquisaFiltroForm(QWidget* parent, const std::vector<std::string>& operadores);

    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    ui::TEdit* Word_Search;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioIdentico;

    // The comparison for an operator (see pesquisa::Predicado).
    std::string Predicado(const std::string& operador, const std::string& valor) const;

    // Sorts by the clicked column, ascending, keeping the filter.
    void DBGrid1TitleClick(ui::TColumn& Column);

protected:
    // Open's shared steps: wraps and opens the statement; with the search panel fills the column
    // list and selects the defaults; shows the window; returns column ResultField of the confirmed
    // row, Null on cancel; closes the query.
    rtl::Variant Executa(const std::string& sql, int resultField, int defaultField, int defaultOperator,
                         bool comPesquisa, const std::string& orderField, bool semRowId);
    // Rebuilds the filter line from the controls and opens the query.
    void Filtra();
    // Shows or hides the search controls (button, panel, menu item).
    virtual void MostraPesquisa(bool comPesquisa) = 0;
    bool ComPesquisa() const { return comPesquisa_; }
    TModoCaixa ModoCaixa() const;

private:
    struct TColunaInfo {
        std::string Nome;
        bool Texto;
    };
    std::vector<TColunaInfo> colunas_;
    bool comPesquisa_ = false;
};

} // namespace forms::pesquisa
