/*
 * Implements the report search dialog, which returns the chosen row's values or, with multiple
 * selection, one column of every marked row. PrepararConsulta wraps the caller's statement in
 * parametrosPesquisa as a subquery followed by the WHERE and ORDER BY marker lines;
 * B_LocalizaClick rebuilds that text, adds the column filter and the active/inactive condition,
 * and reopens. The grid keeps a fixed list of view columns whose bindings and visibility
 * ColunasDaConsulta fills from the query; AplicaColunas and AjustaGrade apply them, the latter
 * again after each data change. The TDesenhoCelula delegate paints rows through the draw handler
 * and toggles the marks kept in the query's SEL field. Open runs the showing and returns a string
 * list, or null on cancel or failure.
 */
#include "forms/C_PesquisaGlobal5Report.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace forms {

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

// The grid has eleven columns: the check box, nine data columns and the hidden active flag.
constexpr int kColunasGrade = 11;
// Index of the last view column, the one that carries the active flag.
constexpr int kColunaAtivo = 10;
// Minimum width of view column 1, the first data column.
constexpr int kLarguraMinimaPrimeira = 50;

// 6956042 as the platform writes a colour (blue, green, red from the high byte down).
const QColor kCorSelecao(10, 36, 106);

bool EhMarcado(const rtl::Variant& v) {
    // Only the text "1" counts as marked; Null, "0" and "" are all unmarked.
    return !v.IsNull() && v.AsString() == "1";
}

// Paints the cells through the window's draw handler and the check boxes of the mark column.
class TDesenhoCelula : public QStyledItemDelegate {
public:
    // form_ is not owned; the delegate itself is parented to the grid.
    TDesenhoCelula(TF_PesquisaGlobal5Report* form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}

    // The draw handler receives the cell's record and column and may change the colours in canvas,
    // or take over the painting through done. The cell is selected when its 0-based row matches
    // the 1-based RecNo: row 2 when RecNo is 3.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        TcxCanvas canvas{opt.palette.color(QPalette::Text), opt.palette.color(QPalette::Base)};
        TcxGridTableDataCellViewInfo info;
        info.RecordIndex = index.row();
        info.ColumnIndex = index.column();
        info.Selected = form_->Query.Active() && index.row() == form_->Query.RecNo() - 1;
        bool done = false;
        form_->cxGrid1DBTableView1CustomDrawCell(form_->cxGrid1, canvas, info, done);
        if (done) return;
        // The background is filled first, then either the check box or the text is drawn over it.
        p->fillRect(opt.rect, canvas.BrushColor);
        if (index.column() == 0) {
            QStyleOptionViewItem box(opt);
            box.features |= QStyleOptionViewItem::HasCheckIndicator;
            // The style draws the tick from the state flags, not from checkState.
            const bool marcado = opt.text == "1";
            box.checkState = marcado ? Qt::Checked : Qt::Unchecked;
            box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
            box.state |= marcado ? QStyle::State_On : QStyle::State_Off;
            QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
            QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, opt.widget);
            // The indicator is centred in the cell instead of sitting at the style's left edge.
            r.moveCenter(opt.rect.center());
            box.rect = r;
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, opt.widget);
            return;
        }
        p->setPen(canvas.FontColor);
        // The text is inset 3 pixels on each side and cut with an ellipsis on the right when it is
        // too wide.
        const QRect text = opt.rect.adjusted(3, 0, -3, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
    }

    // A click on a check box (or Space on it) toggles the row's mark; the data columns are read-only.
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only while the mark column is shown, which ColunasDaConsulta allows with multiple
        // selection.
        if (index.column() == 0 && !form_->cxGrid1->isColumnHidden(0)) {
            const bool clique = e->type() == QEvent::MouseButtonPress &&
                                static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
            const bool espaco =
                e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space;
            if (clique || espaco) {
                // Model rows are 0-based, records 1-based.
                const int recNo = index.row() + 1;
                ui::Application().Guard(form_, [&] { form_->AlternaMarca(recNo); });
                // Returning true consumes the event, so the base delegate never starts an edit.
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

private:
    TF_PesquisaGlobal5Report* form_;
};

} // namespace

