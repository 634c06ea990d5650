#pragma once
// ABT027 - Relação Compra Gado por Período: the cattle purchases whose slaughter date lies in a
// period, per purchase order, entry note, rancher and rural property, with head count and the
// settlement note's value. Company, period and rancher are chosen here; the report is previewed,
// printed or exported through the base report window.
#include "forms/C_Print_Form5.h"
#include "forms/NumEdit.h"
#include "reports/RelacaoCompraGadoSQL.h"
#include "platform/db/DBTables.h"
#include "platform/report/QueryPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"

#include <memory>

namespace reports {

// The report's layout (bands, texts, lines) on an empty report, without data pipeline or handlers;
// the components the report window fills are handed back.
struct TLayoutCompraGado {
    rpt::TppImage* Logo = nullptr;
    rpt::TppLabel* Empresa = nullptr;
    rpt::TppLabel* Periodo = nullptr;
    rpt::TppLabel* Pecuarista = nullptr;
    rpt::TppLabel* NomeUsuario = nullptr;
};
TLayoutCompraGado MontaLayoutCompraGado(rpt::TppReport& report);

class TF_RRelacaoCompraGadoPeriodo : public forms::TF_Print_Form5 {
public:
    explicit TF_RRelacaoCompraGadoPeriodo(QWidget* parent = nullptr);
    ~TF_RRelacaoCompraGadoPeriodo() override;

    // Data components (declared before the controls that read them).
    db::TQuery Q_Empresa;
    ui::TDataSource DS_Empresa;
    db::TQuery Query1;
    ui::TDataSource DataSource1;
    rpt::TppBDEPipeline ppBDEPipeline1;
    rpt::TppReport ppReport;

    // Input controls, in tab order.
    ui::TLabel* lblEmpresa;
    ui::TDBLookupComboBox* DBLookupComboEmpresa;
    ui::TLabel* Label2;
    ui::TcxDateEdit* edtDataInicio;
    ui::TcxDateEdit* edtDataFim;
    ui::TLabel* Label5;
    forms::TNumEdit* edtPecuarista;
    ui::TSpeedButton* btnPecuarista;
    ui::TLabel* txtPecuarista;

    // Report objects the handlers fill.
    rpt::TppImage* ppImage1 = nullptr;
    rpt::TppLabel* txtEmpresaRpt = nullptr;
    rpt::TppLabel* txtPeriodoRpt = nullptr;
    rpt::TppLabel* txtPecuaristaRpt = nullptr;
    rpt::TppLabel* ppNomeUsuario = nullptr;

    // Handlers
    void FormShow(QObject* Sender) override;
    void btnPecuaristaClick(QObject* Sender);
    void edtPecuaristaExit(QObject* Sender);
    void B_VisualizaClick(QObject* Sender) override;
    void ppHeaderBandBeforePrint(bool& printBand);
    void ppFooterBandBeforePrint(bool& printBand);
    void Query1AfterOpen(db::TDataSet& DataSet);

    // A DBSync closes every query of the database: the window keeps the company chosen before it
    // (KeepChoicesForSync) and opens its company list again on the new session afterwards
    // (ReopenAfterSync). When that company is no longer in the list, or the list could not be
    // opened, the report refuses to run until a company is chosen again.
    void KeepChoicesForSync();
    void ReopenAfterSync();

private:
    void BuildReport();
    // The rancher field holds a code of no rancher: the name is emptied and the warning shown.
    void PecuaristaNaoEncontrado();
    // The window runs only for a company on which Q_Empresa stands and that the user chose;
    // false (after a warning) otherwise.
    bool CompanyReady();
    bool reopenAfterSync_ = false;
    rtl::Variant companyBeforeSync_;
    bool companyLost_ = false;
    // The company the report runs for (taken when the report query is bound).
    double codigoEmpresaRelatorio_ = 0;
};

extern TF_RRelacaoCompraGadoPeriodo* F_RRelacaoCompraGadoPeriodo;

} // namespace reports
