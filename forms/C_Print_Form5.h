#pragma once
// TF_Print_Form5: the base of the ERP's report windows. A tool bar (Visualiza, Imprime, Exportar,
// Envia, Sair) whose preview and print buttons are guarded against re-entry, Enter as Tab, the
// preview window, the export dialog and the export routines (spreadsheet and PDF).
//
// A descendant binds its own handlers to B_Visualiza / B_Imprime (OnClick) in its constructor; the
// create handler then saves them and puts the guard in their place.
#include "platform/rtl/Units.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Translation.h"

#include <memory>
#include <string>

class QIcon;
class QPrintDialog;

namespace db {
class TDataSet;
class TQuery;
} // namespace db
namespace rpt {
class TppReport;
}

namespace forms {

class TF_Print_Form5 : public ui::TForm {
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    // Components
    ui::TPanel* Panel_ToolBar;
    ui::TPanel* Panel_TopToolBar;
    ui::TToolBar* ToolBar1;
    ui::TBevel* Bevel_Panel;
    ui::TSpeedButton* B_Visualiza;
    ui::TSpeedButton* B_Imprime;
    ui::TSpeedButton* B_Exportar;
    ui::TSpeedButton* B_Envia;
    ui::TSpeedButton* B_Sair;
    // The print dialog (page numbers allowed), created on first use.
    QPrintDialog* PrintDialog1();
    // The translation component, bound to the module's dispatcher when there is one.
    ui::TsiLang* siLang_F_Print_Form5() const { return siLang_.get(); }

    // Fields
    bool BotaoClicado = false;
    ui::TNotifyEvent EventoVisualizaFilho;
    ui::TNotifyEvent EventoImprimeFilho;
    // Public fields kept for the ERP's report windows.
    db::TQuery* MainTable = nullptr;
    rpt::TppReport* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    std::string caminho;

    // Handlers
    virtual void FormCreate(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, char& Key);
    virtual void FormShow(QObject* Sender);
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    void ToolButton6Click(QObject* Sender);
    void B_ConfiguraClick(QObject* Sender);

    // The guards of the preview and print buttons: the focused field's exit handler runs first; a
    // click while the previous one still runs is dropped silently (EAbort).
    void ChamaEventoVisualizaFilho(QObject* Sender);
    void ChamaEventoImprimeFilho(QObject* Sender);

    // Shows the report in a preview window; the window is released also when the preview fails.
    void Preview(QObject* Sender, rpt::TppReport* Report);
    // Shows the export dialog for the query and the report, modally.
    void exportar_relatorio(db::TDataSet* Q_Registro, rpt::TppReport* ppRelatorio, int NumeroTotalColunas);

    // The query's rows as an xlsx workbook (sheet "Relatório"), then the offer to open it. Failures
    // are shown in an information box with their cause.
    void exportar_excel2(db::TDataSet* Q_Registro, const std::string& caminho);
    // The report as a PDF file. Failures reach the caller.
    void exportar_pdf(rpt::TppReport* ppRelatorio, const std::string& caminho);
    // The query's first NumeroTotalColunas columns (0: all) into a workbook with fitted column
    // widths, cells typed by their text. Failures reach the caller.
    void exportar_excel(db::TDataSet* Q_Registro, const std::string& caminho, int NumeroTotalColunas);

    // Opens a written sheet in the spreadsheet program, else in the office suite, else warns.
    void AbrirPlanilha(const std::string& path);
    bool AbrirPlanilhaExcel(const std::string& path);
    bool AbrirPlanilhaOpenOffice(const std::string& path);

protected:
    void showEvent(QShowEvent* e) override;

private:
    ui::TSpeedButton* addButton(const std::string& name, const std::string& caption, const std::string& hint,
                                const QIcon& glyph);
    void guard(QObject* Sender, const ui::TNotifyEvent& handler);

    std::unique_ptr<ui::TsiLang> siLang_;
    std::unique_ptr<QPrintDialog> printDialog_;
};

// The window the export dialog exports through (alive while a dialog shows).
extern TF_Print_Form5* F_Print_Form5;

// Writes the rows of an open dataset straight to an xlsx file: sheet "Relatório", a header row of the
// display labels, then one row per record; floating-point and integer fields as numbers, dates as
// date-time cells, other fields as their text, Null as an empty cell. EWriteError when it cannot.
void EscrevePlanilha(db::TDataSet& Q_Registro, const std::string& fileName);

// The asking of an overwrite: true when the file does not exist or the user agrees to replace it.
// EWriteError, without a question, when the path names a folder or anything else that is no file.
bool ConfirmaSobrescrever(const std::string& caminho);

} // namespace forms

RTL_DECLARE_UNIT(C_Print_Form5);
