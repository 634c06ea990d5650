#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the inconsistencies that the accounting posting recorded
// in this connection, in a grid with a row count under it, and their printed list.
#include "forms/C_Form5.h"
#include "platform/db/DBTables.h"
#include "platform/report/QueryPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/Grid.h"

#include <string>

namespace frame {

class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    db::TQuery Q_Inconsistencia;
    ui::TDataSource DS_Inconsistencia{"DS_Inconsistencia"};
    ui::TcxGridSite* cxGrid1;
    // The grid's footer: the row count under the "Empresa" column ("Total:,0").
    ui::TLabel* cxGrid1DBTableView1Footer;
    ui::TSpeedButton* B_Imprime;

    rpt::TppBDEPipeline Q_Relatorio;
    rpt::TppReport Relatorio;
    rpt::TppLabel* pplbEmpresa;
    rpt::TppLabel* pplbPeriodo;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint();

    const std::string& EmpresaContabil() const { return sEmpresaContabil; }
    const std::string& PeriodoContabil() const { return sPeriodoContabil; }
    // The footer's text for a row count.
    static std::string TextoRodape(int linhas);

private:
    void MontaRelatorio();
    void AtualizaRodape();

    std::string sEmpresaContabil;
    std::string sPeriodoContabil;
};

// The window of one error of the accounting path (nullptr outside it).
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace frame
