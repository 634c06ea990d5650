/*
 * Wraps a caller's SELECT so the search dialogs can filter and sort it, and builds the windows
 * that show it. EnvolveComando nests the statement in an outer SELECT followed by two marker
 * lines. MontaFiltro turns the chosen column, operator, case mode and typed text into one WHERE
 * line plus a bound value. AplicaFiltro and OrdenaPorTitulo then replace only the lines after each
 * marker. AbreOuMantem reopens the query and restores the old text and values if the open fails.
 * TPesquisaFiltroForm::Executa must run before Filtra, because it fills colunas_, the only column
 * names Filtra accepts.
 */
#include "forms/PesquisaCore.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace forms::pesquisa {

// ---------------------------------------------------------------------------------------------
// SQL text
// ---------------------------------------------------------------------------------------------

std::string QuotedIdentifier(const std::string& name) {
    // Example: a"b becomes "a""b", so a quote inside the name cannot end the identifier early.
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

bool IsRowId(const std::string& name) {
    // The comparison goes through UpperCase, so rowid and RowId also match.
    return rtl::UpperCase(name) == "ROWID";
}

namespace {

// Scans from the end and returns the index of the last line containing the marker anywhere in it,
// or -1 when no line does.
int ultimaLinhaCom(const rtl::TStringList& linhas, const char* marcador) {
    for (int i = linhas.Count() - 1; i >= 0; --i)
        if (linhas[i].find(marcador) != std::string::npos) return i;
    return -1;
}

// nome is the text offered in the operator list, comparacao the SQL operator, and antes/depois the
// wildcards wrapped around the value.
struct TOperador {
    const char* nome;
    const char* comparacao;
    const char* antes; // wildcard before the value
    const char* depois;
};
constexpr std::array<TOperador, 9> kOperadores = {{
    {"Contendo", "LIKE", "%", "%"},
    {"Iniciado", "LIKE", "", "%"},
    {"Finalizado", "LIKE", "%", ""},
    {"=", "=", "", ""},
    {"<", "<", "", ""},
    {"<=", "<=", "", ""},
    {">", ">", "", ""},
    {">=", ">=", "", ""},
    {"<>", "<>", "", ""},
}};

// Exact, case-sensitive match on nome, so "contendo" is unknown and gives nullptr.
const TOperador* achaOperador(const std::string& operador) {
    for (const auto& o : kOperadores)
        if (operador == o.nome) return &o;
    return nullptr;
}

} // namespace

// Example: sql "select a from t" with orderField " x " gives the lines SELECT * FROM (, select a
// from t, ), the WHERE marker, the ORDER BY marker and ORDER BY "x". Because the outer WHERE and
// ORDER BY act on the subquery's result, they can name its output columns.
rtl::TStringList EnvolveComando(const std::string& sql, const std::string& orderField) {
    rtl::TStringList caller;
    caller.SetText(sql);
    rtl::TStringList out;
    out.Add("SELECT * FROM (");
    out.AddStrings(caller);
    out.Add(")");
    out.Add(kMarcadorWhere);
    out.Add(kMarcadorOrderBy);
    const std::string campo = rtl::Trim(orderField);
    if (!campo.empty()) out.Add("ORDER BY " + QuotedIdentifier(campo));
    return out;
}

// An unknown operator and the three LIKE operators both give false.
bool OperadorDeComparacao(const std::string& operador) {
    const TOperador* o = achaOperador(operador);
    return o && std::string(o->comparacao) != "LIKE";
}

// Example: ("Iniciado", " ab ") gives {"LIKE :ValorPesquisa", "ab%"}; ("=", "5") gives {"=
// :ValorPesquisa", "5"}.
TPredicado Predicado(const std::string& operador, const std::string& valor) {
    const TOperador* o = achaOperador(operador);
    if (!o) throw rtl::EInvalidArgument("Operador de pesquisa desconhecido: " + operador);
    return {std::string(o->comparacao) + " :" + kValorPesquisa, o->antes + rtl::Trim(valor) + o->depois};
}

// Copies the SQL lines, the parameters and the open state before changing anything, so a failure
// can put all three back. If the query was closed on entry, it stays closed after a failure.
void AbreOuMantem(db::TQuery& query, const std::function<void()>& prepara) {
    rtl::TStringList antes;
    antes.Assign(query.SQL().Lines());
    db::TParams valores;
    valores.Assign(query.Params());
    const bool aberta = query.Active();
    try {
        query.Close();
        prepara();
        query.Open();
    } catch (...) {
        query.Close();
        query.SQL().Assign(antes);
        query.Params().AssignValues(valores);
        // A failure while reopening the old statement is swallowed, so the rethrow below still
        // carries the error from the new statement.
        if (aberta) {
            try {
                query.Open();
            } catch (...) {
                // The statement that listed the rows a moment ago: its failure is not the one to tell.
            }
        }
        throw;
    }
}

// Only ftString and ftMemo count as text; every other type compares without UPPER/LOWER.
bool CampoTexto(db::TFieldType t) {
    return t == db::TFieldType::ftString || t == db::TFieldType::ftMemo;
}

// Example: Coluna "Nome" (text), Maiusculas, "Contendo", " jo " gives Linha WHERE UPPER("Nome")
// LIKE :ValorPesquisa and Valor "%JO%". Identico leaves both the column and the value as they are.
TLinhaFiltro MontaFiltro(const TFiltro& f) {
    TLinhaFiltro out;
    // No column means no filter: Linha stays empty and Vincula false. An empty value with a LIKE
    // operator still filters, for example "Contendo" binds "%%".
    if (f.Coluna.empty()) return out;
    std::string valor = rtl::Trim(f.Valor);
    // Compared with an empty text (Null to the database) nothing would pass: list everything.
    if (valor.empty() && OperadorDeComparacao(f.Operador)) return out;

    std::string coluna = QuotedIdentifier(f.Coluna);
    if (f.ColunaTexto && f.Modo == TModoCaixa::Maiusculas) {
        coluna = "UPPER(" + coluna + ")";
        valor = rtl::UpperCase(valor);
    } else if (f.ColunaTexto && f.Modo == TModoCaixa::Minusculas) {
        coluna = "LOWER(" + coluna + ")";
        valor = rtl::LowerCase(valor);
    }
    const TPredicado p = Predicado(f.Operador, valor);
    out.Linha = "WHERE " + coluna + " " + p.Comparacao;
    out.Valor = p.Valor;
    out.Vincula = true;
    return out;
}

rtl::TStringList AplicaFiltro(const rtl::TStringList& linhas, const std::string& linhaFiltro) {
    rtl::TStringList out;
    out.Assign(linhas);
    const int w = ultimaLinhaCom(out, kMarcadorWhere);
    const int o = ultimaLinhaCom(out, kMarcadorOrderBy);
    int at;
    if (w >= 0) {
        // The old marker and filter: up to the sort marker, or to the end when there is none after.
        const int fim = o > w ? o : out.Count();
        for (int i = fim - 1; i >= w; --i)
            out.Delete(i);
        at = w;
    } else {
        // With no WHERE marker, the new marker goes just before the ORDER BY marker, or at the end
        // when there is none.
        at = o >= 0 ? o : out.Count();
    }
    out.Insert(at, kMarcadorWhere);
    // An empty filter leaves only the marker, so every row is listed.
    if (!linhaFiltro.empty()) out.Insert(at + 1, linhaFiltro);
    return out;
}

// Drops the last ORDER BY marker and every line after it, or nothing when there is no marker. It
// then appends a fresh marker and the sort. No direction is written, so the SQL default
// (ascending) applies. The lines before the marker, filter included, stay as they were.
rtl::TStringList OrdenaPorTitulo(const rtl::TStringList& linhas, const std::string& fieldName) {
    rtl::TStringList out;
    out.Assign(linhas);
    const int o = ultimaLinhaCom(out, kMarcadorOrderBy);
    if (o >= 0)
        while (out.Count() > o)
            out.Delete(out.Count() - 1);
    out.Add(kMarcadorOrderBy);
    out.Add("ORDER BY " + QuotedIdentifier(fieldName));
    return out;
}

std::string OrdenaTextoPorColuna(const std::string& texto, const std::string& fieldName) {
    // The text without its final line break.
    std::string t = texto;
    // Removes one trailing CRLF, or else one lone CR or LF.
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0)
        t.resize(t.size() - 2);
    else if (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();

    const std::string baixo = rtl::LowerCase(t);
    const size_t w = baixo.find("where");
    const size_t o = baixo.find("order by");
    // npos is the largest size_t, so min picks whichever clause appears first, or npos when
    // neither does. Both searches are plain substring matches on the lower-cased text.
    const size_t inicio = std::min(w, o);
    std::string base = inicio == std::string::npos ? t : t.substr(0, inicio);
    // Blanks before the old clause go, so that the text does not grow with every click (line breaks
    // stay: one may end a comment).
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t'))
        base.pop_back();

    std::string filtro;
    // The filter is kept only when "where" comes before any "order by". The offsets 5 and 8 are
    // the lengths of "where" and "order by".
    if (w != std::string::npos && (o == std::string::npos || o > w))
        filtro = rtl::Trim(t.substr(w + 5, (o == std::string::npos ? t.size() : o) - (w + 5)));
    std::string ordem;
    // ordem is cut from t, not from the lower-cased copy, so it keeps its original case when
    // compared with the quoted field below.
    if (o != std::string::npos) ordem = rtl::Trim(t.substr(o + 8));

    const std::string campo = QuotedIdentifier(fieldName);
    const std::string asc = " ASC /* ORDER ASC */";
    const std::string desc = " DESC /* ORDER DESC */";
    const std::string direcao = texto.find(" order by " + campo + asc) != std::string::npos ? desc : asc;

    std::string out = base;
    if (!filtro.empty()) out += " where " + filtro;
    // When the statement was already sorted by exactly the quoted field and nothing else, no ORDER
    // BY is appended.
    if (ordem != campo) out += " order by " + campo + direcao;
    return out;
}

// ---------------------------------------------------------------------------------------------
// The common window
// ---------------------------------------------------------------------------------------------

TPesquisaForm::TPesquisaForm(QWidget* parent) : ui::TForm(parent), DataSource1("DataSource1", &Query) {
    SetCaption("Pesquisa ");
    resize(560, 380);
    Query.SetName("Query");
    // DataSource1 is built over &Query in the initializer list. This relies on Query being
    // declared before DataSource1, so it is constructed first.
    Query.SetDatabaseName("Data_Base");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new ui::TToolBar(this, "ToolBar1");
    ToolBar1->setAutoFillBackground(true);
    QPalette pal = ToolBar1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    ToolBar1->setPalette(pal);
    B_OK = new ui::TSpeedButton(ToolBar1, "B_OK", "&OK");
    B_Cancela = new ui::TSpeedButton(ToolBar1, "B_Cancela", "&Cancela");
    B_Tabela = new ui::TSpeedButton(ToolBar1, "B_Tabela", "&Tabela");
    ToolBar1->Append(B_OK);
    ToolBar1->Append(B_Cancela);
    ToolBar1->Append(B_Tabela);
    B_Tabela->setVisible(false);
    B_OK->OnClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject* s) { B_CancelaClick(s); };
    layout->addWidget(ToolBar1);

    Panel1 = new ui::TPanel(this, "Panel1");
    auto* rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(4);
    searchLayout_ = new QHBoxLayout;
    panelLayout_ = new QHBoxLayout;
    rows->addLayout(searchLayout_);
    rows->addLayout(panelLayout_);
    layout->addWidget(Panel1);

    DBGrid1 = new ui::TDBGrid(this, "DBGrid1");
    DBGrid1->SetDataSource(&DataSource1);
    DBGrid1->SetColumnSizing(ui::TDBGrid::TColumnSizing::FitContents);
    DBGrid1->OnDblClick = [this](QObject* s) { DBGrid3D1DblClick(s); };
    layout->addWidget(DBGrid1, 1);
}

