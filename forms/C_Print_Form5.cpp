/*
 * Builds a report window with a tool bar of View, Print, Export, Send and Exit buttons, and gives
 * it helpers to preview a report, open an export dialog, and write a query or a report to a
 * spreadsheet or a PDF file. When the window is created, FormCreate takes the View and Print click
 * handlers then in place and routes them through guard. guard lets only one click run at a time
 * and stops the click when the focused field refuses to lose focus. The spreadsheet exports write
 * to TempPath of an rtl::TTempTarget and call Commit only after the workbook is closed. Both
 * exports ask before replacing an existing file.
 */
#include "forms/C_Print_Form5.h"

#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "platform/office/Office.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/Spooler.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Sheet.h"
#include "platform/ui/Grid.h"

#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace forms {

// The shared instance; the destructor sets it back to null when it points to the window being
// destroyed.
TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

// Breaks the message texts into two lines.
const char* const kCrLf = "\r\n";

// Tool-bar buttons: 65 pixels wide, at least 26 high, with 16-pixel glyphs.
constexpr int kLarguraBotao = 65;
constexpr int kAlturaBotao = 26;
constexpr int kGlyph = 16;

// Characters of a UTF-8 text (the width measure of sheet columns).
int textLength(const std::string& s) {
    // Counts characters, not bytes: "Relatório" is 10 bytes in UTF-8 but measures 9.
    return static_cast<int>(rtl::Utf8Length(s));
}

// True only for a non-empty text made wholly of ASCII digits: "0123" is true, while "", "-12" and
// "1.5" are false.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The field types that exportar_excel writes as numbers; every other type falls through to the
// text tests there.
bool isNumericType(db::TFieldType t) {
    using db::TFieldType;
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftLargeint:
        return true;
    default:
        return false;
    }
}

// Time-only fields count as dates too, so exportar_excel writes them as date-time cells.
bool isDateType(db::TFieldType t) {
    return t == db::TFieldType::ftDate || t == db::TFieldType::ftDateTime || t == db::TFieldType::ftTime;
}

// The report's output settings, put back when an export that changed them ends.
struct DeviceScope {
    // Takes the three settings at construction; the destructor puts them back when the scope ends,
    // including when Print throws.
    explicit DeviceScope(rpt::TppReport& r)
        : report(r), deviceType(r.DeviceType), fileName(r.OutputFileName), printDialog(r.ShowPrintDialog) {}
    ~DeviceScope() {
        report.DeviceType = deviceType;
        report.OutputFileName = fileName;
        report.ShowPrintDialog = printDialog;
    }
    rpt::TppReport& report;
    std::string deviceType, fileName;
    bool printDialog;
};

