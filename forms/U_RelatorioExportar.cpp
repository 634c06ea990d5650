/*
 * Builds the export dialog's extra controls on top of the consult form and keeps one hidden
 * TF_Print_Form5 per dialog as the exporter. It also turns the Salvar button into the export
 * action. The file button fills the path field through the replaceable SaveDialog1. FormCreate
 * makes the exporter, and FormDestroy or the destructor frees it. B_LocalizaClick checks the path
 * before handing the dataset or the report to the exporter; format index 0 means Excel and any
 * other index means PDF.
 */
#include "forms/U_RelatorioExportar.h"

#include "forms/C_Print_Form5.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/SysUtils.h"

#include <QFileDialog>

namespace forms {

namespace {

// Returns false and leaves fileName untouched when the dialog is cancelled or yields no file;
// otherwise writes the first selected file into fileName. The filter and default suffix follow
// ext, so "pdf" offers PDF and any other value offers Excel.
bool runFileDialog(QWidget* parent, std::string& fileName, const std::string& ext) {
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true); // the export asks itself
    dlg.setDefaultSuffix(ui::Q(ext));
    dlg.setNameFilters({ext == "pdf" ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Excel (*.xlsx)"),
                        QStringLiteral("* (*)")});
    if (!fileName.empty()) dlg.selectFile(ui::Q(fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    fileName = ui::S(dlg.selectedFiles().front());
    return true;
}

} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent) : TF_Consult_Form5(parent) {
    SetName("F_RelatorioExportar");
    SetClassName("TF_RelatorioExportar");
    SetCaption("Exportar");
    resize(489, 168);
    ui::SetCaption(B_Localiza, "&Salvar");
    ui::SetHint(B_Localiza, "Salvar");
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    Label1 = new ui::TLabel(this, "Label1", "Formato");
    Label1->setGeometry(8, 48, 60, 16);
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->setEditable(false);
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(8, 64, 145, 22);
    Label11 = new ui::TLabel(this, "Label11", "Caminho");
    Label11->setGeometry(8, 94, 60, 16);
    caminho = new ui::TEdit(this, "caminho");
    caminho->setGeometry(8, 110, 444, 22);
    b_arquivo = new ui::TSpeedButton(this, "b_arquivo", "...", "");
    b_arquivo->setGeometry(456, 108, 25, 25);
    b_arquivo->OnClick = [this](QObject* s) { b_arquivoClick(s); };
    setTabOrder(cxComboFormaExportar, caminho);

    SaveDialog1 = [this](std::string& fileName, const std::string& ext) {
        return runFileDialog(this, fileName, ext);
    };
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    releaseExportador();
}

TF_Print_Form5* TF_RelatorioExportar::Exportador() const {
    return exportador_.data();
}

// The pointer is cleared before Free, so the second of the two calls (FormDestroy, then the
// destructor) finds it null and frees nothing twice.
void TF_RelatorioExportar::releaseExportador() {
    if (TF_Print_Form5* e = exportador_.data()) {
        exportador_ = nullptr;
        e->Free();
    }
}

std::string TF_RelatorioExportar::Extensao() const {
    return cxComboFormaExportar->currentIndex() == 1 ? "pdf" : "xlsx";
}

void TF_RelatorioExportar::FormCreate(QObject* Sender) {
    TF_Consult_Form5::FormCreate(Sender);
    // The same window is also published through the global F_Print_Form5.
    exportador_ = ui::CreateForm<TF_Print_Form5>();
    F_Print_Form5 = exportador_;
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender) {
    TF_Consult_Form5::FormDestroy(Sender);
    releaseExportador();
}

void TF_RelatorioExportar::FormShow(QObject* Sender) {
    TF_Consult_Form5::FormShow(Sender);
    // Every showing starts on Excel, index 0.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick(QObject*) {
    std::string fileName = caminho->Text();
    const std::string ext = Extensao();
    // When no dialog is set or it is cancelled, the path field keeps its text.
    if (!SaveDialog1 || !SaveDialog1(fileName, ext)) return;
    caminho->SetText(ArquivoComExtensao(fileName, ext));
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender) {
    TF_Consult_Form5::B_LocalizaClick(Sender);
    const std::string path = caminho->Text();
    if (path.empty()) {
        ui::MessageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
                       ui::TMsgDlgType::mtInformation, ui::mbOK);
        SetActiveControl(caminho);
        return;
    }
    // A line break or tab in a file name is no path the user meant (a paste from elsewhere), nor is a
    // bidirectional control, which shows the name in another order than the file's.
    if (ui::OneLine(ui::Q(path)) != ui::Q(path)) {
        ui::MessageDlg("O caminho informado contém caracteres de controle (quebra de linha ou tabulação). "
                       "Por favor, verifique!",
                       ui::TMsgDlgType::mtInformation, ui::mbOK);
        SetActiveControl(caminho);
        return;
    }
    // With the QPointer guard, an exporter already freed elsewhere reads as null and Salvar then
    // does nothing.
    if (!exportador_) return;
    // The extension is applied again here, so a path typed by hand without the dialog is still
    // saved as "pdf" or "xlsx".
    if (cxComboFormaExportar->currentIndex() != 0)
        exportador_->exportar_pdf(ppRelatorio, ArquivoComExtensao(path, "pdf"));
    else
        exportador_->exportar_excel2(Q_Registro, ArquivoComExtensao(path, "xlsx"));
}

} // namespace forms

RTL_UNIT(U_RelatorioExportar, nullptr, nullptr);
