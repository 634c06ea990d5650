/*
 * A window that lists the rows of the accounting-inconsistency table in a grid, with a row-count
 * footer below it, and prints the same query as a report. The constructor wires query to data
 * source to grid, makes every data-source event refresh the footer, builds the report bands on a
 * pipeline over that same query, and opens the query last. FormCreate fetches the company name and
 * the period from the server. RelatorioBeforePrint copies those two strings into the header labels
 * at print time, so they hold empty text until FormCreate has run.
 */
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"

#include "frame/U_FuncoesGerais.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace frame {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// Every report text uses Arial; size is in points.
rpt::TFontSpec fonte(double size, bool bold = false, bool italic = false) {
    rpt::TFontSpec f;
    f.Name = "Arial";
    f.Size = size;
    f.Bold = bold;
    f.Italic = italic;
    return f;
}

// Adds a label of height 4 to the band and returns it, so callers can adjust it further or keep
// its address.
rpt::TppLabel& rotulo(rpt::TppBand& b, const std::string& name, const std::string& caption, double left,
                      double top, const rpt::TFontSpec& f) {
    auto& l = b.Add<rpt::TppLabel>(name);
    l.Caption = caption;
    l.Left = left;
    l.Top = top;
    l.Font = f;
    l.Height = 4;
    return l;
}

// A horizontal line spanning width, drawn along the top edge of its 0.5-high box.
void linha(rpt::TppBand& b, const std::string& name, double top, double width) {
    auto& l = b.Add<rpt::TppLine>(name);
    l.Position = rpt::TppLinePosition::lpTop;
    l.Left = 0;
    l.Top = top;
    l.Width = width;
    l.Height = 0.5;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : forms::TF_Single_Form5(parent) {
    SetName("F_ProcessarContabilizacaoInconsistencia");
    SetClassName("TF_ProcessarContabilizacaoInconsistencia");
    SetCaption("Inconsistências Contábeis");
    SetClientSize(885, 560);

    ToolBar1->AddDivider("ToolButton1");
    B_Imprime = AddToolButton("B_Imprime", "&Imprime", "");
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };

    Q_Inconsistencia.SetDatabaseName("Data_Base");
    // substr cuts descricao_erro to 250 characters as DESCRICAO for the grid; the report memo uses
    // the full DESCRICAO_ERRO.
    for (const char* l :
         {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
          "  from zepra_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie"})
        Q_Inconsistencia.SQL().Add(l);
    DS_Inconsistencia.SetDataSet(&Q_Inconsistencia);

    cxGrid1 = new ui::TcxGridSite(this, "cxGrid1");
    // Columns are bound by field name. DESCRICAO is last, and it is the column the header
    // stretches.
    cxGrid1->SetColumns({{"CODIGO_EMPRESA", "Empresa"},
                         {"DATA", "Data"},
                         {"CHAVE", "Chave"},
                         {"ESPECIE", "Espécie"},
                         {"DOCUMENTO", "Documento"},
                         {"DESCRICAO", "Descrição"}});
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->SetDataSource(&DS_Inconsistencia);
    cxGrid1DBTableView1Footer = new ui::TLabel(this, "cxGrid1DBTableView1Footer");
    cxGrid1DBTableView1Footer->setIndent(4);

    if (auto* l = qobject_cast<QVBoxLayout*>(layout())) {
        // The grid takes the room the base window leaves under its tool bar.
        if (l->count() > 1) delete l->takeAt(l->count() - 1);
        l->addWidget(cxGrid1, 1);
        l->addWidget(cxGrid1DBTableView1Footer);
    }
    // Every data-source event recomputes the count and the column widths, so opening or refreshing
    // the query updates the footer.
    DS_Inconsistencia.AddListener([this](db::TDataEvent) { AtualizaRodape(); });

    // The query is opened last because its open event reaches AtualizaRodape, which needs the grid
    // and footer created above.
    MontaRelatorio();
    Q_Inconsistencia.Open();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The data source is a member, destroyed before the base window's destructor runs, so the grid
    // drops its pointer to it first.
    cxGrid1->SetDataSource(nullptr);
}

// The ",0" part prints the count with thousands grouping after the literal "Total:". For example,
// 1234 prints as Total:1.234 where the separator is a dot, and 0 prints as Total:0.
std::string TF_ProcessarContabilizacaoInconsistencia::TextoRodape(int linhas) {
    return rtl::FormatFloat("Total:,0", linhas);
}

void TF_ProcessarContabilizacaoInconsistencia::AtualizaRodape() {
    // A closed query counts as 0 rows, so the footer can be filled before Open.
    const int n = Q_Inconsistencia.Active() ? Q_Inconsistencia.RecordCount() : 0;
    cxGrid1DBTableView1Footer->setText(ui::Q(TextoRodape(n)));
    const int widths[] = {76, 74, 69, 126, 146};
    // Only the first five columns get fixed widths, capped by ColumnCount; the sixth takes what
    // the stretch leaves.
    for (int i = 0; i < 5 && i < cxGrid1->ColumnCount(); ++i)
        cxGrid1->setColumnWidth(i, widths[i]);
}