// Each key gets three texts, in the order the lists show: Portuguese, Spanish, English.
void addTranslations(ui::TsiLang& t) {
    t.AddCaption("TF_Print_Form5", {"Relatorio", "Reporte", "Report"});
    t.AddCaption("B_Visualiza", {"&Visualiza", "&Ver", "&View"});
    t.AddCaption("B_Imprime", {"&Imprime", "&Imprime", "&Print"});
    t.AddCaption("B_Envia", {"&Envia", "&Envia", "&Send"});
    t.AddCaption("B_Sair", {"&Sair", "&Salir", "E&xit"});
    t.AddHint("B_Visualiza",
              {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"});
    t.AddHint("B_Imprime", {"Imprimir o relatório", "Imprimir el informe", "Print the report"});
    t.AddHint("B_Envia", {"Enviar E-mail", "Enviar correo", "Send E-mail"});
    t.AddHint("B_Sair", {"Fechar a janela", "Cierre la ventana", "Close the window"});
    // Adds the standard dialog captions, so message boxes follow the same language switch.
    for (const auto& [key, texts] : ui::StandardDialogCaptions())
        t.AddDialogCaption(key, texts);
}

} // namespace

// Returns true when nothing exists at the path, and true or false from the user's Yes or No when a
// file does. It throws, without asking, when the path is something other than a file.
bool ConfirmaSobrescrever(const std::string& caminho) {
    if (!rtl::PathExists(caminho)) return true;
    // A folder (or a device) is no file to replace: said before anything is asked.
    if (const std::string why = rtl::NotAFile(caminho); !why.empty()) throw sheet::EWriteError(why);
    return ui::MessageDlg(std::string("O Arquivo informado já existe. ") + kCrLf +
                              "Deseja sobrescrever o arquivo existente?",
                          ui::TMsgDlgType::mtWarning, ui::mbYesNo) == ui::mrYes;
}

// Writes the headings in sheet row 0 and each record in the rows after it. Only ftFloat and
// ftInteger become numbers, and only ftDate and ftDateTime become dates. Every other type,
// currency and time included, is written as text.
void EscrevePlanilha(db::TDataSet& Q_Registro, const std::string& fileName) {
    sheet::TWorkbook book(fileName);
    sheet::TWorksheet& ws = book.AddWorksheet("Relatório");
    const int n = Q_Registro.FieldCount();
    // The field pointers are gathered once, so each row does not look its columns up again.
    std::vector<db::TField*> fields;
    fields.reserve(static_cast<size_t>(n));
    // Every column as wide as its heading and its widest value, so that nothing shows as "###".
    sheet::TColumnWidths widths;
    for (int c = 0; c < n; ++c) {
        fields.push_back(&Q_Registro.Fields(c));
        ws.WriteText(0, c, fields.back()->DisplayLabel());
        widths.Text(c, fields.back()->DisplayLabel());
    }
    // Rewinds the dataset; it is left at Eof afterwards, not on the record the caller had.
    Q_Registro.First();
    // r is the sheet row: the first record goes to row 1, under the headings.
    for (int r = 1; !Q_Registro.Eof(); ++r, Q_Registro.Next()) {
        for (int c = 0; c < n; ++c) {
            const db::TField& f = *fields[static_cast<size_t>(c)];
            if (f.IsNull()) continue; // an empty cell, not a zero or a day zero
            switch (f.DataType()) {
            case db::TFieldType::ftFloat: {
                const double v = f.AsFloat();
                ws.WriteNumber(r, c, v);
                widths.Number(c, v);
                break;
            }
            case db::TFieldType::ftInteger: {
                // Integers are widened to double so that the same WriteNumber and width call serve
                // both types.
                const double v = f.AsInteger();
                ws.WriteNumber(r, c, v);
                widths.Number(c, v);
                break;
            }
            case db::TFieldType::ftDate:
            case db::TFieldType::ftDateTime: {
                const rtl::TDateTime v = f.AsDateTime();
                ws.WriteDateTime(r, c, v);
                widths.DateTime(c, v);
                break;
            }
            default: {
                const std::string v = f.AsString();
                ws.WriteText(r, c, v);
                widths.Text(c, v);
                break;
            }
            }
        }
    }
    // Widths are applied only after the last row, since only then is the widest value known.
    widths.Apply(ws);
    // The workbook is only complete on disk after Close.
    book.Close();
}

// --- Window --------------------------------------------------------------------------------------------

TF_Print_Form5::TF_Print_Form5(QWidget* parent) : ui::TForm(parent) {
    // Lays out the window: a white tool bar panel stacked from a 5-pixel strip, the button bar and
    // a bevel. The stretch below it holds the bar at the top of a fixed-size dialog.
    SetName("F_Print_Form5");
    SetClassName("TF_Print_Form5");
    SetCaption("Relatorio");
    setFixedSize(481, 199); // single border, system menu only
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Lets FormKeyPress see each key before the focused control does.
    KeyPreview = true;

    Panel_ToolBar = new ui::TPanel(this, "Panel_ToolBar");
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setFrameShape(QFrame::NoFrame);
    Panel_TopToolBar = new ui::TPanel(Panel_ToolBar, "Panel_TopToolBar");
    Panel_TopToolBar->setPalette(white);
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = new ui::TToolBar(Panel_ToolBar, "ToolBar1", 65, 26);
    ToolBar1->setPalette(white);
    ToolBar1->setFixedHeight(26);
    Bevel_Panel = new ui::TBevel(Panel_ToolBar, "Bevel_Panel");
    Bevel_Panel->setFixedHeight(3);
    auto* bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(Panel_TopToolBar);
    bar->addWidget(ToolBar1);
    bar->addWidget(Bevel_Panel);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(Panel_ToolBar);
    form->addStretch(1);

    B_Visualiza = addButton("B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo",
                            ui::ThemeGlyph("document-print-preview", QStyle::SP_FileDialogContentsView));
    B_Imprime = addButton("B_Imprime", "&Imprime", "Imprimir o relatório",
                          ui::ThemeGlyph("document-print", QStyle::SP_FileIcon));
    B_Exportar = addButton("B_Exportar", "E&xportar", "Exportar",
                           ui::ThemeGlyph("document-save-as", QStyle::SP_DialogSaveButton));
    B_Envia = addButton("B_Envia", "&Envia", "Enviar E-mail", ui::ThemeGlyph("mail-send", QStyle::SP_ArrowForward));
    B_Sair = addButton("B_Sair", "&Sair", "Fechar a janela",
                       ui::ThemeGlyph("application-exit", QStyle::SP_DialogCloseButton));
    // The glyph above the caption: the buttons, and the bar with them, are as high as both need.
    const int alto = std::max(kAlturaBotao, B_Visualiza->sizeHint().height());
    for (ui::TSpeedButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair})
        b->setFixedSize(kLarguraBotao, alto);
    ToolBar1->setFixedHeight(alto);
    // Keeps the panel's space beyond the bar: with alto 40 the panel is 37 − 26 + 40 = 51 pixels.
    Panel_ToolBar->setFixedHeight(37 - kAlturaBotao + alto);
    // Export and Send are built but hidden, and get no click handler here.
    B_Exportar->setVisible(false);
    B_Envia->setVisible(false);
    // These are the handlers FormCreate takes and wraps. A handler must be put on OnClick before
    // FormCreate runs to be wrapped; one put there afterwards replaces the guard.
    B_Visualiza->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };

    OnCreate = [this](QObject* s) { FormCreate(s); };
    OnKeyPress = [this](QObject* s, char& k) { FormKeyPress(s, k); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

TF_Print_Form5::~TF_Print_Form5() {
    if (F_Print_Form5 == this) F_Print_Form5 = nullptr;
}

void TF_Print_Form5::showEvent(QShowEvent* e) {
    // Centred on the screen.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    ui::TForm::showEvent(e);
}

ui::TSpeedButton* TF_Print_Form5::addButton(const std::string& name, const std::string& caption,
                                            const std::string& hint, const QIcon& glyph) {
    // Bold navy (0, 0, 128) caption with a 16-pixel glyph; the buttons are appended to ToolBar1 in
    // call order.
    auto* b = new ui::TSpeedButton(ToolBar1, name, caption, hint);
    b->setIcon(glyph);
    b->setIconSize(QSize(kGlyph, kGlyph));
    b->setFixedSize(kLarguraBotao, kAlturaBotao);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    ToolBar1->Append(b);
    return b;
}

QPrintDialog* TF_Print_Form5::PrintDialog1() {
    // Created on first use and then reused by each later call.
    if (!printDialog_) {
        // The spooler is asked first: Qt's print support would wait for good on one that does not answer.
        rpt::PrinterForPrint({});
        printDialog_ = std::make_unique<QPrintDialog>(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
        // Allows the user to choose a page range.
        printDialog_->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return printDialog_.get();
}

void TF_Print_Form5::FormCreate(QObject*) {
    // Pending events are handled before the click handlers are taken.
    ui::Application().ProcessMessages();
    // Takes whatever handlers the buttons hold at this moment and routes each click through guard.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { ChamaEventoVisualizaFilho(s); };
    B_Imprime->OnClick = [this](QObject* s) { ChamaEventoImprimeFilho(s); };
    BotaoClicado = false;
    // Keyed by the window's class, so a descendant's own caption is not replaced by the base's.
    siLang_ = std::make_unique<ui::TsiLang>(this);
    addTranslations(*siLang_);
    siLang_->SetDispatcher(ui::TsiLangDispatcher::Main());
}

// Aborts the click when the focused control will not let go of focus, or when another guarded
// click is still running. Clear's destructor lowers BotaoClicado even when the handler throws, so
// a failed click does not block later ones. An empty handler only raises and lowers the flag.
void TF_Print_Form5::guard(QObject* Sender, const ui::TNotifyEvent& handler) {
    // A field that refuses to be left (it told the user why) stops the click.
    if (!SetActiveControl(nullptr)) rtl::Abort();
    // A second click that arrives while a handler runs, for example during its own event
    // processing or modal window, is aborted here.
    if (BotaoClicado) rtl::Abort();
    BotaoClicado = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{BotaoClicado};
    if (handler) handler(Sender);
}

void TF_Print_Form5::ChamaEventoVisualizaFilho(QObject* Sender) {
    guard(Sender, EventoVisualizaFilho);
}
void TF_Print_Form5::ChamaEventoImprimeFilho(QObject* Sender) {
    guard(Sender, EventoImprimeFilho);
}

// Enter stays with multi-line text editors and goes on to a grid after moving it to the next
// column. In any other control Enter is swallowed and focus moves to the next control.
void TF_Print_Form5::FormKeyPress(QObject*, char& Key) {
    if (Key != ui::KEY_ENTER) return;
    QWidget* active = ActiveControl();
    if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active)) return;
    if (auto* grid = dynamic_cast<ui::TDBGrid*>(active)) {
        grid->NextColumn(); // the key goes on to the grid
        return;
    }
    Key = 0;
    SelectNext(true);
}

void TF_Print_Form5::FormShow(QObject*) {}
// Empty: a wrapped View or Print click does nothing unless OnClick held another handler when
// FormCreate ran.
void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}
void TF_Print_Form5::B_SairClick(QObject*) {
    Close();
}
void TF_Print_Form5::ToolButton6Click(QObject*) {
    Close();
}
void TF_Print_Form5::B_ConfiguraClick(QObject*) {
    // The dialog's result is not used.
    PrintDialog1()->exec();
}