// Linear search by column name; returns the first match, or nullptr when no column has that name.
TcxGridColumn* TcxGridDBTableView::ColumnByName(const std::string& name) {
    for (auto& c : Columns)
        if (c.Name == name) return &c;
    return nullptr;
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : pesquisa::TPesquisaFiltroForm(parent,
                                    {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}) {
    SetClassName("TF_PesquisaGlobal5Report");
    SetName("F_PesquisaGlobal5Report");
    resize(526, 380);

    B_Localiza = new ui::TSpeedButton(ToolBar1, "B_Localiza", "&Localizar", "Localiza um registro");
    B_Localiza->setEnabled(false);
    B_Localiza->OnClick = [this](QObject* s) { B_LocalizaClick(s); };
    ToolBar1->Append(B_Localiza);

    // Lives in the search panel; ColunasDaConsulta shows it only when the query has an active
    // flag.
    pnlAtivo = new ui::TPanel(Panel1, "pnlAtivo");
    auto* ativoLayout = new QHBoxLayout(pnlAtivo);
    ativoLayout->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(ui::Q("Ativos"), pnlAtivo);
    ui::SetName(chkAtivos, "chkAtivos");
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(ui::Q("Inativos"), pnlAtivo);
    ui::SetName(chkInativos, "chkInativos");
    ativoLayout->addWidget(chkAtivos);
    ativoLayout->addWidget(chkInativos);
    // A change of a box searches again; the show step sets both without searching per box.
    QObject::connect(chkAtivos, &QCheckBox::toggled, this, [this] {
        // ajustando_ is set while FormShow resets both boxes, so that reset causes one search
        // instead of one per box.
        if (!ajustando_) ui::Application().Guard(this, [this] { chkAtivosClick(chkAtivos); });
    });
    QObject::connect(chkInativos, &QCheckBox::toggled, this, [this] {
        if (!ajustando_) ui::Application().Guard(this, [this] { chkInativosClick(chkInativos); });
    });

    SearchLayout()->addWidget(Word_Search, 1);
    LarguraDaPesquisa(Word_Search);
    QHBoxLayout* l = PanelLayout();
    l->addWidget(ComboBox1);
    l->addWidget(ComboBox2);
    l->addWidget(RadioMaiuscula);
    l->addWidget(RadioMinuscula);
    l->addWidget(RadioIdentico);
    l->addWidget(pnlAtivo);
    l->addStretch(1);
    QObject::connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(Word_Search); });
    ui::Events(Word_Search).OnKeyDown = [this](QObject* s, ui::Word& k, ui::TShiftState sh) {
        Word_SearchKeyDown(s, k, sh);
    };

    // Added to the window's vertical layout when the window has one, and hidden until Open turns
    // multiple selection on.
    pnlMultiplasSelecao = new ui::TPanel(this, "pnlMultiplasSelecao");
    auto* multLayout = new QHBoxLayout(pnlMultiplasSelecao);
    multLayout->setContentsMargins(6, 2, 6, 2);
    b_SelecionarTodos = new ui::TSpeedButton(pnlMultiplasSelecao, "b_SelecionarTodos", "Selecionar Todos",
                                             "Selecionar Todos");
    b_DesmarcarTodos =
        new ui::TSpeedButton(pnlMultiplasSelecao, "b_DesmarcarTodos", "Desmarcar Todos", "Desmarcar Todos");
    b_InverterSelecao = new ui::TSpeedButton(pnlMultiplasSelecao, "b_InverterSelecao", "Inverter Seleção",
                                             "Inverter Seleção");
    b_SelecionarTodos->OnClick = [this](QObject* s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos->OnClick = [this](QObject* s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao->OnClick = [this](QObject* s) { b_InverterSelecaoClick(s); };
    multLayout->addWidget(b_SelecionarTodos);
    multLayout->addWidget(b_DesmarcarTodos);
    multLayout->addWidget(b_InverterSelecao);
    multLayout->addStretch(1);
    if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->addWidget(pnlMultiplasSelecao);
    pnlMultiplasSelecao->setVisible(false);

    // cxGrid1 is the base's DBGrid1 under a second name.
    cxGrid1 = DBGrid1;
    ui::SetName(cxGrid1, "cxGrid1");
    cxGrid1->OnTitleClick = nullptr; // the marks live in the query: no re-query on a title click
    cxGrid1->OnDblClick = [this](QObject* s) { cxGrid1DBTableView1DblClick(s); };
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Parented to the grid, so the grid deletes the delegate.
    cxGrid1->setItemDelegate(new TDesenhoCelula(this, cxGrid1));
    // The mark column holds its check box; the first data column is never narrower than 50.
    cxGrid1->SetColumnFixedWidth(0, cxGrid1->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 14);
    cxGrid1->SetColumnMinWidth(1, kLarguraMinimaPrimeira);
    // Index 0 is the mark column, 1..9 (named Column2..Column10) the data columns, and 10 the
    // active flag: kColunasGrade entries in all.
    cxGrid1DBTableView1.Columns.push_back({"grdColunSelecionado", {}, {}, false});
    for (int i = 2; i <= 10; ++i)
        cxGrid1DBTableView1.Columns.push_back(
            {"cxGrid1DBTableView1Column" + std::to_string(i), {}, {}, true});
    cxGrid1DBTableView1.Columns.push_back({"grdAtivo", {}, {}, false});
    // After the grid's own handling of every change of the query: the view's columns again.
    ouvinte_ = DataSource1.AddListener([this](db::TDataEvent e) {
        if (e != db::TDataEvent::deScroll) AjustaGrade();
    });
    // Applied once here, so the grid has all its columns before any query opens.
    AplicaColunas();

    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    Pesquisar1 =
        PopupMenu1->Add("Pesquisar1", "&Localizar", ui::VK_F3, [this](QObject* s) { Pesquisar1Click(s); });
    OK1 = PopupMenu1->Add("OK1", "OK", ui::VK_RETURN, [this](QObject* s) { OK1Click(s); });
    Cancela1 =
        PopupMenu1->Add("Cancela1", "Cancela", ui::VK_ESCAPE, [this](QObject* s) { Cancela1Click(s); });
    SetPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::TPopupMenu(Word_Search, "PopupMenu2");
    Localizar1 =
        PopupMenu2->Add("Localizar1", "Localizar", ui::VK_RETURN, [this](QObject* s) { Localizar1Click(s); });
    ui::SetPopupMenu(Word_Search, PopupMenu2);

    OnCreate = [this](QObject* s) { FormCreate(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
    OnCloseQuery = [this](QObject* s, bool& c) { FormCloseQuery(s, c); };
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
    // The listener captures this, so it must be removed before the form is gone.
    DataSource1.RemoveListener(ouvinte_);
}

// ---------------------------------------------------------------------------------------------
// The statement and the search
// ---------------------------------------------------------------------------------------------

void TF_PesquisaGlobal5Report::PrepararConsulta() {
    // The text is replaced on a closed query. For a caller's "SELECT A, B FROM X" the lines become
    // "SELECT T.*  FROM (", the caller's text, ") T ", and the two markers, so any earlier filter
    // is dropped and the query reopens unfiltered.
    Query.Close();
    rtl::TStringList sql;
    sql.SetText(parametrosPesquisa.Sql);
    rtl::TStringList linhas;
    linhas.Add("SELECT T.*  FROM (");
    linhas.AddStrings(sql);
    linhas.Add(") T ");
    linhas.Add(pesquisa::kMarcadorWhere);
    linhas.Add(pesquisa::kMarcadorOrderBy);
    Query.SQL().Assign(linhas);
    Query.Open();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) {
    // isHidden reflects the panel's own setting, so it is also right before the window is first
    // shown, when isVisible is still false.
    const bool comAtivo = !pnlAtivo->isHidden();
    const bool ativos = chkAtivos->isChecked();
    const bool inativos = chkInativos->isChecked();
    // With the flag panel in use and both boxes unchecked, no search runs.
    if (comAtivo && !ativos && !inativos) {
        ui::MessageDlg("Informe uma das situações, \"Ativo\" ou \"Inativo\" !",
                       ui::TMsgDlgType::mtInformation, ui::mbOK);
        return;
    }
    // Starts from the unfiltered wrapped text on each search, so filters never accumulate.
    PrepararConsulta();
    {
        ui::TCursorScope hourglass;
        pesquisa::TFiltro filtro;
        const std::string coluna = ui::S(ComboBox1->currentText());
        // Only one of the query's own column names is accepted as a column.
        if (ComboBox1->currentIndex() >= 0)
            for (const auto& c : colunas_)
                if (c.Nome == coluna) {
                    filtro.Coluna = c.Nome;
                    filtro.ColunaTexto = c.Texto;
                    break;
                }
        filtro.Modo = ModoCaixa();
        filtro.Operador = ui::S(ComboBox2->currentText());
        filtro.Valor = Word_Search->Text();
        // No text, no filter: the rows whose column is empty are listed too.
        pesquisa::TLinhaFiltro linha;
        // Text made only of spaces counts as no text.
        if (!rtl::Trim(filtro.Valor).empty()) linha = pesquisa::MontaFiltro(filtro);

        rtl::TStringList sql = pesquisa::AplicaFiltro(Query.SQL().Lines(), linha.Linha);
        // Only when exactly one box is checked; with both checked every row is listed. Ativos adds
        // " = 1 ", Inativos " = 0 ".
        if (comAtivo && ativos != inativos) {
            // The active-flag condition joins the filter line, or stands alone without one.
            const std::string condicao =
                pesquisa::QuotedIdentifier(campoAtivo_) + (ativos ? " = 1 " : " = 0 ");
            int ordem = -1;
            // The last line holding the ORDER BY marker is searched for; the condition goes just
            // before it, or at the end when no line holds it.
            for (int i = sql.Count() - 1; i >= 0 && ordem < 0; --i)
                if (sql[i].find(pesquisa::kMarcadorOrderBy) != std::string::npos) ordem = i;
            // After a filter line the condition is joined with " AND "; without one it opens its
            // own "WHERE ".
            sql.Insert(ordem >= 0 ? ordem : sql.Count(),
                       (linha.Linha.empty() ? "WHERE " : " AND ") + condicao);
        }
        pesquisa::AbreOuMantem(Query, [&] {
            Query.SQL().Assign(sql);
            // The value is bound only when the filter line asks for it.
            if (linha.Vincula) Query.ParamByName(pesquisa::kValorPesquisa).SetAsString(linha.Valor);
        });
    }
    // The same rule as TF_PesquisaGlobal5: two or more rows move to the first, exactly one is
    // confirmed.
    const int rows = Query.RecordCount();
    if (rows >= 2)
        Query.First();
    else if (rows == 1)
        Confirma();
}

void TF_PesquisaGlobal5Report::Confirma() {
    // exibindo_ is true only while FormShow runs its first search.
    if (!exibindo_) {
        B_OK->Click();
        return;
    }
    // A window still being shown cannot end its showing yet.
    QTimer::singleShot(0, this, [this] {
        if (Modal() && isVisible()) B_OK->Click();
    });
}

void TF_PesquisaGlobal5Report::MostraPesquisa(bool comPesquisa) {
    B_Localiza->setVisible(comPesquisa);
    Panel1->setVisible(comPesquisa);
    // Localizar1, the Enter item on the field, stays enabled.
    Pesquisar1->setEnabled(comPesquisa);
}

// ---------------------------------------------------------------------------------------------
// Open
// ---------------------------------------------------------------------------------------------

void TF_PesquisaGlobal5Report::ColunasDaConsulta() {
    // Multiple selection places the query's fields from column 0, up to 11; single selection
    // starts at column 1, up to 10. In single mode 11 fields throw "A consulta tem 11 colunas; a
    // grade mostra no máximo 10".
    const int limite = multipla_ ? kColunasGrade : kColunasGrade - 1;
    if (Query.FieldCount() > limite)
        throw rtl::EInvalidOperation("A consulta tem " + std::to_string(Query.FieldCount()) +
                                     " colunas; a grade mostra no máximo " + std::to_string(limite));

    // The active flag: the caller's column, else a result column named ATIVO.
    const std::string& nome = parametrosPesquisa.nomeCampoAtivo;
    if (!nome.empty()) {
        campoAtivo_ = Query.FieldByName(nome).FieldName();
    } else if (const db::TField* f = Query.FindField("ATIVO")) {
        campoAtivo_ = f->FieldName();
        // The found name is written back, so later steps see the flag as the caller's.
        parametrosPesquisa.nomeCampoAtivo = "ATIVO";
    } else {
        campoAtivo_.clear();
    }
    pnlAtivo->setVisible(!campoAtivo_.empty());
    chkAtivos->setVisible(!parametrosPesquisa.EscondeCheckAtivoInativo);
    chkInativos->setVisible(!parametrosPesquisa.EscondeCheckAtivoInativo);

    // Query column n in grid column n with the check-box column first, else in column n + 1.
    auto& cols = cxGrid1DBTableView1.Columns;
    // Bindings from an earlier Open are cleared before the new fields are placed.
    for (auto& c : cols) {
        c.FieldName.clear();
        c.Caption.clear();
    }
    colunas_.clear();
    ComboBox1->clear();
    // Multiple selection: field 0 goes to the mark column 0. Single: field 0 goes to column 1.
    const int desloca = multipla_ ? 0 : 1;
    for (int i = 0; i < Query.FieldCount(); ++i) {
        const db::TField& f = Query.Fields(i);
        colunas_.push_back({f.FieldName(), pesquisa::CampoTexto(f.DataType())});
        ComboBox1->addItem(ui::Q(f.FieldName()));
        cols[static_cast<size_t>(i + desloca)].FieldName = f.FieldName();
    }
    // Column 10 takes the active flag only when no query field landed there; single selection with
    // 10 fields puts the last field there.
    if (cols[kColunaAtivo].FieldName.empty()) cols[kColunaAtivo].FieldName = campoAtivo_;

    // The active flag is no filter column and is not shown; neither are the unbound columns.
    for (int i = ComboBox1->count() - 1; i >= 0; --i)
        if (!campoAtivo_.empty() && ui::S(ComboBox1->itemText(i)) == campoAtivo_) ComboBox1->removeItem(i);
    for (int i = 0; i < kColunasGrade; ++i) {
        auto& c = cols[static_cast<size_t>(i)];
        // A column is shown only when it is bound and is not the active flag.
        c.Visible = !c.FieldName.empty() && c.FieldName != campoAtivo_;
    }
    // The mark column's visibility follows multiple selection alone, whatever it is bound to.
    cols[0].Visible = multipla_;
    if (multipla_) cols[0].Caption = " ";

    // Automatic width applies with at most three filter columns, counted before SEL is removed
    // below.
    cxGrid1DBTableView1.ColumnAutoWidth = ComboBox1->count() <= 3;
    // SEL, in any letter case, is not offered as a filter column in multiple mode.
    if (multipla_)
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (rtl::UpperCase(ui::S(ComboBox1->itemText(i))) == "SEL") ComboBox1->removeItem(i);
    AplicaColunas();

    const int campo = parametrosPesquisa.DefaultField.AsInteger();
    const int operador = parametrosPesquisa.DefaultOperator.AsInteger();
    // DefaultField is 1-based into the list left after the removals: 3 with five items selects
    // index 2. Out of range falls back to the first item, or none when the list is empty; an
    // operator out of range selects none.
    ComboBox1->setCurrentIndex(campo >= 1 && campo <= ComboBox1->count() ? campo - 1
                                                                         : (ComboBox1->count() > 0 ? 0 : -1));
    ComboBox2->setCurrentIndex(operador >= 1 && operador <= ComboBox2->count() ? operador - 1 : -1);
}

void TF_PesquisaGlobal5Report::AplicaColunas() {
    // Name and caption pairs, in view-column order.
    std::vector<std::pair<std::string, std::string>> fixas;
    for (const auto& c : cxGrid1DBTableView1.Columns)
        fixas.emplace_back(c.FieldName, c.Caption);
    cxGrid1->SetColumns(fixas);
    // Automatic width: the fitted columns spread over the grid; otherwise each fits its content.
    cxGrid1->SetColumnSizing(cxGrid1DBTableView1.ColumnAutoWidth ? ui::TDBGrid::TColumnSizing::FillWidth
                                                                 : ui::TDBGrid::TColumnSizing::FitContents);
    AjustaGrade();
}

void TF_PesquisaGlobal5Report::AjustaGrade() {
    const auto& cols = cxGrid1DBTableView1.Columns;
    // Bounded by both counts, so a grid with fewer columns than the view is not overrun.
    for (int i = 0; i < cxGrid1->ColumnCount() && i < static_cast<int>(cols.size()); ++i)
        cxGrid1->SetColumnVisible(i, cols[static_cast<size_t>(i)].Visible);
    // Column visibility is set first, so the fitting only counts the columns that are shown.
    cxGrid1->FitColumns();
}

std::unique_ptr<rtl::TStringList> TF_PesquisaGlobal5Report::Open() {
    std::unique_ptr<rtl::TStringList> resultado;
    try {
        // Read before PrepararConsulta and ColunasDaConsulta, since the column limit and placement
        // depend on it.
        multipla_ = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla_);
        PrepararConsulta();
        MostraPesquisa(true);
        // The query is open and unfiltered at this point, so its fields can be read.
        ColunasDaConsulta();

        // FormShow stores a failure of its first search here; it is rethrown after ShowModal
        // returns, so the catch below handles it.
        falhaNaExibicao_ = nullptr;
        const int modal = ShowModal();
        if (falhaNaExibicao_) std::rethrow_exception(std::exchange(falhaNaExibicao_, nullptr));

        if (modal == ui::mrOk) {
            auto lista = std::make_unique<rtl::TStringList>();
            // Single selection: every field of the current row as text, in query order.
            if (!multipla_) {
                for (int i = 0; i < Query.FieldCount(); ++i)
                    lista->Add(Query.Fields(i).AsString());
            } else {
                // ResultField goes straight to Fields, the same 0-based index the loops in this
                // file use.
                const db::TField& resultado = Query.Fields(parametrosPesquisa.ResultField.AsInteger());
                // With one row, that row is returned whether it is marked or not.
                if (Query.RecordCount() == 1) {
                    Query.First();
                    lista->Add(resultado.AsString());
                } else {
                    // Otherwise every row whose SEL is "1", in row order. Controls are disabled
                    // during the walk and enabled again on every way out.
                    const db::TField& sel = Query.FieldByName("SEL");
                    Query.DisableControls();
                    try {
                        for (Query.First(); !Query.Eof(); Query.Next())
                            if (EhMarcado(sel.Value())) lista->Add(resultado.AsString());
                    } catch (...) {
                        Query.EnableControls();
                        throw;
                    }
                    Query.EnableControls();
                }
            }
            resultado = std::move(lista);
            // The parameters are cleared only after the values are read; a closing without OK
            // clears them in FormCloseQuery.
            LimparParametros();
        }
        Query.Close();
    } catch (...) {
        resultado.reset();
        LimparParametros();
        Query.Close();
        if (isVisible()) hide();
        ui::Application().HandleException(this);
    }
    return resultado;
}

// ---------------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------------

void TF_PesquisaGlobal5Report::B_OKClick(QObject*) {
    SetModalResult(ui::mrOk);
}

void TF_PesquisaGlobal5Report::B_CancelaClick(QObject*) {
    SetModalResult(ui::mrCancel);
}

void TF_PesquisaGlobal5Report::OK1Click(QObject*) {
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::Cancela1Click(QObject*) {
    B_Cancela->Click();
}

void TF_PesquisaGlobal5Report::Pesquisar1Click(QObject*) {
    B_Localiza->Click();
}

void TF_PesquisaGlobal5Report::Localizar1Click(QObject*) {
    B_Localiza->Click();
    // The focus moves only if the window is still visible, since a locate that finds one row
    // confirms and closes it.
    if (isVisible()) cxGrid1->setFocus();
}

void TF_PesquisaGlobal5Report::chkAtivosClick(QObject*) {
    B_Localiza->Click();
}

void TF_PesquisaGlobal5Report::chkInativosClick(QObject*) {
    B_Localiza->Click();
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->Text().empty());
}

void TF_PesquisaGlobal5Report::Word_SearchKeyDown(QObject*, ui::Word&, ui::TShiftState) {
    // Enter, F3 and Esc are the popup menus' shortcuts; every other key edits the text.
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*) {
    // An empty or closed query makes a double click do nothing.
    if (!Query.Active() || Query.IsEmpty()) return;
    // In multiple mode the double-clicked row is marked before OK, so it is among the returned
    // rows together with any marked before.
    if (multipla_) {
        Query.Edit();
        Query.FieldByName("SEL").SetValue(rtl::Variant(1));
        Query.Post();
    }
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(
    QObject*, TcxCanvas& ACanvas, const TcxGridTableDataCellViewInfo& AViewInfo, bool&) {
    // The current row is always white on the selection colour, without the active check.
    if (AViewInfo.Selected) {
        ACanvas.FontColor = Qt::white;
        ACanvas.BrushColor = kCorSelecao;
        return;
    }
    // Without the flag panel every row is black. Otherwise the row's flag is read straight from
    // the query's rows, without moving the cursor: "1" is black, any other value red, and so is a
    // row whose flag field is not found.
    bool ativo = pnlAtivo->isHidden();
    if (!ativo && Query.Active() && AViewInfo.RecordIndex >= 0 && AViewInfo.RecordIndex < Query.RecordCount())
        if (const db::TField* f = Query.FindField(campoAtivo_))
            ativo = Query.Rows()[static_cast<size_t>(AViewInfo.RecordIndex)][static_cast<size_t>(f->Index())]
                        .AsString() == "1";
    ACanvas.FontColor = ativo ? QColor(Qt::black) : QColor(Qt::red);
}

void TF_PesquisaGlobal5Report::AlternaMarca(int recNo) {
    // A closed query or a record number outside 1..RecordCount is ignored.
    if (!Query.Active() || recNo < 1 || recNo > Query.RecordCount()) return;
    // The clicked row becomes current before Edit, so the edit lands on that row.
    Query.SetRecNo(recNo);
    db::TField& sel = Query.FieldByName("SEL");
    Query.Edit();
    sel.SetValue(rtl::Variant(EhMarcado(sel.Value()) ? 0 : 1));
    Query.Post();
}

void TF_PesquisaGlobal5Report::Marca(TMarca m) {
    if (!Query.Active() || Query.IsEmpty()) return;
    // The current record is remembered and restored after the walk over every row.
    const int atual = Query.RecNo();
    db::TField& sel = Query.FieldByName("SEL");
    Query.DisableControls();
    try {
        for (Query.First(); !Query.Eof(); Query.Next()) {
            Query.Edit();
            // Marca sets 1 and Desmarca 0 on every row; Inverte flips each row by EhMarcado's
            // rule.
            const bool marca = m == TMarca::Marca || (m == TMarca::Inverte && !EhMarcado(sel.Value()));
            sel.SetValue(rtl::Variant(marca ? 1 : 0));
            Query.Post();
        }
        Query.SetRecNo(atual);
    } catch (...) {
        // A pending edit is cancelled and the controls are enabled again before the exception
        // moves on.
        if (Query.State() == db::TDataSetState::dsEdit) Query.Cancel();
        Query.EnableControls();
        throw;
    }
    Query.EnableControls();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*) {
    Marca(TMarca::Marca);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*) {
    Marca(TMarca::Desmarca);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*) {
    Marca(TMarca::Inverte);
}

void TF_PesquisaGlobal5Report::FormCreate(QObject*) {
    // The parameters start empty; the caller fills parametrosPesquisa before calling Open.
    LimparParametros();
}

void TF_PesquisaGlobal5Report::FormShow(QObject*) {
    Word_Search->setFocus();
    Word_Search->selectAll();
    // While set, Confirma defers the confirmation of a single row that the first search finds.
    exibindo_ = true;
    try {
        {
            // Each showing starts with active rows only; the earlier ajustando_ value is restored
            // after the reset.
            const bool antes = std::exchange(ajustando_, true);
            chkInativos->setChecked(false);
            chkAtivos->setChecked(true);
            ajustando_ = antes;
        }
        // The first search runs during the showing, with whatever text is in the field.
        B_Localiza->Click();
    } catch (...) {
        // Open reports it once the showing ends.
        falhaNaExibicao_ = std::current_exception();
        // The showing is cancelled once control returns to the event loop, and only if the window
        // is still modal and visible.
        QTimer::singleShot(0, this, [this] {
            if (Modal() && isVisible()) B_Cancela->Click();
        });
    }
    exibindo_ = false;
}

void TF_PesquisaGlobal5Report::FormCloseQuery(QObject*, bool& CanClose) {
    CanClose = true;
    // Any closing other than OK clears the parameters; the OK path leaves them for Open, which
    // clears them after reading the result.
    if (ModalResult() != ui::mrOk) LimparParametros();
}

void TF_PesquisaGlobal5Report::DBGrid3D1DblClick(QObject*) {
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::DBGrid1DblClick(QObject*) {
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::B_SairClick(QObject*) {
    Close();
}

void TF_PesquisaGlobal5Report::B_SairClick2(QObject*) {
    Close();
}

} // namespace forms

RTL_UNIT(C_PesquisaGlobal5Report, nullptr, nullptr);