void TF_ProcessarContabilizacaoInconsistencia::MontaRelatorio() {
    Q_Relatorio.UserName = "Q_Relatorio";
    // The pipeline reads the same query as the grid, so the report prints the same rows in the
    // same order.
    Q_Relatorio.SetDataSet(&Q_Inconsistencia);
    Relatorio.DataPipeline = &Q_Relatorio;
    Relatorio.BeforePrint = [this] { RelatorioBeforePrint(); };
    auto& ps = Relatorio.PrinterSetup;
    ps.PaperWidth = 210;
    ps.PaperHeight = 297;
    ps.Orientation = rpt::TOrientation::poPortrait;
    ps.MarginTop = ps.MarginLeft = ps.MarginRight = 6.35;
    ps.MarginBottom = 19.05;
    ps.DocumentName = "Relação Inconsistências Contabilização";
    const double largura = ps.PrintableWidth();

    auto& h = Relatorio.Header();
    h.Height = 27;
    auto& titulo =
        rotulo(h, "ppLabel1", "Relação Inconsistências Contabilização", largura, 0.5, fonte(14, true));
    titulo.Alignment = rpt::TAlignment::taRightJustify;
    titulo.Height = 6;
    linha(h, "ppLine1", 7.5, largura);
    rotulo(h, "ppLabel2", "Empresa:", 0.79, 9, fonte(9, false, true));
    // The two addresses are kept so RelatorioBeforePrint can fill these labels; "-" is only their
    // initial text.
    pplbEmpresa = &rotulo(h, "pplbEmpresa", "-", 16, 9, fonte(9, false, true));
    rotulo(h, "ppLabel3", "Período:", 0.79, 14, fonte(9, false, true));
    pplbPeriodo = &rotulo(h, "pplbPeriodo", "-", 16, 14, fonte(9, false, true));
    linha(h, "ppLine2", 20, largura);
    const std::pair<const char*, double> colunas[] = {{"Empresa", 0.79},    {"Data", 13.23},
                                                      {"Chave", 40.22},     {"Espécie", 49.48},
                                                      {"Documento", 86.52}, {"Descrição", 107.95}};
    // The six column headers are named ppLabel4 to ppLabel9, following ppLabel1 to ppLabel3 above;
    // the footer continues at ppLabel10.
    int n = 4;
    for (auto [texto, left] : colunas)
        rotulo(h, "ppLabel" + std::to_string(n++), texto, left, 21, fonte(8));
    linha(h, "ppLine3", 25.5, largura);

    auto& d = Relatorio.Detail();
    d.Height = 4.5;
    struct Campo {
        const char* nome;
        const char* campo;
        double left, width;
        bool direita;
    };
    // CODIGO_EMPRESA and CHAVE are right-aligned; Clip keeps every field's text within its width.
    const Campo campos[] = {{"ppDBText1", "CODIGO_EMPRESA", 0.53, 11.11, true},
                            {"ppDBText2", "DATA", 13.23, 16.93, false},
                            {"ppDBText3", "CHAVE", 30.96, 17.46, true},
                            {"ppDBText4", "ESPECIE", 49.21, 35.98, false},
                            {"ppDBText5", "DOCUMENTO", 86.52, 20.64, false}};
    for (const auto& c : campos) {
        auto& t = d.Add<rpt::TppDBText>(c.nome);
        t.DataField = c.campo;
        t.Left = c.left;
        t.Width = c.width;
        t.Top = 0.5;
        t.Height = 3.5;
        t.Font = fonte(8);
        t.Clip = true;
        if (c.direita) t.Alignment = rpt::TAlignment::taRightJustify;
    }
    auto& memo = d.Add<rpt::TppDBMemo>("ppDBMemo1");
    memo.DataField = "DESCRICAO_ERRO";
    memo.Left = 107.95;
    memo.Width = 85.46;
    memo.Top = 0.5;
    memo.Height = 3.5;
    memo.Font = fonte(8);
    // Set to stretch, so a long error text is not cut at the fixed 3.5 height of the other fields.
    memo.Stretch = true;

    auto& f = Relatorio.Footer();
    f.Height = 6;
    linha(f, "ppLine4", 0.5, largura);
    rotulo(f, "ppLabel10", "Zepra - Sistemas Corporativos - RB", 0.79, 1.5, fonte(9));
    rotulo(f, "ppLabel11", "Emissão:", 120, 1.5, fonte(9));
    // Print date and page number are filled by the report itself.
    auto& data = f.Add<rpt::TppSystemVariable>("ppSystemVariable1");
    data.VarType = rpt::TppVarType::vtDate;
    data.Left = 135;
    data.Top = 1.5;
    data.Height = 4;
    data.Font = fonte(9);
    rotulo(f, "ppLabel12", "Pag.:", 168, 1.5, fonte(9));
    auto& pag = f.Add<rpt::TppSystemVariable>("ppSystemVariable2");
    pag.VarType = rpt::TppVarType::vtPageNo;
    pag.Left = 177;
    pag.Top = 1.5;
    pag.Height = 4;
    pag.Font = fonte(9);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender) {
    forms::TF_Single_Form5::FormCreate(Sender);
    // A current company of zero or below gives "<Todas>" through NomeEmpresa.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().AsFloat());
    // The server date is fetched twice, once for each end, so both ends normally show the same
    // day, as in "dd/mm/yyyy a dd/mm/yyyy".
    sPeriodoContabil = rtl::DateToStr(DataServidor());
    sPeriodoContabil += " a ";
    sPeriodoContabil += rtl::DateToStr(DataServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* Sender) {
    forms::TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
    // Printing always goes to the printer, with no preview.
    Relatorio.DeviceType = "Printer";
    Relatorio.Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}

} // namespace frame

RTL_UNIT(U_ProcessarContabilizacaoInconsistencia, nullptr, nullptr);
