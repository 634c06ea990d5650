#include "reports/U_RRelacaoCompraGadoPeriodo.h"

#include "forms/C_PesquisaGlobal5.h"
#include "frame/U_FuncoesGerais.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QImage>

namespace reports {

TF_RRelacaoCompraGadoPeriodo* F_RRelacaoCompraGadoPeriodo = nullptr;

namespace {

// The report's name: the window's caption, and the title of its print job and of its PDF.
const char* const kNomeRelatorio = "ABT027 - Relação Compra Gado por Período";

const char* const kCompanyQuery[] = {
    "select /*PRG# 3404*/ * from(",
    "select codigo_empresa,",
    "       TRIM(to_char(codigo_empresa,'09')||' - '||razao_social) razao_social",
    "from zepra_fis.empresa",
    " where   ZEPRA.PERMISSAO_EMPRESA(codigo_empresa) = 1",
    "",
    ")order by razao_social",
};

const char* const kRancherSearch =
    "select distinct e.id_entidade \"Código\", e.nome \"Nome\"\r\n"
    "from zepra_ven.v_entidade e, zepra_pec.pecuarista p\r\n"
    "where e.id_entidade = p.id_entidade\r\n"
    "order by e.nome";

struct Column {
    const char* heading;
    const char* field;
    const char* label;
    double left, width;
    rpt::TAlignment alignment;
    const char* format;
    bool number; // a number too wide for its column is printed smaller, never cut
};
constexpr auto L = rpt::TAlignment::taLeftJustify;
constexpr auto R = rpt::TAlignment::taRightJustify;
const Column kColumns[] = {
    {"O.C.", "id_ordem_compra_gado", "O.C.", 0.53, 6.70, L, "", true},
    {"Nota", "nota_entrada", "Nota", 8.47, 6.88, R, "", true},
    {"Data Compra", "DATA_COMPRA", "Data Compra", 16.75, 13.76, L, "", false},
    {"Data Abate", "DATA_ABATE", "Data Abate", 31.36, 11.38, L, "", false},
    {"Pecuarista", "PECUARISTA_CODIGO", "Pecuarista", 43.70, 10.58, R, "", true},
    {"Razão Social", "PECUARISTA_NOME", "Razão Social", 55.24, 35.67, L, "", false},
    {"CPF/CNPJ", "PECUARISTA_CPF_CNPJ", "CNPJ/CPF", 92.09, 18.79, L, "", false},
    {"Propriedade Rural", "PROPRIEDADE_DESCRICAO", "Propriedade Rural", 111.83, 27.79, L, "", false},
    {"Cidade", "PROPRIEDADE_CIDADE", "Cidade", 140.22, 25.24, L, "", false},
    {"UF", "PROPRIEDADE_UF", "UF", 166.06, 3.18, L, "", false},
    {"Cabeças", "QUANTIDADE_CABECAS", "Cabeças", 170.67, 8.73, R, "", true},
    {"Valor Total Nota", "TOTAL_ACERTO_NF", "Valor Total Nota", 180.44, 16.31, R, "#,0.00;-#,0.00", true},
};
// The smallest type a number is printed in to fit its box (points): a nine-digit invoice or a
// ten-digit order still prints whole in the narrowest columns. A number too wide even then prints as
// a mark, never cut.
constexpr double kMenorFonteNumero = 3;

template <class T>
T& Text(rpt::TppBand& band, const std::string& name, double left, double top, double width, double height,
        double size, bool bold = false, bool italic = false, rpt::TAlignment alignment = L) {
    T& t = band.Add<T>(name);
    t.Left = left;
    t.Top = top;
    t.Width = width;
    t.Height = height;
    t.Font.Size = size;
    t.Font.Bold = bold;
    t.Font.Italic = italic;
    t.Alignment = alignment;
    return t;
}

void Line(rpt::TppBand& band, const std::string& name, double top, double width) {
    auto& l = band.Add<rpt::TppLine>(name);
    l.Top = top;
    l.Width = width;
    l.Height = 0.5;
    l.Position = rpt::TppLinePosition::lpTop;
}

} // namespace

TF_RRelacaoCompraGadoPeriodo::TF_RRelacaoCompraGadoPeriodo(QWidget* parent)
    : forms::TF_Print_Form5(parent), DS_Empresa("DS_Empresa", &Q_Empresa), DataSource1("DataSource1", &Query1),
      ppBDEPipeline1(&Query1) {
    SetClassName("TF_RRelacaoCompraGadoPeriodo");
    SetName("F_RRelacaoCompraGadoPeriodo");
    SetCaption(kNomeRelatorio);
    setFixedSize(480, 184);
    B_Exportar->setVisible(true);

    Q_Empresa.SetName("Q_Empresa");
    Q_Empresa.SetDatabaseName("Data_Base");
    Q_Empresa.SQL().BeginUpdate();
    for (const char* s : kCompanyQuery) Q_Empresa.SQL().Add(s);
    Q_Empresa.SQL().EndUpdate();

    Query1.SetName("Query1");
    Query1.SetDatabaseName("data_base");
    Query1.SQL().Assign(ReportQueryLines());
    Query1.ParamByName("p_data_inicio").SetDataType(db::TFieldType::ftDate);
    Query1.ParamByName("p_data_fim").SetDataType(db::TFieldType::ftDate);
    Query1.ParamByName("p_codigo_empresa").SetDataType(db::TFieldType::ftFloat);
    Query1.ParamByName("p_id_entidade").SetDataType(db::TFieldType::ftFloat);
    Query1.AfterOpen = [this](db::TDataSet& ds) { Query1AfterOpen(ds); };

    const int top = 56;
    lblEmpresa = new ui::TLabel(this, "lblEmpresa", "Empresa");
    lblEmpresa->setGeometry(16, top, 80, 16);
    DBLookupComboEmpresa = new ui::TDBLookupComboBox(this, "DBLookupComboEmpresa");
    DBLookupComboEmpresa->setGeometry(16, top + 16, 448, 22);
    DBLookupComboEmpresa->SetListSource(&DS_Empresa);
    DBLookupComboEmpresa->SetFields("CODIGO_EMPRESA", "RAZAO_SOCIAL");
    DBLookupComboEmpresa->OnChange = [this](QObject*) { companyLost_ = false; };

    Label2 = new ui::TLabel(this, "Label2", "Período");
    Label2->setGeometry(16, top + 44, 80, 16);
    edtDataInicio = new ui::TcxDateEdit(this, "edtDataInicio");
    edtDataInicio->setGeometry(16, top + 60, 96, 22);
    edtDataFim = new ui::TcxDateEdit(this, "edtDataFim");
    edtDataFim->setGeometry(120, top + 60, 96, 22);

    Label5 = new ui::TLabel(this, "Label5", "Pecuarista");
    Label5->setGeometry(232, top + 44, 80, 16);
    edtPecuarista = new forms::TNumEdit(this, "edtPecuarista");
    edtPecuarista->setGeometry(232, top + 60, 72, 22);
    edtPecuarista->SetAlignment(forms::TAlignment::taRightJustify);
    edtPecuarista->SetDecimals(0);
    edtPecuarista->SetShowSeparator(false);
    edtPecuarista->OnExit = [this](QObject* s) { edtPecuaristaExit(s); };
    // A code too long to be a number is no rancher's: told as an unknown one, and the field keeps
    // the focus until it holds a code that was looked up.
    edtPecuarista->OnOutOfRange = [this](QObject*) { PecuaristaNaoEncontrado(); };
    btnPecuarista = new ui::TSpeedButton(this, "btnPecuarista", "...");
    btnPecuarista->setGeometry(306, top + 60, 22, 22);
    btnPecuarista->setFocusPolicy(Qt::NoFocus);
    btnPecuarista->OnClick = [this](QObject* s) { btnPecuaristaClick(s); };
    txtPecuarista = new ui::TLabel(this, "txtPecuarista", "<Todos>");
    txtPecuarista->setGeometry(332, top + 64, 140, 16);
    txtPecuarista->setStyleSheet("color: navy; font-weight: bold;");

    setTabOrder(DBLookupComboEmpresa, edtDataInicio);
    setTabOrder(edtDataInicio, edtDataFim);
    setTabOrder(edtDataFim, edtPecuarista);

    // Visualiza and Imprime go through the base window's guard; Exportar shares the handler.
    B_Visualiza->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Exportar->OnClick = [this](QObject* s) { B_VisualizaClick(s); };

    BuildReport();
}

TF_RRelacaoCompraGadoPeriodo::~TF_RRelacaoCompraGadoPeriodo() {
    if (F_RRelacaoCompraGadoPeriodo == this) F_RRelacaoCompraGadoPeriodo = nullptr;
}

TLayoutCompraGado MontaLayoutCompraGado(rpt::TppReport& r) {
    TLayoutCompraGado out;
    r.PrinterSetup = {};
    r.PrinterSetup.DocumentName = kNomeRelatorio;
    r.DeviceType = "Screen";
    const double W = r.PrinterSetup.PrintableWidth();

    rpt::TppBand& h = r.Header();
    h.Height = 35.72;
    out.Logo = &h.Add<rpt::TppImage>("ppImage1");
    out.Logo->Left = 0.79;
    out.Logo->Top = 0.79;
    out.Logo->Width = 48.15;
    out.Logo->Height = 16.40;
    out.Logo->Stretch = true;
    out.Logo->MaintainAspectRatio = false;
    Text<rpt::TppLabel>(h, "ppLabel1", 60, 4, W - 60, 7, 16, true, false, R).Caption =
        "Relação Compra Gado por Período";
    Line(h, "ppLine1", 18.26, W);
    const char* captions[] = {"Empresa:", "Período:", "Pecuarista:"};
    const double tops[] = {19.58, 23.28, 26.99};
    rpt::TppLabel** targets[] = {&out.Empresa, &out.Periodo, &out.Pecuarista};
    const char* names[] = {"txtEmpresaRpt", "txtPeriodoRpt", "txtPecuaristaRpt"};
    for (int i = 0; i < 3; ++i) {
        Text<rpt::TppLabel>(h, std::string("ppLabelFiltro") + std::to_string(i + 1), 5, tops[i], 18.3, 3.4, 7,
                            false, true, R)
            .Caption = captions[i];
        // A long name is cut at its box, never drawn over the report's code beside it.
        *targets[i] = &Text<rpt::TppLabel>(h, names[i], 24.61, tops[i], 150, 3.4, 7);
        (*targets[i])->Clip = true;
    }
    auto& code = Text<rpt::TppLabel>(h, "ppLabel3", 186.53, 27.25, 10.5, 3.6, 8, true);
    code.Caption = "ABT027";
    code.Color = rpt::clSilver;
    Line(h, "ppLine2", 30.96, W);
    Line(h, "ppLine3", 35.45, W);
    int n = 0;
    for (const Column& c : kColumns)
        Text<rpt::TppLabel>(h, "ppTitulo" + std::to_string(++n), c.left, 31.8, c.width, 3, 6, true, false,
                            c.alignment)
            .Caption = c.heading;

    rpt::TppBand& d = r.Detail();
    d.Height = 2.91;
    n = 0;
    for (const Column& c : kColumns) {
        auto& t = Text<rpt::TppDBText>(d, "ppDBText" + std::to_string(++n), c.left, 0, c.width, 2.8, 6, false,
                                       false, c.alignment);
        t.DataField = c.field;
        t.DisplayFormat = c.format;
        t.Clip = true;
        if (c.number) {
            t.MinFontSize = kMenorFonteNumero;
            t.Numeric = true;
        }
    }

    rpt::TppBand& f = r.Footer();
    f.Height = 5.03;
    Line(f, "ppLine4", 0, W);
    auto& maker = Text<rpt::TppLabel>(f, "ppLabel2", 0, 0.8, 60, 4, 9);
    maker.Caption = "VELTRANA Software";
    maker.Font.Name = "Verdana";
    out.NomeUsuario = &Text<rpt::TppLabel>(f, "ppNomeUsuario", 79.38, 0.8, 40, 4, 9);
    out.NomeUsuario->Clip = true; // a long user name stops short of "Emissão:"
    Text<rpt::TppLabel>(f, "ppLabel4", 120.65, 0.6, 16, 4.2, 10).Caption = "Emissão:";
    auto& when = Text<rpt::TppSystemVariable>(f, "ppSystemVariable1", 136.5, 0.6, 40, 4.2, 10);
    when.VarType = rpt::TppVarType::vtPrintDateTime;
    when.DisplayFormat = "dd/mm/yyyy h:nn";
    // The page number's box runs from just past "Pag.:" to the band's right edge; a number too wide
    // for it at 10 pt (from page 100 on) is printed smaller, never over the label.
    constexpr double pagLeft = 183.16, pagWidth = 8.6, pageNoLeft = 191.9;
    Text<rpt::TppLabel>(f, "ppLabel5", pagLeft, 0.6, pagWidth, 4.2, 10).Caption = "Pag.:";
    auto& page = Text<rpt::TppSystemVariable>(f, "ppSystemVariable2", pageNoLeft, 0.6, W - pageNoLeft, 4.2,
                                              10, false, false, R);
    page.VarType = rpt::TppVarType::vtPageNo;
    page.MinFontSize = kMenorFonteNumero;
    page.Numeric = true;

    // The totals under their columns: the heads' box ends where the heads column ends, the value's is
    // the value column, so neither reaches into the other; a total too wide for its box is printed
    // smaller.
    const Column& cabecas = kColumns[10];
    const Column& valor = kColumns[11];
    rpt::TppBand& s = r.Summary();
    s.Height = 13.23;
    Line(s, "ppLine5", 0, W);
    Text<rpt::TppLabel>(s, "ppLabel6", 0, 1, 20, 3.4, 7, true).Caption = "TOTAL";
    const double headsLeft = 160.67;
    auto& heads = Text<rpt::TppDBCalc>(s, "ppDBCalc1", headsLeft, 1.2, cabecas.left + cabecas.width - headsLeft, 3, 6,
                                       false, false, R);
    heads.DataField = "QUANTIDADE_CABECAS";
    heads.MinFontSize = kMenorFonteNumero;
    heads.Numeric = true;
    auto& value = Text<rpt::TppDBCalc>(s, "ppDBCalc2", valor.left, 1.2, valor.width, 3, 6, false, false, R);
    value.DataField = "TOTAL_ACERTO_NF";
    value.DisplayFormat = "#,0.00;-#,0.00";
    value.MinFontSize = kMenorFonteNumero;
    value.Numeric = true;
    Line(s, "ppLine6", 5.29, W);
    return out;
}

void TF_RRelacaoCompraGadoPeriodo::BuildReport() {
    const TLayoutCompraGado l = MontaLayoutCompraGado(ppReport);
    ppReport.DataPipeline = &ppBDEPipeline1;
    ppImage1 = l.Logo;
    txtEmpresaRpt = l.Empresa;
    txtPeriodoRpt = l.Periodo;
    txtPecuaristaRpt = l.Pecuarista;
    ppNomeUsuario = l.NomeUsuario;
    ppReport.Header().BeforePrint = [this](bool& p) { ppHeaderBandBeforePrint(p); };
    ppReport.Footer().BeforePrint = [this](bool& p) { ppFooterBandBeforePrint(p); };
}

void TF_RRelacaoCompraGadoPeriodo::FormShow(QObject* Sender) {
    forms::TF_Print_Form5::FormShow(Sender);
    Q_Empresa.Close();
    Q_Empresa.Open();
    DBLookupComboEmpresa->SetKeyValue(frame::EmpresaAtual());
}

void TF_RRelacaoCompraGadoPeriodo::KeepChoicesForSync() {
    // A sync that failed half-way still owes its reopening: the choice kept then stays.
    if (reopenAfterSync_) return;
    reopenAfterSync_ = Q_Empresa.Active();
    companyBeforeSync_ = DBLookupComboEmpresa->KeyValue();
}

void TF_RRelacaoCompraGadoPeriodo::ReopenAfterSync() {
    if (!reopenAfterSync_) return;
    reopenAfterSync_ = false;
    // A failure goes to the error window; the closed list then keeps the report from running.
    ui::Application().Guard(this, [&] {
        Q_Empresa.Close();
        Q_Empresa.Open();
        DBLookupComboEmpresa->SetKeyValue(companyBeforeSync_);
    });
    if (!companyBeforeSync_.IsNull() && DBLookupComboEmpresa->KeyValue().IsNull()) companyLost_ = true;
}

bool TF_RRelacaoCompraGadoPeriodo::CompanyReady() {
    const char* problem = nullptr;
    if (!Q_Empresa.Active())
        problem = "Atenção! A lista de empresas não está aberta. Feche o relatório e abra-o novamente.";
    else if (companyLost_)
        problem = "Atenção! A empresa escolhida não está mais disponível. Escolha a empresa novamente.";
    if (!problem) return true;
    ui::MessageDlg(problem, ui::TMsgDlgType::mtWarning, ui::mbOK);
    return false;
}

void TF_RRelacaoCompraGadoPeriodo::btnPecuaristaClick(QObject*) {
    rtl::Variant v = forms::F_PesquisaGlobal5->Open(kRancherSearch, 1, 2, 3,
                                                    forms::TF_PesquisaGlobal5::pgWordSearch, "");
    if (v.IsNull()) return;
    edtPecuarista->SetValue(v.AsFloat());
    edtPecuaristaExit(edtPecuarista);
}

void TF_RRelacaoCompraGadoPeriodo::edtPecuaristaExit(QObject*) {
    double code = edtPecuarista->Value();
    if (code == 0) {
        txtPecuarista->setText("<Todos>");
        return;
    }
    rtl::Variant name = frame::BuscaValor("zepra_ven.v_entidade e, zepra_pec.pecuarista p", "e.nome", "e.id_entidade",
                                          "e.id_entidade = p.id_entidade", code);
    if (!name.IsNull()) {
        txtPecuarista->setText(ui::Q(name.AsString()));
        return;
    }
    PecuaristaNaoEncontrado();
}

void TF_RRelacaoCompraGadoPeriodo::PecuaristaNaoEncontrado() {
    txtPecuarista->setText("");
    ui::MessageDlg("O Pecuarista informado não foi encontrado, verifique o cadastro de Pecuaristas!",
                   ui::TMsgDlgType::mtWarning, ui::mbOK);
}

void TF_RRelacaoCompraGadoPeriodo::B_VisualizaClick(QObject* Sender) {
    forms::TF_Print_Form5::B_VisualizaClick(Sender);
    // The export has no guard of its own: the focused field is committed here, so the header never
    // shows a rancher name older than the code typed.
    if (Sender == B_Exportar && !SetActiveControl(nullptr)) return;

    // An incomplete or impossible date is no date.
    rtl::TDateTime inicio = edtDataInicio->Date(), fim = edtDataFim->Date();
    if (edtDataInicio->IsEmpty() || edtDataFim->IsEmpty() || inicio == ui::NullDate || fim == ui::NullDate) {
        ui::MessageDlg("Atenção! O periodo não foi informado.", ui::TMsgDlgType::mtWarning, ui::mbOK);
        return;
    }

    // Never a company the user did not choose: not one of a closed list (company 0, nothing listed
    // and a "success"), nor the first of a list reopened without the chosen one.
    if (!CompanyReady()) return;

    Query1.Close();
    codigoEmpresaRelatorio_ = Q_Empresa.FieldByName("codigo_empresa").AsFloat();
    Query1.ParamByName("p_data_inicio").SetAsDate(inicio);
    // The slaughter date carries the time of day: the period takes in its whole last day.
    Query1.ParamByName("p_data_fim").SetAsDateTime(FimDoDia(fim));
    Query1.ParamByName("p_codigo_empresa").SetAsFloat(codigoEmpresaRelatorio_);
    Query1.ParamByName("p_id_entidade").SetAsFloat(edtPecuarista->Value());
    Query1.Open();

    txtEmpresaRpt->Caption = Q_Empresa.FieldByName("razao_social").AsString();
    std::string rancher = ui::S(txtPecuarista->text());
    txtPecuaristaRpt->Caption = edtPecuarista->Value() != 0 ? edtPecuarista->Text() + " - " + rancher : rancher;
    txtPeriodoRpt->Caption = edtDataInicio->Text() + " a " + edtDataFim->Text();

    if (Sender == B_Imprime) {
        ppReport.DeviceType = "Printer";
        ppReport.ShowPrintDialog = true;
        ppReport.Print();
    } else if (Sender == B_Visualiza) {
        ppReport.DeviceType = "Screen";
        try {
            Preview(Sender, &ppReport);
        } catch (...) {
            Query1.Close();
            throw;
        }
        Query1.Close();
    } else if (Sender == B_Exportar) {
        exportar_relatorio(&Query1, &ppReport, 11);
    }
}

void TF_RRelacaoCompraGadoPeriodo::ppHeaderBandBeforePrint(bool&) {
    // The logo of the company the report runs for, read again for every page.
    std::unique_ptr<QImage> logo = frame::LogotipoEmpresa(codigoEmpresaRelatorio_);
    ppImage1->Picture = logo ? *logo : QImage();
}

void TF_RRelacaoCompraGadoPeriodo::ppFooterBandBeforePrint(bool&) { ppNomeUsuario->Caption = frame::UsuarioBanco(); }

void TF_RRelacaoCompraGadoPeriodo::Query1AfterOpen(db::TDataSet& DataSet) {
    int n = 0;
    for (const Column& c : kColumns) {
        if (n >= DataSet.FieldCount()) break;
        DataSet.Fields(n++).SetDisplayLabel(c.label);
    }
}

} // namespace reports

RTL_UNIT(U_RRelacaoCompraGadoPeriodo, nullptr, nullptr);
