#pragma once
// TF_RelatorioExportar: the export dialog of the report windows. The user picks the format (Excel or
// PDF) and the target file; Salvar exports through a hidden TF_Print_Form5 that lives as long as the
// dialog. The file name always carries the chosen format's extension.
#include "forms/C_Consult_Form5.h"
#include "forms/ExportFileName.h"
#include "platform/rtl/Units.h"

#include <functional>
#include <string>

#include <QComboBox>
#include <QPointer>

namespace db {
class TDataSet;
}
namespace rpt {
class TppReport;
}

namespace forms {

class TF_Print_Form5;

class TF_RelatorioExportar : public TF_Consult_Form5 {
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    // Components
    ui::TLabel* Label1;
    QComboBox* cxComboFormaExportar; // items "Excel", "PDF"; only these can be chosen
    ui::TLabel* Label11;
    ui::TEdit* caminho;
    ui::TSpeedButton* b_arquivo;
    // The save dialog: gets the file name to suggest and the default extension; returns false when
    // cancelled, else the chosen name. Replaceable (tests); by default a file dialog.
    std::function<bool(std::string& FileName, const std::string& DefaultExt)> SaveDialog1;

    // Set by the caller before showing.
    db::TDataSet* Q_Registro = nullptr;
    rpt::TppReport* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    // The exporting window of this showing.
    TF_Print_Form5* Exportador() const;
    // The extension of the selected format ("xlsx" or "pdf").
    std::string Extensao() const;

    // Handlers
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    void b_arquivoClick(QObject* Sender);
    void B_LocalizaClick(QObject* Sender) override;

private:
    void releaseExportador();
    // Guarded: the application object may free the window first when the module unloads.
    QPointer<TF_Print_Form5> exportador_;
};

} // namespace forms

RTL_DECLARE_UNIT(U_RelatorioExportar);