// Releases the preview window whether Execute returns or throws; the exception is passed on.
void TF_Print_Form5::Preview(QObject*, rpt::TppReport* Report) {
    TF_Preview* F_Preview = ui::CreateForm<TF_Preview>();
    try {
        F_Preview->Execute(Report);
    } catch (...) {
        F_Preview->Release();
        throw;
    }
    F_Preview->Release();
}

// Hands the dataset, the report and the column count to the export window, shows it modally, and
// releases it on both paths.
void TF_Print_Form5::exportar_relatorio(db::TDataSet* Q_Registro, rpt::TppReport* Relatorio,
                                        int NumeroTotalColunas) {
    TF_RelatorioExportar* F_RelatorioExportar = ui::CreateForm<TF_RelatorioExportar>();
    F_RelatorioExportar->Q_Registro = Q_Registro;
    F_RelatorioExportar->ppRelatorio = Relatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    try {
        F_RelatorioExportar->ShowModal();
    } catch (...) {
        F_RelatorioExportar->Release();
        throw;
    }
    F_RelatorioExportar->Release();
}

// --- Exports -----------------------------------------------------------------------------------------

void TF_Print_Form5::exportar_excel2(db::TDataSet* Q_Registro, const std::string& arquivo) {
    // Only EAbort leaves this method. Any other error, including a null dataset, is shown as a
    // message and swallowed, so the caller gets no failure.
    try {
        if (!Q_Registro) throw rtl::EInvalidArgument("Nenhuma consulta para exportar.");
        if (!ConfirmaSobrescrever(arquivo)) return;
        {
            // The sheet goes to TempPath and Commit moves it to arquivo. The inner block ends the
            // target before the file is opened below, and a failure's message passes through
            // target.Shown before it is thrown again.
            rtl::TTempTarget target(arquivo);
            try {
                EscrevePlanilha(*Q_Registro, target.TempPath());
                target.Commit();
            } catch (rtl::Exception& e) {
                e.Message = target.Shown(e.Message);
                throw;
            }
        }
        // On Yes, the finished file is opened with AbrirPlanilha.
        if (ui::MessageBox(std::string("Exportação concluída! ") + kCrLf + "Deseja visualizar a planilha?",
                           ".:: Processo Concluído ::.", ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES)
            AbrirPlanilha(arquivo);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        ui::MessageDlg(std::string("Erro ao Gerar Arquivo! ") + e.what(), ui::TMsgDlgType::mtInformation,
                       ui::mbOK);
    }
}

void TF_Print_Form5::exportar_pdf(rpt::TppReport* Relatorio, const std::string& arquivo) {
    // Unlike exportar_excel2, errors here, a null report included, go to the caller.
    if (!Relatorio) throw rtl::EInvalidArgument("Nenhum relatório para exportar.");
    if (!ConfirmaSobrescrever(arquivo)) return;
    {
        // The PDF device writes the file whole or not at all (rtl::TTempTarget), naming it in its errors.
        DeviceScope device(*Relatorio);
        // DeviceScope puts the report's device, file name and print dialog flag back when the
        // block ends. The success message comes only after Print returns.
        Relatorio->DeviceType = "PDFFile";
        Relatorio->OutputFileName = arquivo;
        Relatorio->ShowPrintDialog = false;
        Relatorio->Print();
    }
    ui::MessageDlg("Relatório exportado com sucesso", ui::TMsgDlgType::mtInformation, ui::mbOK);
}

void TF_Print_Form5::exportar_excel(db::TDataSet* Q_Registro, const std::string& arquivo,
                                    int NumeroTotalColunas) {
    if (!Q_Registro) throw rtl::EInvalidArgument("Nenhuma consulta para exportar.");
    if (!ConfirmaSobrescrever(arquivo)) return;
    // A count of 0 means every column of the query; with a negative count no column is written.
    const int n = NumeroTotalColunas == 0 ? Q_Registro->FieldCount() : NumeroTotalColunas;
    // A count beyond the query's columns fails here, before anything is written.
    if (n > 0) Q_Registro->Fields(n - 1);
    rtl::TTempTarget target(arquivo);
    try {
        // The wait cursor lasts until the try block ends.
        ui::TCursorScope wait(ui::TCursor::crSQLWait);
        sheet::TWorkbook book(target.TempPath());
        sheet::TWorksheet& ws = book.AddWorksheet("Plan1");
        // Every column starts 8.43 wide.
        std::vector<double> width(static_cast<size_t>(std::max(n, 0)), 8.43);
        for (int i = 0; i < n; ++i) {
            const std::string label = sheet::CellText(Q_Registro->Fields(i).DisplayLabel());
            const int len = textLength(label);
            // A heading longer than the current width widens the column to its length plus 3:
            // "Descrição" (9 characters) gives 12.
            if (width[static_cast<size_t>(i)] < len) width[static_cast<size_t>(i)] = len + 3;
            ws.WriteText(0, i, label);
        }
        Q_Registro->First();
        for (int r = 1; !Q_Registro->Eof(); ++r, Q_Registro->Next()) {
            for (int i = 0; i < n; ++i) {
                const db::TField& f = Q_Registro->Fields(i);
                if (f.IsNull()) continue;
                const std::string text = sheet::CellText(f.AsString()); // measured as written
                const int len = textLength(text);
                // A longer value widens the column to its length plus 10: a 14-character value
                // gives 24. A value is measured as CellText produces it.
                if (width[static_cast<size_t>(i)] < len) width[static_cast<size_t>(i)] = len + 10;
                double number = 0;
                rtl::TDateTime date = 0;
                // The field's type decides first. Text made only of digits then stays text, so
                // "00123" keeps its zeros. Other text is written as a number or a date when it
                // parses as one, so "-5" becomes a number. Anything left is written as text.
                if (isNumericType(f.DataType()))
                    ws.WriteNumber(r, i, f.AsFloat());
                else if (isDateType(f.DataType()))
                    ws.WriteDateTime(r, i, f.AsDateTime());
                else if (allDigits(text))
                    ws.WriteText(r, i, text); // codes (CPF, note, postal code) keep their zeros
                else if (rtl::TryStrToFloat(text, number))
                    ws.WriteNumber(r, i, number);
                else if (rtl::TryStrToDate(text, date))
                    ws.WriteDateTime(r, i, date);
                else
                    ws.WriteText(r, i, text);
            }
        }
        for (int i = 0; i < n; ++i)
            ws.SetColumnWidth(i, width[static_cast<size_t>(i)]);
        // Closed before Commit, so arquivo is replaced only by a complete workbook.
        book.Close();
        target.Commit();
    } catch (rtl::Exception& e) {
        e.Message = target.Shown(e.Message);
        throw;
    }
    ui::MessageDlg("Relatório exportado com sucesso", ui::TMsgDlgType::mtInformation, ui::mbOK);
}

bool TF_Print_Form5::AbrirPlanilhaExcel(const std::string& path) {
    // Any exception becomes false, so AbrirPlanilha goes on to the next program.
    try {
        return office::OpenInSpreadsheet(path);
    } catch (...) {
        return false;
    }
}

bool TF_Print_Form5::AbrirPlanilhaOpenOffice(const std::string& path) {
    try {
        return office::OpenInOfficeSuite(path);
    } catch (...) {
        return false;
    }
}

// Tries the spreadsheet program, then the office suite, and shows a warning only when neither
// opens the file.
void TF_Print_Form5::AbrirPlanilha(const std::string& path) {
    if (AbrirPlanilhaExcel(path)) return;
    if (AbrirPlanilhaOpenOffice(path)) return;
    ui::MessageBox(std::string("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.") + kCrLf +
                       "Verifique se algum destes softwares estão instalado!",
                   ".:: Advertência ::.", ui::MB_ICONWARNING);
}

} // namespace forms

RTL_UNIT(C_Print_Form5, nullptr, nullptr);