TPesquisaForm::~TPesquisaForm() {
    // The grid is a child widget, freed after the data source member: let go of it first.
    DBGrid1->SetDataSource(nullptr);
}

void TPesquisaForm::LarguraDaPesquisa(QWidget* Word_Search) {
    // Minimum width is 30 times the font's average character width.
    Word_Search->setMinimumWidth(Word_Search->fontMetrics().averageCharWidth() * 30);
}

void TPesquisaForm::B_OKClick(QObject*) {
    SetModalResult(ui::mrOk);
}

void TPesquisaForm::B_CancelaClick(QObject*) {
    SetModalResult(ui::mrCancel);
}

// A double click on a row goes through the OK button's own click, so it ends the dialog the same
// way.
void TPesquisaForm::DBGrid3D1DblClick(QObject*) {
    B_OK->Click();
}

// n is 1-based. Fields(n - 1) is read before the empty check, so n must name an existing column
// even when there are no rows.
rtl::Variant TPesquisaForm::ValorColuna(int n) const {
    const db::TField& f = Query.Fields(n - 1);
    return Query.IsEmpty() ? rtl::Variant() : f.Value();
}

// ---------------------------------------------------------------------------------------------
// The marker-line dialogs
// ---------------------------------------------------------------------------------------------

TPesquisaFiltroForm::TPesquisaFiltroForm(QWidget* parent, const std::vector<std::string>& operadores)
    : TPesquisaForm(parent) {
    ComboBox1 = new QComboBox(Panel1);
    ui::SetName(ComboBox1, "ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox2 = new QComboBox(Panel1);
    ui::SetName(ComboBox2, "ComboBox2");
    ComboBox2->setEditable(false);
    for (const auto& o : operadores)
        ComboBox2->addItem(ui::Q(o));
    Word_Search = new ui::TEdit(Panel1, "Word_Search");
    RadioMaiuscula = new QRadioButton(ui::Q("&Maiúsculas"), Panel1);
    ui::SetName(RadioMaiuscula, "RadioMaiuscula");
    RadioMinuscula = new QRadioButton(ui::Q("Mi&núsculas"), Panel1);
    ui::SetName(RadioMinuscula, "RadioMinuscula");
    RadioIdentico = new QRadioButton(ui::Q("&Idêntico"), Panel1);
    ui::SetName(RadioIdentico, "RadioIdentico");
    // Upper case is checked from the start, which matches what ModoCaixa returns when neither of
    // the other two is checked.
    RadioMaiuscula->setChecked(true);

    DBGrid1->OnTitleClick = [this](ui::TColumn& c) { DBGrid1TitleClick(c); };
}

std::string TPesquisaFiltroForm::Predicado(const std::string& operador, const std::string& valor) const {
    return pesquisa::Predicado(operador, valor).Comparacao;
}

TModoCaixa TPesquisaFiltroForm::ModoCaixa() const {
    if (RadioMinuscula->isChecked()) return TModoCaixa::Minusculas;
    if (RadioIdentico->isChecked()) return TModoCaixa::Identico;
    return TModoCaixa::Maiusculas;
}

rtl::Variant TPesquisaFiltroForm::Executa(const std::string& sql, int resultField, int defaultField,
                                          int defaultOperator, bool comPesquisa,
                                          const std::string& orderField, bool semRowId) {
    Query.Close();
    Query.SQL().Assign(EnvolveComando(sql, orderField));
    Query.Open();

    if (comPesquisa) {
        colunas_.clear();
        ComboBox1->clear();
        for (int i = 0; i < Query.FieldCount(); ++i) {
            const db::TField& f = Query.Fields(i);
            colunas_.push_back({f.FieldName(), CampoTexto(f.DataType())});
            ComboBox1->addItem(ui::Q(f.FieldName()));
        }
        // Defaults are 1-based. With 3 columns, defaultField 2 selects index 1, while 0 or 4 gives
        // -1, which the step below turns into 0.
        ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1
                                                                                           : -1);
        ComboBox2->setCurrentIndex(
            defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
        // Removal runs from the last item down, so the indices still to be visited do not shift.
        // colunas_ keeps the ROWID entry, but it can no longer be chosen in the list.
        if (semRowId)
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (IsRowId(ui::S(ComboBox1->itemText(i)))) {
                    const bool escolhida = ComboBox1->currentIndex() == i;
                    ComboBox1->removeItem(i);
                    if (escolhida) ComboBox1->setCurrentIndex(-1);
                }
        // A default out of range or on a hidden ROWID column: the first column offered.
        if (ComboBox1->currentIndex() < 0 && ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
    }
    comPesquisa_ = comPesquisa;
    MostraPesquisa(comPesquisa);

    rtl::Variant result;
    try {
        // The result is read while the query is still open, since ValorColuna reads its fields.
        // The query is closed on both the normal and the exception path.
        if (ShowModal() == ui::mrOk) result = ValorColuna(resultField);
    } catch (...) {
        Query.Close();
        throw;
    }
    Query.Close();
    return result;
}

void TPesquisaFiltroForm::Filtra() {
    ui::TCursorScope hourglass;
    TFiltro filtro;
    const std::string coluna = ui::S(ComboBox1->currentText());
    // Only one of the query's own column names is accepted as a column.
    for (const auto& c : colunas_)
        if (ComboBox1->currentIndex() >= 0 && c.Nome == coluna) {
            // The name must match an entry of colunas_ and something must be selected. Otherwise
            // Coluna stays empty and the filter lists every row.
            filtro.Coluna = c.Nome;
            filtro.ColunaTexto = c.Texto;
            break;
        }
    filtro.Modo = ModoCaixa();
    filtro.Operador = ui::S(ComboBox2->currentText());
    filtro.Valor = Word_Search->Text();
    // An empty or unknown operator with a column chosen makes Predicado throw here, before the
    // query is touched.
    const TLinhaFiltro linha = MontaFiltro(filtro);

    AbreOuMantem(Query, [&] {
        Query.SQL().Assign(AplicaFiltro(Query.SQL().Lines(), linha.Linha));
        // The value is bound after the new text is assigned, because the parameter comes from that
        // text. Without a filter there is no parameter to bind.
        if (linha.Vincula) Query.ParamByName(kValorPesquisa).SetAsString(linha.Valor);
    });
}

void TPesquisaFiltroForm::DBGrid1TitleClick(ui::TColumn& Column) {
    // The column list is rebuilt when the query reopens: keep the name, not the column.
    const std::string campo = Column.FieldName;
    ui::TCursorScope hourglass;
    // Only the lines from the ORDER BY marker on are replaced, so the filter line written by
    // Filtra stays in the statement.
    Query.Close();
    Query.SQL().Assign(OrdenaPorTitulo(Query.SQL().Lines(), campo));
    Query.Open();
}

} // namespace forms::pesquisa
