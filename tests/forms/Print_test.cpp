#include "forms/C_Print_Form5.h"
#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "frame/U_Erro.h"
#include "platform/db/DB.h"
#include "platform/office/Office.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/Spooler.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Utf8.h"
#include "platform/sheet/Sheet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Translation.h"
#include "tests/PrintServer.h"
#include "tests/XScreen.h"
#include "tests/platform/sheet/FullDisk.h"
#include "tests/platform/sheet/OfficeCsv.h"
#include "tests/platform/sheet/XlsxReader.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace forms;
namespace fs = std::filesystem;

namespace {

ui::TsiLangDispatcher& Dispatcher() {
    static ui::TsiLangDispatcher d;
    return d;
}

// An open dataset with the column types a report query can have.
class Rows : public db::TDataSet {
public:
    std::vector<ColumnDef> Columns;
    std::vector<std::vector<rtl::Variant>> Data;

protected:
    void DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) override {
        columns = Columns;
        rows = Data;
    }
};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pdfText(const std::string& file) {
    const std::string out = file + ".txt";
    const std::string cmd = "pdftotext '" + file + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return read(out);
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureApp();
        Dispatcher().SetActiveLanguage(1);
        dir = fs::temp_directory_path() / ("print_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        office::SetLauncher([this](const std::string& p, const std::vector<std::string>& a) {
            launches.push_back(p + " " + (a.empty() ? std::string() : a.front()));
            return launchResult;
        });
    }
    void TearDown() override {
        office::SetLauncher({});
        Dispatcher().SetActiveLanguage(1);
        fs::remove_all(dir);
    }
    std::string path(const std::string& n) const { return (dir / n).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Purchases: code, value, slaughter date-time, day, seller's tax number, head count (small int).
    static void Purchases(Rows& q, int count, const std::function<void(Rows&)>& tweak = {}) {
        using db::TFieldType;
        q.Columns = {{"CODIGO", TFieldType::ftInteger, 0}, {"VALOR", TFieldType::ftFloat, 0},
                     {"DATA", TFieldType::ftDateTime, 0},  {"DIA", TFieldType::ftDate, 0},
                     {"CPF", TFieldType::ftString, 14},    {"CABECAS", TFieldType::ftSmallint, 0}};
        for (int i = 0; i < count; ++i)
            q.Data.push_back(
                {rtl::Variant(int32_t(i + 1)), rtl::Variant(1234.5 + i),
                 rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(8, 30, 0, 0)),
                 rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 3, 2)),
                 rtl::Variant(std::string("01234567890")), rtl::Variant(int32_t(12))});
        if (tweak) tweak(q);
        q.Open();
        const char* labels[] = {"Código", "Valor NF", "Abate", "Dia", "CPF", "Cabeças"};
        for (int i = 0; i < 6; ++i)
            q.Fields(i).SetDisplayLabel(labels[i]);
    }
    fs::path dir;
    std::vector<std::string> launches;
    bool launchResult = true;
};

// A report window as the ERP's report windows derive it: own handlers bound to the two buttons and
// a field whose exit handler commits a typed value.
class TF_RTeste : public TF_Print_Form5 {
public:
    TF_RTeste() {
        SetClassName("TF_RTeste");
        SetCaption("ABT999 - Teste");
        edt = new ui::TEdit(this, "edtPecuarista");
        edt->setGeometry(8, 60, 100, 22);
        edt2 = new ui::TEdit(this, "edtOutro");
        edt2->setGeometry(8, 90, 100, 22);
        memo = new ui::TMemo(this, "memo");
        memo->setGeometry(120, 60, 200, 80);
        ui::Events(edt).OnExit = [this](QObject*) { log.push_back("exit"); };
        B_Visualiza->OnClick = [this](QObject* s) { Handler("visualiza", s); };
        B_Imprime->OnClick = [this](QObject* s) { Handler("imprime", s); };
    }
    void Handler(const std::string& what, QObject* sender) {
        log.push_back(what + (BotaoClicado ? " (guarded)" : ""));
        if (reenter) static_cast<ui::TSpeedButton*>(sender)->click(); // a second click through the event path
        if (fail) throw rtl::Exception("falhou");
        if (what == "imprime" && print) print();
    }
    std::function<void()> print;
    ui::TEdit* edt;
    ui::TEdit* edt2;
    ui::TMemo* memo;
    std::vector<std::string> log;
    bool reenter = false, fail = false;
};

TEST_F(PrintTest, GuardRunsTheExitHandlerFirstDropsReentryAndClearsOnFailure) {
    auto f = ui::NewForm<TF_RTeste>();
    uitest::ShowActive(f.get());
    ui::TScriptedResponder boxes;
    for (ui::TSpeedButton* b : {f->B_Visualiza, f->B_Imprime}) {
        const std::string what = b == f->B_Visualiza ? "visualiza" : "imprime";
        SCOPED_TRACE(what);
        f->log.clear();
        f->edt->setFocus();
        QCoreApplication::processEvents();
        f->reenter = true;
        b->Click();
        EXPECT_EQ(f->log, (std::vector<std::string>{"exit", what + " (guarded)"}))
            << "one run, the exit first";
        EXPECT_FALSE(f->BotaoClicado);

        f->log.clear();
        f->reenter = false;
        f->fail = true;
        EXPECT_THROW(b->Click(), rtl::Exception);
        EXPECT_FALSE(f->BotaoClicado) << "cleared also when the handler fails";
        f->fail = false;
        b->Click();
        EXPECT_EQ(f->log.size(), 2u) << "the button works again";
    }
    EXPECT_EQ(boxes.Count(), 0) << "a dropped click shows nothing";
}

TEST_F(PrintTest, EnterMovesToTheNextFieldButNotInAMemoNorOutOfAGrid) {
    auto f = ui::NewForm<TF_RTeste>();
    Rows q;
    Purchases(q, 2);
    ui::TDataSource ds("DS", &q);
    auto* grid = new ui::TDBGrid(f.get(), "DBGrid1");
    grid->setGeometry(8, 120, 300, 70);
    grid->SetDataSource(&ds);
    uitest::ShowActive(f.get());
    f->edt->setFocus();
    QCoreApplication::processEvents();
    uitest::Key(Qt::Key_Return);
    EXPECT_EQ(uitest::Focused(), f->edt2);
    f->memo->setFocus();
    QCoreApplication::processEvents();
    uitest::Key(Qt::Key_Return);
    EXPECT_EQ(uitest::Focused(), f->memo);
    EXPECT_EQ(f->memo->Text(), "\n");

    grid->setFocus();
    QCoreApplication::processEvents();
    grid->SetSelectedIndex(4);
    uitest::Key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 5);
    uitest::Key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), 0) << "from the last column back to the first";
    EXPECT_EQ(uitest::Focused(), grid);
    grid->SetDataSource(nullptr);
}

TEST_F(PrintTest, TranslationFollowsTheActiveLanguage) {
    ui::TScriptedResponder boxes;
    auto base = ui::NewForm<TF_Print_Form5>();
    auto own = ui::NewForm<TF_RTeste>();
    const struct {
        int lang;
        const char *window, *visualiza, *hint, *sair, *yes, *cancel, *warning;
    } cases[] = {
        {1, "Relatorio", "&Visualiza", "Exibir o relatório em vídeo", "&Sair", "&Yes", "Cancel", "Warning"},
        {2, "Reporte", "&Ver", "Vea el informe en video", "&Salir", "&Sí", "Cancelar", "Advertencia"},
        {3, "Report", "&View", "View the report on video", "E&xit", "&Yes", "Cancel", "Warning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        Dispatcher().SetActiveLanguage(c.lang);
        EXPECT_EQ(base->Caption(), c.window);
        EXPECT_EQ(ui::Caption(base->B_Visualiza), c.visualiza);
        EXPECT_EQ(ui::Hint(base->B_Visualiza), c.hint);
        EXPECT_EQ(ui::Caption(base->B_Sair), c.sair);
        EXPECT_EQ(ui::Caption(base->B_Exportar), "E&xportar") << "no row: stays Portuguese";
        EXPECT_EQ(ui::Hint(base->B_Exportar), "Exportar");
        EXPECT_EQ(own->Caption(), "ABT999 - Teste") << "a descendant keeps its own caption";
        EXPECT_EQ(ui::Caption(own->B_Visualiza), c.visualiza);
        ui::MessageDlg("?", ui::TMsgDlgType::mtWarning, ui::mbYes | ui::mbCancel);
        EXPECT_EQ(boxes.Last().Title, c.warning);
        EXPECT_EQ(boxes.Last().ButtonCaptions, (std::vector<std::string>{c.yes, c.cancel}));
    }
}

TEST_F(PrintTest, ToolbarGlyphsStandAboveTheCaptionsFromTheIconTheme) {
    // A desktop icon theme that has only the print picture, all red.
    const fs::path theme = dir / "icons" / "zp-teste";
    fs::create_directories(theme / "16x16" / "actions");
    std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=zp-teste\nDirectories=16x16/actions\n\n"
                                            "[16x16/actions]\nSize=16\nType=Fixed\n";
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((theme / "16x16" / "actions" / "document-print.png").string())));
    struct Restore {
        QStringList paths = QIcon::themeSearchPaths();
        QString name = QIcon::themeName();
        ~Restore() {
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(name);
        }
    } restore;
    QIcon::setThemeSearchPaths({QString::fromStdString((dir / "icons").string())});
    QIcon::setThemeName("zp-teste");

    auto f = ui::NewForm<TF_Print_Form5>();
    for (ui::TSpeedButton* b : {f->B_Visualiza, f->B_Imprime, f->B_Exportar, f->B_Envia, f->B_Sair}) {
        EXPECT_FALSE(b->icon().isNull()) << ui::NameOf(b);
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(b->width(), 65);
        EXPECT_GE(b->height(), b->sizeHint().height()) << ui::NameOf(b) << ": glyph and caption fit";
    }
    // The theme's picture where it has one, else Qt's standard one.
    EXPECT_EQ(f->B_Imprime->icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(f->B_Sair->icon().pixmap(16).toImage(),
              QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(16).toImage());
    // Painted: every row of the glyph lies above the navy caption.
    const QImage shot = f->B_Imprime->grab().toImage();
    int glyphBottom = -1, captionTop = shot.height();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) glyphBottom = std::max(glyphBottom, y);
            else if (c.blue() > c.red() + 60 && c.red() < 100) captionTop = std::min(captionTop, y);
        }
    EXPECT_GE(glyphBottom, 0);
    EXPECT_LT(captionTop, shot.height());
    EXPECT_LT(glyphBottom, captionTop);
    // The bar stays above where the report windows place their first field.
    EXPECT_LE(f->Panel_ToolBar->height(), 56);
}

TEST_F(PrintTest, SpreadsheetExportReadsBackTypedCellsAndOffersToOpenIt) {
    Rows q;
    Purchases(q, 2, [](Rows& r) { r.Data[1][1] = rtl::Variant(); }); // a Null amount
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes({ui::IDYES});
    const std::string file = path("compras.xlsx");
    f->exportar_excel2(&q, file);

    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().System);
    EXPECT_EQ(boxes.Last().Title, ".:: Processo Concluído ::.");
    EXPECT_EQ(boxes.Last().Text, "Exportação concluída! \r\nDeseja visualizar a planilha?");
    EXPECT_EQ(launches, std::vector<std::string>{"xdg-open " + file});

    xlsxtest::Workbook wb(file);
    ASSERT_TRUE(wb.Valid);
    EXPECT_EQ(wb.SheetNames, std::vector<std::string>{"Relatório"});
    auto c = wb.Cells();
    const char* header[] = {"Código", "Valor NF", "Abate", "Dia", "CPF", "Cabeças"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c[std::string(1, char('A' + i)) + "1"].Text, header[i]);
    EXPECT_EQ(c["A2"].Kind, "n");
    EXPECT_EQ(c["A2"].Text, "1");
    EXPECT_DOUBLE_EQ(c["B2"].Number(), 1234.5);
    EXPECT_EQ(c["C2"].NumFormat, "dd/mm/yyyy hh:mm:ss");
    EXPECT_NEAR(c["C2"].Number(), 45352 + 8.5 / 24, 1e-9);
    EXPECT_EQ(c["D2"].NumFormat, "dd/mm/yyyy");
    EXPECT_DOUBLE_EQ(c["D2"].Number(), 45353);
    EXPECT_EQ(c["E2"].Kind, "s");
    EXPECT_EQ(c["E2"].Text, "01234567890");
    EXPECT_EQ(c["F2"].Kind, "s") << "small integers go as their text";
    EXPECT_EQ(c["F2"].Text, "12");
    EXPECT_EQ(c.count("B3"), 0u) << "Null is an empty cell";
    EXPECT_EQ(c["A3"].Text, "2");
    EXPECT_EQ(entries(), std::vector<std::string>{"compras.xlsx"}) << "no temporary file left";
}

// The export's question is a system box: it speaks the desktop's language, its buttons reading as
// the desktop's standard buttons under Qt's Brazilian catalogue, in the box shown and in what the
// responder sees; the windows' own boxes keep the captions of their translation table.
TEST_F(PrintTest, ExportQuestionTakesTheDesktopsButtonTexts) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pt_BR.qm"))
        GTEST_SKIP() << "Qt's Brazilian catalogue is not installed";
    ASSERT_TRUE(ui::LoadQtTranslations(1));
    struct Unload {
        ~Unload() { ui::UnloadQtTranslations(); }
    } unload;
    Rows q;
    Purchases(q, 1);
    auto f = ui::NewForm<TF_Print_Form5>();
    QStringList shown;
    bool seen = false;
    std::function<void(int)> answer = [&](int tries) {
        QTimer::singleShot(10, [&, tries] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (tries > 0) answer(tries - 1);
                return;
            }
            seen = true;
            for (QAbstractButton* b : box->buttons())
                shown << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8("&Não")) b->click();
            if (box->isVisible()) box->reject();
        });
    };
    answer(200);
    f->exportar_excel2(&q, path("sim.xlsx"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown, QStringList({"&Sim", QString::fromUtf8("&Não")}));
    EXPECT_TRUE(launches.empty()) << "answered Não: the sheet is not opened";

    ui::TScriptedResponder boxes({ui::IDNO});
    f->exportar_excel2(&q, path("outra.xlsx"));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().System);
    EXPECT_EQ(boxes.Last().ButtonCaptions, (std::vector<std::string>{"&Sim", "&Não"}));
    ui::MessageDlg("?", ui::TMsgDlgType::mtConfirmation, ui::mbYesNo | ui::mbCancel);
    EXPECT_EQ(boxes.Last().ButtonCaptions, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
}

// Every column is as wide as its heading and its widest value, so that the office suites show
// dates and numbers instead of "###"; checked by the sheet's own widths, and by the office suite
// itself when it is installed.
TEST_F(PrintTest, SpreadsheetColumnsFitTheirHeadingsAndWidestValues) {
    Rows q;
    const std::string name = "AGROPECUÁRIA SÃO JOÃO DAS MANGABEIRAS LTDA";
    Purchases(q, 3, [&](Rows& r) {
        r.Columns.push_back({"NOME", db::TFieldType::ftString, 60});
        for (auto& row : r.Data)
            row.push_back(rtl::Variant(std::string("JOSE")));
        r.Data[1].back() = rtl::Variant(name);
        r.Data[2][1] = rtl::Variant(98765432.25); // the widest amount on the last row
    });
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes({ui::IDNO});
    const std::string file = path("largura.xlsx");
    f->exportar_excel2(&q, file);

    std::map<int, double> widths;
    auto cells = xlsxtest::Workbook(file).Cells(1, &widths);
    // What each column shows at its widest, in characters.
    std::map<int, size_t> shown;
    for (const auto& [ref, cell] : cells) {
        const int col = ref[0] - 'A' + 1;
        const std::string& text = cell.NumFormat.empty() ? cell.Text : cell.NumFormat;
        shown[col] = std::max(shown[col], rtl::Utf8Length(text));
    }
    ASSERT_EQ(shown.size(), 7u);
    for (const auto& [col, chars] : shown)
        EXPECT_GE(widths[col], static_cast<double>(chars) + 1) << "column " << col;
    EXPECT_GE(widths[3], 20) << "date and time";
    EXPECT_GE(widths[7], sheet::TColumnWidths::TextChars(name)) << "a name in capitals";

    ZP_NEED_OFFICE_SUITE();
    // The office suite prints the sheet as it shows it: a column too narrow shows "###".
    const fs::path printed = xlsxtest::OfficeConvert(dir, file, "pdf", "pdf");
    ASSERT_FALSE(printed.empty());
    const std::string text = pdfText(printed.string());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("###"), std::string::npos) << text;
    EXPECT_NE(text.find("01/03/2024 08:30:00"), std::string::npos) << text;
    EXPECT_NE(text.find("02/03/2024"), std::string::npos) << text;
    EXPECT_NE(text.find("98765432.25"), std::string::npos) << text;
}

// Under pt_BR, whose decimal separator is a comma (the host's Qt application takes the C library's
// locale from LANG), the export writes the same cells as under C: values, date serials, widths.
TEST_F(PrintTest, SpreadsheetExportIsTheSameUnderABrazilianLocale) {
    auto exportTo = [&](const std::string& file) {
        Rows q;
        Purchases(q, 3, [](Rows& r) {
            r.Data[0][1] = rtl::Variant(123262.81);
            r.Data[1][1] = rtl::Variant(54846284.7);
            r.Data[2][2] = rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 1, 27) + rtl::EncodeTime(14, 0, 0, 0));
        });
        auto f = ui::NewForm<TF_Print_Form5>();
        ui::TScriptedResponder boxes({ui::IDNO});
        f->exportar_excel2(&q, file);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Text, "Exportação concluída! \r\nDeseja visualizar a planilha?");
    };
    const std::string c = path("c.xlsx"), br = path("br.xlsx");
    {
        xlsxtest::ProcessLocale locale("C");
        exportTo(c);
    }
    {
        xlsxtest::ProcessLocale locale("pt_BR.UTF-8");
        if (!locale.CommaDecimals()) GTEST_SKIP() << "pt_BR.UTF-8 is not installed";
        exportTo(br);
    }
    std::map<int, double> wc, wbr;
    const auto cellsC = xlsxtest::Workbook(c).Cells(1, &wc);
    const auto cellsBr = xlsxtest::Workbook(br).Cells(1, &wbr);
    ASSERT_EQ(cellsBr.size(), cellsC.size());
    for (const auto& [ref, cell] : cellsC) {
        const xlsxtest::Cell& other = cellsBr.at(ref);
        EXPECT_EQ(other.Kind, cell.Kind) << ref;
        EXPECT_EQ(other.Text, cell.Text) << ref;
        EXPECT_EQ(other.NumFormat, cell.NumFormat) << ref;
        if (cell.Kind == "n") {
            EXPECT_FALSE(std::isnan(other.Number())) << ref << ": " << other.Text;
        }
    }
    EXPECT_EQ(wbr, wc);
    for (const auto& [col, width] : wbr)
        EXPECT_FALSE(std::isnan(width)) << "column " << col;
    EXPECT_DOUBLE_EQ(cellsBr.at("B2").Number(), 123262.81);
    EXPECT_DOUBLE_EQ(cellsBr.at("B3").Number(), 54846284.7);
    EXPECT_NEAR(cellsBr.at("C4").Number(), 45318 + 14.0 / 24, 1e-9) << "the slaughter at 14:00";

    ZP_NEED_OFFICE_SUITE();
    // The office suite reads the same sheet from both files.
    const std::string csvC = xlsxtest::OfficeCsv(dir, c);
    EXPECT_EQ(xlsxtest::OfficeCsv(dir, br), csvC);
    EXPECT_NE(csvC.find("27/01/2024 14:00:00"), std::string::npos) << csvC;
    EXPECT_NE(csvC.find("123262.81"), std::string::npos) << csvC;
}

// Rows whose texts hold Windows-1252 bytes, NUL and control characters: the whole sheet reads back,
// every text as UTF-8 and whole, and the file holds only what XML allows.
TEST_F(PrintTest, SpreadsheetExportOfDamagedTextsReadsBackWhole) {
    using namespace std::string_literals;
    const int n = 602;
    Rows q;
    Purchases(q, n, [](Rows& r) {
        r.Columns.push_back({"NOME", db::TFieldType::ftString, 60});
        for (size_t i = 0; i < r.Data.size(); ++i)
            r.Data[i].push_back(rtl::Variant("PECUARISTA " + std::to_string(i)));
        r.Data[64].back() = rtl::Variant(std::string("JOS\xC9 DA CONCEI\xC7\xC3O"));
        r.Data[100].back() = rtl::Variant("FAZENDA\0SANTA F\xC9"s);
        r.Data[200].back() = rtl::Variant(std::string("LOTE\x01" "7\x1F" "B"));
        r.Data[300][4] = rtl::Variant("123\0" "456"s); // a tax number with a NUL in it
    });
    q.Fields(6).SetDisplayLabel("Raz\xE3o Social");
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes({ui::IDNO});
    const std::string file = path("nomes.xlsx");
    f->exportar_excel2(&q, file);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Exportação concluída! \r\nDeseja visualizar a planilha?");

    for (const char* part : {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
        EXPECT_EQ(xlsxtest::XmlTextFault(xlsxtest::Unzip(file, part)), "") << part;
    xlsxtest::Workbook wb(file);
    ASSERT_TRUE(wb.Valid);
    auto c = wb.Cells();
    int rows = 0;
    for (const auto& [ref, cell] : c)
        rows += ref[0] == 'G';
    EXPECT_EQ(rows, n + 1) << "every row";
    EXPECT_EQ(c["G1"].Text, "Razão Social");
    EXPECT_EQ(c["G66"].Text, "JOSÉ DA CONCEIÇÃO");
    EXPECT_EQ(c["G102"].Text, "FAZENDA SANTA FÉ");
    EXPECT_EQ(c["G202"].Text, "LOTE 7 B");
    EXPECT_EQ(c["E302"].Text, "123 456");
    EXPECT_EQ(c["G603"].Text, "PECUARISTA 601");

    ZP_NEED_OFFICE_SUITE();
    const std::string csv = xlsxtest::OfficeCsv(dir, file);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), n + 1) << "the office suite reads every row";
    EXPECT_NE(csv.find("JOSÉ DA CONCEIÇÃO"), std::string::npos) << csv.substr(0, 2000);
    EXPECT_NE(csv.find("PECUARISTA 601"), std::string::npos);
}

TEST_F(PrintTest, SpreadsheetExportOfNoRowsAndOverwriting) {
    Rows q;
    Purchases(q, 0);
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes({ui::IDNO});
    const std::string file = path("vazio.xlsx");
    f->exportar_excel2(&q, file);
    auto c = xlsxtest::Workbook(file).Cells();
    EXPECT_EQ(c.size(), 6u) << "the header row only";
    EXPECT_TRUE(launches.empty());

    Rows q2;
    Purchases(q2, 3);
    boxes.Clear();
    boxes.Push(ui::mrNo); // keep the existing file
    f->exportar_excel2(&q2, file);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes.Last().Text,
              "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
    EXPECT_EQ(xlsxtest::Workbook(file).Cells().size(), 6u);

    boxes.Clear();
    boxes.Push(ui::mrYes);
    boxes.Push(ui::IDNO);
    f->exportar_excel2(&q2, file);
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(xlsxtest::Workbook(file).Cells().size(), 24u) << "the second export's rows only";
}

TEST_F(PrintTest, SpreadsheetExportFailureShowsItsCause) {
    Rows q;
    Purchases(q, 1);
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes;
    f->exportar_excel2(&q, path("falta/compras.xlsx"));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtInformation);
    EXPECT_EQ(boxes.Last().Text.rfind("Erro ao Gerar Arquivo! ", 0), 0u);
    EXPECT_NE(boxes.Last().Text.find("não existe"), std::string::npos) << boxes.Last().Text;
    EXPECT_EQ(boxes.Last().Text.find("OpenOffice"), std::string::npos);
    EXPECT_TRUE(entries().empty());
}

TEST_F(PrintTest, OpeningFallsBackToTheOfficeSuiteThenWarns) {
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes;
    launchResult = false;
    f->AbrirPlanilha("/tmp/x.xlsx");
    EXPECT_EQ(launches, (std::vector<std::string>{"xdg-open /tmp/x.xlsx", "soffice file:///tmp/x.xlsx"}));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Title, ".:: Advertência ::.");
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes.Last().Text, "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                 "Verifique se algum destes softwares estão instalado!");
    launches.clear();
    boxes.Clear();
    launchResult = true;
    f->AbrirPlanilha("/tmp/x.xlsx");
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_EQ(boxes.Count(), 0);
}

std::unique_ptr<rpt::TppReport> SmallReport() {
    auto r = std::make_unique<rpt::TppReport>();
    r->Detail().Height = 10;
    r->Detail().Add<rpt::TppLabel>("lbl").Caption = "Compra de gado exportada";
    r->DeviceType = "Printer";
    r->ShowPrintDialog = true;
    return r;
}

// A print the spooler refuses (a queue that takes no jobs, a printer removed, the report's own or the
// user's default), no spooler where it is named, or one that does not answer (taking the connection and
// never answering: asked within a bound before any print dialog) is told by the report window's Imprime and
// by the preview's alike: one box, the same text naming the printer, and no job (none on the spooler's
// default, zp-aceita, in place of the one named). The window's own print dialog asks the spooler first
// too.
TEST_F(PrintTest, PrintTheSpoolerRefusesIsToldByTheWindowAndThePreviewAlike) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    cups.Install("zp-aceita");
    ASSERT_TRUE(cups.AddTestQueues() && cups.SetDefault("zp-aceita")) << cups.Log();
    // The print dialog takes the printer as the report set it up.
    rpt::SetPrintDialog([](QPrinter&) { return true; });
    struct Restore {
        ~Restore() {
            rpt::SetPrintDialog(nullptr);
            ::unsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
    } restore;

    const std::string missing = "não existe no sistema de impressão (foi removida ou não está instalada). Nada foi "
                                "impresso.";
    printserver::Silent hung;
    ASSERT_TRUE(hung.Valid());
    const std::string noService = "O serviço de impressão não respondeu; o relatório não foi ";
    const struct {
        const char* queue;  // the report's own printer
        const char* named;  // PRINTER
        std::string server; // CUPS_SERVER
        std::string told;
    } cases[] = {
        {"zp-recusa", "zp-aceita", cups.Socket(),
         "A impressora \"zp-recusa\" não está aceitando trabalhos de impressão. Nada foi impresso."},
        {"zp-removida", "zp-aceita", cups.Socket(), "A impressora \"zp-removida\" " + missing},
        {"", "zp-removida", cups.Socket(), "A impressora \"zp-removida\" " + missing},
        {"zp-aceita", "zp-aceita", path("nenhum.sock"),
         "Nenhum serviço de impressão atende em \"" + path("nenhum.sock") +
             "\"; o relatório não foi enviado à impressora \"zp-aceita\"."},
        {"zp-aceita", "zp-aceita", hung.Socket(), noService + "enviado à impressora \"zp-aceita\"."},
        {"", "", hung.Socket(), noService + "impresso."},
    };
    auto r = SmallReport();
    for (const auto& c : cases) {
        r->PrinterSetup.PrinterName = c.queue;
        printserver::Naming naming(cups, c.named);
        ::setenv("CUPS_SERVER", c.server.c_str(), 1);
        cupsSetServer(nullptr);
        auto window = ui::NewForm<TF_RTeste>();
        window->print = [&] { r->Print(); };
        auto preview = ui::NewForm<TF_Preview>();
        preview->ppViewer1->SetReport(r.get());
        const std::pair<const char*, ui::TSpeedButton*> buttons[] = {{"janela", window->B_Imprime},
                                                                     {"visualização", preview->B_Imprime}};
        for (const auto& [where, button] : buttons) {
            const int jobs = cups.AllJobs();
            const std::string status = preview->ppViewer1->Status();
            ui::TScriptedResponder boxes;
            button->click();
            ASSERT_EQ(boxes.Count(), 1) << c.queue << c.named << " " << where;
            EXPECT_EQ(boxes.Last().Text, c.told) << where;
            EXPECT_EQ(cups.AllJobs(), jobs) << c.queue << c.named << " " << where << ": a job was sent";
            EXPECT_EQ(preview->ppViewer1->Status(), status) << where << ": the status line tells a print that was not";
        }
        if (c.server == hung.Socket()) {
            try {
                window->PrintDialog1();
                ADD_FAILURE() << "the print dialog was made on a spooler that does not answer";
            } catch (const rpt::EPrintRefused& e) {
                EXPECT_EQ(e.Why, rpt::TPrintRefusal::NoService) << e.Message;
            }
        }
    }
    // The same road prints on a queue that accepts: no box, the job done.
    ::setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
    cupsSetServer(nullptr);
    r->PrinterSetup.PrinterName = "zp-aceita";
    auto preview = ui::NewForm<TF_Preview>();
    preview->ppViewer1->SetReport(r.get());
    ui::TScriptedResponder boxes;
    preview->B_Imprime->click();
    EXPECT_EQ(boxes.Count(), 0) << boxes.Last().Text;
    EXPECT_EQ(cups.CompletedJobs("zp-aceita"), 1) << cups.Log();
}

// The windows a print opens, in the order they come on the screen, each answered as a user answers it:
// a box of Qt's that comes before the print dialog as it proposes, the print dialog (its properties,
// when `properties` is given, opened and accepted after it ran) after `choose` ran, and a box that
// comes once the dialog was accepted as the user who keeps the settings accepted ("No": nothing to
// fix). A window the module keeps off the screen is not one the user meets. What the print dialog
// shows as the user meets it is noted: its copies and the sides' button checked, and the pages a sheet
// of its properties as the user opens them.
class PrintRoad : public QObject {
public:
    std::function<void(QPrintDialog&)> choose;
    std::function<void(QDialog&)> properties;
    std::vector<std::string> met, boxes; // the windows met, and the texts of the boxes among them
    std::map<std::string, std::string> shown;

    PrintRoad() { qApp->installEventFilter(this); }
    ~PrintRoad() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen)) return false;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            met.push_back("box");
            boxes.push_back(box->text().toStdString());
            QPointer<QMessageBox> b(box);
            const bool after = accepted_;
            QTimer::singleShot(0, [b, after] {
                if (!b) return;
                QAbstractButton* answer = after ? b->button(QMessageBox::No) : nullptr;
                if (!answer) answer = b->defaultButton();
                answer ? answer->click() : b->reject();
            });
        } else if (auto* dialog = qobject_cast<QPrintDialog*>(w)) {
            met.push_back("print dialog");
            QPointer<QPrintDialog> d(dialog);
            QTimer::singleShot(0, [this, d] {
                if (!d) return;
                if (auto* copies = d->findChild<QSpinBox*>(QStringLiteral("copies")))
                    shown["copies"] = copies->text().toStdString();
                for (const char* side : {"noDuplex", "duplexLong", "duplexShort"})
                    if (auto* b = d->findChild<QAbstractButton*>(QLatin1String(side)); b && b->isChecked())
                        shown["sides"] = side;
                if (choose) choose(*d);
                if (properties)
                    if (auto* button = d->findChild<QAbstractButton*>(QStringLiteral("properties")))
                        button->click();
                accepted_ = true;
                d->accept();
            });
        } else if (auto* dialog = qobject_cast<QDialog*>(w); dialog && properties) {
            met.push_back("properties");
            QPointer<QDialog> d(dialog);
            QTimer::singleShot(0, [this, d] {
                if (!d) return;
                if (auto* pages = d->findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo")))
                    shown["number-up"] = pages->currentText().section(u' ', 0, 0).toStdString();
                properties(*d);
                d->accept();
            });
        }
        return false;
    }

private:
    bool accepted_ = false;
};

// lpoptions names the user's printer with three copies, two sides and two pages a sheet, and the
// printer's driver offers two sides that its installed options rule out. The report window's Imprime
// and the preview's show the print dialog first, with no box of Qt's before it, showing those copies,
// sides and pages a sheet; accepted as it opens (its conflict box, which comes after, answered to keep
// the settings) the job carries lpoptions' options as lp sends them, and what the user changes in the
// dialog, on its face or in its properties, goes over them: one copy typed prints one, one page a
// sheet picked prints one a sheet.
TEST_F(PrintTest, PrintDialogComesFirstAndTheJobCarriesLpoptionsAndTheUsersChanges) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    // The print library reads the home folder once, as it is first called: the lpoptions file's folder
    // is named before that.
    printserver::Naming naming(cups, "");
    ::setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
    cupsSetServer(nullptr);
    struct Restore {
        ~Restore() {
            ::unsetenv("CUPS_SERVER");
            cupsSetServer(nullptr);
        }
    } restore;
    const std::string queue = "zp-sem-duplex";
    ASSERT_TRUE(cups.AddQueueWithoutDuplexer(queue)) << cups.Log();
    cups.WriteLpoptions(true, "Default " + queue + " copies=3 sides=two-sided-long-edge number-up=2\n");
    {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
        const char* read = dest ? cupsGetOption("number-up", dest->num_options, dest->options) : nullptr;
        const std::string numberUp = read ? read : "";
        cupsFreeDests(dest ? 1 : 0, dest);
        ASSERT_EQ(numberUp, "2")
            << "the print library reads another home's lpoptions (it was called before this "
               "case named its home): run the case in a process of its own";
    }
    auto r = SmallReport();
    auto window = ui::NewForm<TF_RTeste>();
    window->print = [&] { r->Print(); };
    auto preview = ui::NewForm<TF_Preview>();
    preview->ppViewer1->SetReport(r.get());
    // (What a user can do: a widget the dialog offers enabled.)
    const auto oneSide = [](QPrintDialog& d) {
        auto* b = d.findChild<QAbstractButton*>(QStringLiteral("noDuplex"));
        ASSERT_TRUE(b && b->isEnabled()) << "the dialog offers no one side to choose";
        b->click();
    };
    const auto sixASheet = [](QDialog& d) {
        auto* c = d.findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"));
        ASSERT_TRUE(c && c->isEnabled()) << "the properties offer no pages a sheet to choose";
        c->setCurrentIndex(c->findText("6", Qt::MatchStartsWith));
    };
    const auto oneASheet = [](QDialog& d) {
        auto* c = d.findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"));
        ASSERT_TRUE(c && c->isEnabled()) << "the properties offer no pages a sheet to choose";
        c->setCurrentIndex(c->findText("1 ", Qt::MatchStartsWith));
    };
    // The copies typed over what the box shows.
    const auto oneCopy = [](QPrintDialog& d) {
        auto* copies = d.findChild<QSpinBox*>(QStringLiteral("copies"));
        ASSERT_TRUE(copies && copies->isEnabled()) << "the dialog offers no copies to type";
        QTest::keyClick(copies, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(copies, "1");
    };
    using Shown = std::map<std::string, std::string>;
    const Shown opened = {{"copies", "3"}, {"sides", "duplexLong"}};
    const Shown withProperties = {{"copies", "3"}, {"sides", "duplexLong"}, {"number-up", "2"}};
    const struct {
        const char* what;
        ui::TSpeedButton* button;
        std::function<void(QPrintDialog&)> choose;
        std::function<void(QDialog&)> properties;
        std::vector<std::string> met;
        Shown shown; // as the user met the dialog and its properties
        const char* copies;
        const char* sides;
        const char* numberUp;
    } cases[] = {
        {"janela",
         window->B_Imprime,
         {},
         {},
         {"print dialog", "box"},
         opened,
         "3",
         "two-sided-long-edge",
         "2"},
        {"visualização",
         preview->B_Imprime,
         {},
         {},
         {"print dialog", "box"},
         opened,
         "3",
         "two-sided-long-edge",
         "2"},
        {"janela, um lado", window->B_Imprime, oneSide, {}, {"print dialog"}, opened, "3", "one-sided", "2"},
        {"visualização, 6 por folha",
         preview->B_Imprime,
         {},
         sixASheet,
         {"print dialog", "properties", "box"},
         withProperties,
         "3",
         "two-sided-long-edge",
         "6"},
        {"janela, uma cópia",
         window->B_Imprime,
         oneCopy,
         {},
         {"print dialog", "box"},
         opened,
         "1",
         "two-sided-long-edge",
         "2"},
        {"visualização, 1 por folha",
         preview->B_Imprime,
         {},
         oneASheet,
         {"print dialog", "properties", "box"},
         withProperties,
         "3",
         "two-sided-long-edge",
         "1"},
    };
    int jobs = 0;
    for (const auto& c : cases) {
        printserver::Deadline guard(120, c.what);
        ui::TScriptedResponder boxes;
        PrintRoad road;
        road.choose = c.choose;
        road.properties = c.properties;
        c.button->click();
        EXPECT_EQ(road.met, c.met) << c.what << ": " << ::testing::PrintToString(road.boxes);
        EXPECT_EQ(road.shown, c.shown) << c.what;
        EXPECT_EQ(boxes.Count(), 0) << c.what << ": " << boxes.Last().Text;
        ASSERT_EQ(cups.CompletedJobs(queue, ++jobs), jobs) << c.what << "\n" << cups.Log();
        const std::map<std::string, std::string> job = cups.LastJobAttributes(queue);
        for (const auto& [name, value] : {std::pair{"copies", c.copies}, std::pair{"sides", c.sides},
                                          std::pair{"number-up", c.numberUp}}) {
            const auto found = job.find(name);
            EXPECT_EQ(found == job.end() ? "" : found->second, value) << c.what << ": " << name;
        }
    }
}

TEST_F(PrintTest, PdfExportWritesTheFileAndLeavesTheReportsDeviceAsItWas) {
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    ui::TScriptedResponder boxes;
    const std::string file = path("rel.pdf");
    f->exportar_pdf(r.get(), file);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Relatório exportado com sucesso");
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtInformation);
    EXPECT_NE(pdfText(file).find("Compra de gado exportada"), std::string::npos);
    EXPECT_EQ(r->DeviceType, "Printer") << "a later print still reaches the printer";
    EXPECT_TRUE(r->ShowPrintDialog) << "and shows its dialog";

    // An existing file and the answer No: nothing written, nothing more shown.
    std::ofstream(file, std::ios::trunc) << "old";
    boxes.Clear();
    boxes.Push(ui::mrNo);
    f->exportar_pdf(r.get(), file);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(read(file), "old");

    // A failure reaches the caller; no success is claimed and no file appears.
    boxes.Clear();
    EXPECT_THROW(f->exportar_pdf(r.get(), path("falta/rel.pdf")), rtl::Exception);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"rel.pdf", "rel.pdf.txt"}));
}

// After the user agrees to overwrite, the new file keeps the old one's permission bits; one the user
// may not write is refused with the reason, the old file kept (root may write it: replaced, still
// read-only).
TEST_F(PrintTest, OverwritingKeepsTheTargetsPermissionBits) {
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    Rows q;
    Purchases(q, 2);
    auto bits = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::mask; };
    using fs::perms;
    const std::string pdf = path("rel.pdf"), xlsx = path("rel.xlsx");
    std::ofstream(pdf) << "old";
    std::ofstream(xlsx) << "old";
    fs::permissions(pdf, perms::owner_read | perms::owner_write | perms::group_read);
    fs::permissions(xlsx, perms::owner_read | perms::owner_write);
    ui::TScriptedResponder boxes({ui::mrYes, ui::mrOk, ui::mrYes, ui::IDNO});
    f->exportar_pdf(r.get(), pdf);
    f->exportar_excel2(&q, xlsx);
    EXPECT_NE(pdfText(pdf).find("Compra de gado exportada"), std::string::npos);
    EXPECT_EQ(bits(pdf), perms::owner_read | perms::owner_write | perms::group_read);
    EXPECT_EQ(xlsxtest::Workbook(xlsx).Cells().size(), 18u);
    EXPECT_EQ(bits(xlsx), perms::owner_read | perms::owner_write);

    const perms readOnly = perms::owner_read | perms::group_read | perms::others_read;
    const std::string ro = path("ro.pdf");
    std::ofstream(ro) << "old";
    fs::permissions(ro, readOnly);
    boxes.Clear();
    boxes.Push(ui::mrYes);
    if (::geteuid() == 0) {
        f->exportar_pdf(r.get(), ro);
        EXPECT_NE(pdfText(ro).find("Compra de gado exportada"), std::string::npos);
    } else {
        try {
            f->exportar_pdf(r.get(), ro);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Sem permissão para gravar o arquivo \"" + ro + "\".");
        }
        EXPECT_EQ(read(ro), "old");
    }
    EXPECT_EQ(bits(ro), readOnly);
    for (const std::string& n : entries())
        EXPECT_NE(n[0], '.') << n;
}

// Exports whose target is a symbolic link to a file in another folder (a shared file the user means to
// update): the linked file gets the new contents and keeps its bits, the link stays, and no temporary
// file is left in either folder.
TEST_F(PrintTest, ExportsThroughALinkUpdateTheLinkedFileAndKeepTheLink) {
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    Rows q;
    Purchases(q, 2);
    fs::create_directories(dir / "shared");
    const auto sheetRead = [](const std::string& p) {
        return xlsxtest::Workbook(p).Cells().count("A3") == 1;
    };
    const struct {
        const char* name;
        std::vector<int> answers; // overwrite: yes; then the closing box
        std::function<void(const std::string&)> write;
        std::function<bool(const std::string&)> written;
    } exports[] = {
        {"rel.pdf",
         {ui::mrYes, ui::mrOk},
         [&](const std::string& t) { f->exportar_pdf(r.get(), t); },
         [&](const std::string& p) {
             return pdfText(p).find("Compra de gado exportada") != std::string::npos;
         }},
        {"rel.xlsx",
         {ui::mrYes, ui::IDNO},
         [&](const std::string& t) { f->exportar_excel2(&q, t); },
         sheetRead},
        {"auto.xlsx",
         {ui::mrYes, ui::mrOk},
         [&](const std::string& t) { f->exportar_excel(&q, t, 0); },
         sheetRead},
    };
    for (const auto& e : exports) {
        const std::string shared = (dir / "shared" / e.name).string(), link = path(e.name);
        std::ofstream(shared) << "old";
        fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_symlink(shared, link);
        ui::TScriptedResponder boxes(e.answers);
        e.write(link);
        EXPECT_EQ(boxes.Count(), 2) << e.name;
        EXPECT_TRUE(fs::is_symlink(link)) << e.name;
        EXPECT_TRUE(e.written(shared)) << e.name << ": the linked file keeps its old bytes";
        EXPECT_EQ(fs::status(shared).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write)
            << e.name;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"auto.xlsx", "rel.pdf", "rel.xlsx", "shared"}));
    std::vector<std::string> inShared;
    for (const auto& e : fs::directory_iterator(dir / "shared"))
        inShared.push_back(e.path().filename().string());
    std::sort(inShared.begin(), inShared.end());
    // (rel.pdf.txt: the PDF's text, read back by the check)
    EXPECT_EQ(inShared, (std::vector<std::string>{"auto.xlsx", "rel.pdf", "rel.pdf.txt", "rel.xlsx"}));
}

// A PDF export that cannot be written in full: an error that names the file the user chose, never
// the success box; the file that was there stays as it was and no temporary file is left.
void ExpectIncompletePdfRefused(TF_Print_Form5& f, rpt::TppReport& r, const fs::path& folder,
                                const std::string& cause) {
    const std::string file = (folder / "rel.pdf").string();
    std::ofstream(file, std::ios::trunc) << "old";
    ui::TScriptedResponder boxes({ui::mrYes});
    try {
        f.exportar_pdf(&r, file);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("\"" + file + "\""), std::string::npos) << m;
        EXPECT_NE(m.find(cause), std::string::npos) << m;
        EXPECT_EQ(m.find("/.rel.pdf."), std::string::npos) << m;
    }
    ASSERT_EQ(boxes.Count(), 1) << "the overwrite question only";
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtWarning);
    EXPECT_EQ(read(file), "old");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(std::count(left.begin(), left.end(), "rel.pdf"), 1);
    for (const std::string& n : left)
        EXPECT_EQ(n.rfind(".rel.pdf.", 0), std::string::npos) << n;
}

TEST_F(PrintTest, PdfExportThatTheDiskDoesNotTakeIsAnErrorAndKeepsTheOldFile) {
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    // A full disk, and a stick whose write protection is switched on midway.
    const struct {
        int error;
        const char* cause;
    } cases[] = {{ENOSPC, "espaço"}, {EROFS, "é somente leitura"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        size_t written = 0;
        rpt::SetPdfFileWrite([&](int fd, const char* data, unsigned long n) -> long {
            if (written + n > 2000) {
                errno = c.error;
                return -1;
            }
            written += n;
            return ::write(fd, data, n);
        });
        ExpectIncompletePdfRefused(*f, *r, dir, c.cause);
    }
    rpt::SetPdfFileWrite(nullptr);
}

// The same on a real file system that is full: a small tmpfs mounted for the test (root only).
TEST_F(PrintTest, ExportsOnAFullFileSystemAreErrorsNamingTheChosenFile) {
    fulldisk::FullDisk disk(dir / "full");
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    const fs::path mnt = disk.Path();
    std::ofstream(mnt / "rel.pdf") << "old";
    ASSERT_TRUE(disk.Fill());
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    ExpectIncompletePdfRefused(*f, *r, mnt, "espaço");

    // The spreadsheet export says so too, naming the file chosen.
    Rows q;
    Purchases(q, 50);
    const std::string sheet = (mnt / "compras.xlsx").string();
    ui::TScriptedResponder boxes;
    f->exportar_excel2(&q, sheet);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text.rfind("Erro ao Gerar Arquivo! ", 0), 0u);
    EXPECT_NE(boxes.Last().Text.find("\"" + sheet + "\""), std::string::npos) << boxes.Last().Text;
    EXPECT_FALSE(fs::exists(sheet));
}

// A disk mounted read-only: every export and the print into a file say that the disk or folder is
// read-only (not a permission to check), for a new file and for one that is there; nothing changes.
TEST_F(PrintTest, WritesOnAReadOnlyDiskSayTheDiskIsReadOnly) {
    fulldisk::ReadOnlyDisk disk(dir / "ro");
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    const fs::path mnt = disk.Path();
    for (const char* n : {"velho.pdf", "velho.xlsx"})
        std::ofstream(mnt / n) << "old";
    ASSERT_TRUE(disk.Protect()) << disk.Why();
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    Rows q;
    Purchases(q, 5);
    auto expectReadOnly = [&](const std::string& told, const std::string& file) {
        EXPECT_NE(told.find("O disco ou a pasta \"" + mnt.string() + "\" é somente leitura"),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("\"" + file + "\""), std::string::npos) << told;
        EXPECT_EQ(told.find("permissão"), std::string::npos) << told;
    };
    // Links in a folder that may be written, to a file on the disk that is there and to one that is
    // not: the folder told is the disk's, the file told the link the user named.
    for (const char* ext : {".pdf", ".xlsx"}) {
        fs::create_symlink(mnt / (std::string("velho") + ext), dir / (std::string("ligado") + ext));
        fs::create_symlink(mnt / (std::string("novo") + ext), dir / (std::string("pendente") + ext));
    }
    for (const fs::path& base : {mnt / "novo", mnt / "velho", dir / "ligado", dir / "pendente"}) {
        SCOPED_TRACE(base.string());
        const std::string pdf = base.string() + ".pdf";
        const std::string xlsx = base.string() + ".xlsx";
        ui::TScriptedResponder boxes({ui::mrYes, ui::mrYes});
        try {
            f->exportar_pdf(r.get(), pdf);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            expectReadOnly(e.what(), pdf);
        }
        boxes.Clear();
        f->exportar_excel2(&q, xlsx);
        ASSERT_GE(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Text.rfind("Erro ao Gerar Arquivo! ", 0), 0u);
        expectReadOnly(boxes.Last().Text, xlsx);
        // Printing into a file, as the print dialog sets the printer up for it.
        QPrinter printer(QPrinter::HighResolution);
        rpt::SetupPrinter(*r, printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        try {
            rpt::PrintToPrinter(*r, printer);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            expectReadOnly(e.what(), pdf);
        }
    }
    EXPECT_EQ(read(mnt / "velho.pdf"), "old");
    EXPECT_EQ(read(mnt / "velho.xlsx"), "old");
    EXPECT_FALSE(fs::exists(mnt / "novo.pdf"));
}

// A target that is no file to write (a folder, a link to one, a FIFO) is told as such before any
// question; a link loop, in the target or in a folder on its way, is told in the module's words
// naming the path. Every export says it, and nothing is written.
TEST_F(PrintTest, ExportsToAFolderOrALinkLoopAreToldWithoutAQuestion) {
    auto f = ui::NewForm<TF_Print_Form5>();
    auto r = SmallReport();
    Rows q;
    Purchases(q, 2);
    fs::create_directories(dir / "pasta.pdf");
    fs::create_symlink(dir / "pasta.pdf", dir / "ligada.pdf");
    ASSERT_EQ(::mkfifo(path("fila.pdf").c_str(), 0600), 0);
    fs::create_symlink(dir / "laco.pdf", dir / "laco.pdf");
    fs::create_symlink(dir / "ciclo", dir / "ciclo");
    const std::string notAFile = "\" não é um arquivo comum: informe o nome do arquivo a gravar.";
    const struct {
        std::string target, told;
    } cases[] = {
        {path("pasta.pdf"), "\"" + path("pasta.pdf") + "\" é uma pasta: informe o nome do arquivo a gravar."},
        {path("ligada.pdf"), "\"" + path("ligada.pdf") + "\" é uma pasta: informe o nome do arquivo a gravar."},
        {path("fila.pdf"), "\"" + path("fila.pdf") + notAFile},
        {path("laco.pdf"), "O caminho \"" + path("laco.pdf") + "\" forma um laço de links simbólicos"},
        {path("ciclo/rel.pdf"), "O caminho \"" + path("ciclo/rel.pdf") + "\" forma um laço de links simbólicos"},
    };
    const auto before = entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ui::TScriptedResponder boxes({ui::mrYes, ui::mrYes});
        for (const auto& run : std::vector<std::function<void()>>{[&] { f->exportar_pdf(r.get(), c.target); },
                                                                   [&] { f->exportar_excel(&q, c.target, 0); }}) {
            boxes.Clear();
            try {
                run();
                ADD_FAILURE() << "no error";
            } catch (const rtl::Exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.told), std::string::npos) << e.what();
            }
            EXPECT_EQ(boxes.Count(), 0) << "asked: " << boxes.Last().Text;
        }
        boxes.Clear();
        f->exportar_excel2(&q, c.target);
        ASSERT_EQ(boxes.Count(), 1) << boxes.Last().Text;
        EXPECT_EQ(boxes.Last().Text.rfind("Erro ao Gerar Arquivo! " + c.told, 0), 0u) << boxes.Last().Text;
    }
    EXPECT_TRUE(fs::is_directory(dir / "pasta.pdf"));
    EXPECT_TRUE(fs::is_empty(dir / "pasta.pdf"));
    EXPECT_TRUE(fs::is_fifo(dir / "fila.pdf"));
    EXPECT_EQ(entries(), before) << "nothing written beside them";
}

TEST_F(PrintTest, AutomationWriterKeepsCodesAsTextAndChecksTheColumnCount) {
    using db::TFieldType;
    Rows q;
    q.Columns = {{"CPF", TFieldType::ftString, 14},  {"PESO", TFieldType::ftString, 10},
                 {"DATA", TFieldType::ftString, 10}, {"NOME", TFieldType::ftString, 40},
                 {"VALOR", TFieldType::ftFloat, 0},  {"EXTRA", TFieldType::ftString, 5}};
    q.Data = {{rtl::Variant(std::string("01234567890")), rtl::Variant(std::string("12,5")),
               rtl::Variant(std::string("01/02/2024")), rtl::Variant(std::string("Fazenda Boa Vista")),
               rtl::Variant(3.25), rtl::Variant()}};
    q.Open();
    q.Fields(3).SetDisplayLabel("Nome do pecuarista");
    auto f = ui::NewForm<TF_Print_Form5>();
    ui::TScriptedResponder boxes;

    EXPECT_THROW(f->exportar_excel(&q, path("a.xlsx"), 7), rtl::Exception);
    EXPECT_TRUE(entries().empty()) << "the count is checked before writing";
    EXPECT_EQ(boxes.Count(), 0);

    const std::string file = path("b.xlsx");
    f->exportar_excel(&q, file, 5);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Relatório exportado com sucesso");
    std::map<int, double> widths;
    auto c = xlsxtest::Workbook(file).Cells(1, &widths);
    EXPECT_EQ(c["A1"].Text, "CPF");
    EXPECT_EQ(c["A2"].Kind, "s");
    EXPECT_EQ(c["A2"].Text, "01234567890");
    EXPECT_EQ(c["B2"].Kind, "n");
    EXPECT_DOUBLE_EQ(c["B2"].Number(), 12.5);
    EXPECT_EQ(c["C2"].NumFormat, "dd/mm/yyyy");
    EXPECT_DOUBLE_EQ(c["C2"].Number(), 45323);
    EXPECT_EQ(c["D2"].Text, "Fazenda Boa Vista");
    EXPECT_DOUBLE_EQ(c["E2"].Number(), 3.25);
    EXPECT_EQ(c.count("F1"), 0u) << "five columns asked";
    EXPECT_NEAR(widths[1], 11 + 10, 0.75) << "value longer than the default width";
    EXPECT_NEAR(widths[4], 18 + 3, 0.75) << "label 18 + 3, then value 17 < 21: the label's width stays";
}

// Runs a check on the modal window that the next call opens, then closes it.
template <class W> void OnModal(std::function<void(W&)> check, bool* seen, int tries = 200) {
    QTimer::singleShot(10, [check, seen, tries] {
        ui::Application().ProcessMessages();
        auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!w) {
            if (tries > 0) OnModal<W>(check, seen, tries - 1); // not shown yet
            return;
        }
        *seen = true;
        check(*w);
        w->Close();
    });
}

template <class W> int Alive() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<W*>(w)) ++n;
    return n;
}

TEST_F(PrintTest, ExportDialogAndPreviewAreReleasedAfterTheirShowing) {
    Rows q;
    Purchases(q, 1);
    auto r = SmallReport();
    auto f = ui::NewForm<TF_Print_Form5>();
    bool seen = false;
    OnModal<TF_RelatorioExportar>(
        [&](TF_RelatorioExportar& d) {
            EXPECT_EQ(d.Q_Registro, &q);
            EXPECT_EQ(d.ppRelatorio, r.get());
            EXPECT_EQ(d.NumeroTotalColunas, 11);
            EXPECT_NE(F_Print_Form5, nullptr);
        },
        &seen);
    f->exportar_relatorio(&q, r.get(), 11);
    EXPECT_TRUE(seen);
    ui::Application().ProcessMessages();
    EXPECT_EQ(Alive<TF_RelatorioExportar>(), 0);
    EXPECT_EQ(F_Print_Form5, nullptr);

    seen = false;
    OnModal<TF_Preview>([](TF_Preview&) {}, &seen);
    f->Preview(nullptr, r.get());
    EXPECT_TRUE(seen);
    ui::Application().ProcessMessages();
    EXPECT_EQ(Alive<TF_Preview>(), 0);
}

TEST_F(PrintTest, UnloadingFreesTheExportingWindowBeforeItsDialogSafely) {
    ui::CreateForm<TF_RelatorioExportar>();
    ASSERT_NE(F_Print_Form5, nullptr);
    ui::Application().FreeOwned(); // newest first: the exporting window, then the dialog
    EXPECT_EQ(F_Print_Form5, nullptr);
    EXPECT_EQ(Alive<TF_RelatorioExportar>(), 0);
}

TEST(ArquivoComExtensao, TheExtensionFollowsTheFormat) {
    const struct {
        const char *path, *ext, *out;
    } cases[] = {
        {"/d/rel", "pdf", "/d/rel.pdf"},         {"/d/rel.pdf", "pdf", "/d/rel.pdf"},
        {"/d/REL.PDF", "pdf", "/d/REL.PDF"},     {"/d/rel.xlsx", "pdf", "/d/rel.pdf"},
        {"/d/rel.xlsx", "xlsx", "/d/rel.xlsx"},  {"/d/rel.pdf", "xlsx", "/d/rel.xlsx"},
        {"/d/rel.xls", "xlsx", "/d/rel.xlsx"},   {"/d/rel.2024", "pdf", "/d/rel.2024.pdf"},
        {"/d.v2/rel", "xlsx", "/d.v2/rel.xlsx"}, {"/d/.oculto", "pdf", "/d/.oculto.pdf"},
        {"/d/saida/", "pdf", "/d/saida/"},       {"/d/saida.xlsx/", "xlsx", "/d/saida.xlsx/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArquivoComExtensao(c.path, c.ext), c.out) << c.path << " " << c.ext;
}

// The path is typed as its user types it, key by key through the dialog's key handling: every
// character reaches it and the file is written where the path says. A pasted text of several lines
// gives its first line, a bidirectional control in it a blank; a path holding a line break, a tab or
// a bidirectional control is refused before anything is written.
TEST_F(PrintTest, ExportPathTakesEveryTypedCharacterAndOneLine) {
    Rows q;
    Purchases(q, 1);
    auto r = SmallReport();
    auto d = ui::NewForm<TF_RelatorioExportar>();
    d->Q_Registro = &q;
    d->ppRelatorio = r.get();
    uitest::ShowActive(d.get());
    ui::TScriptedResponder boxes;
    d->caminho->setFocus();
    const QString all = uitest::PrintableAscii() + QString::fromUtf8("çãéÇÃÉ");
    uitest::TypeText(all);
    EXPECT_EQ(d->caminho->text(), all);

    fs::create_directories(dir / "saída");
    const std::string target = path("saída/relatório_#1 (cópia)");
    d->caminho->clear();
    uitest::TypeText(ui::Q(target));
    ASSERT_EQ(d->caminho->Text(), target);
    boxes.Push(ui::IDNO); // not opened
    d->B_Localiza->Click();
    EXPECT_TRUE(fs::exists(target + ".xlsx"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"saída"}));

    d->caminho->setFocus();
    d->caminho->selectAll();
    QGuiApplication::clipboard()->setText(ui::Q(path("colado") + "\n" + path("segunda")));
    uitest::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d->caminho->Text(), path("colado"));
    d->caminho->selectAll();
    QGuiApplication::clipboard()->setText(ui::Q(path("rtl\u202Eabc\u200F.txt")));
    uitest::Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d->caminho->Text(), path("rtl abc .txt"));

    // Typed, the same text takes the same one line.
    d->caminho->clear();
    uitest::TypeText(ui::Q(path("rtl\u202Eabc\u200F.txt")));
    EXPECT_EQ(d->caminho->Text(), path("rtl abc .txt"));

    // A text that still reaches the field whole (Qt's own setter, bypassing the field's rule) is refused
    // before anything is written.
    for (const char* control : {"\n", "\t", "\r", "\u202E", "\u200F"}) {
        d->caminho->setText(ui::Q(path(std::string("com") + control + "controle")));
        boxes.Clear();
        d->B_Localiza->Click();
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().Text, "O caminho informado contém caracteres de controle (quebra de linha ou "
                                     "tabulação). Por favor, verifique!");
        EXPECT_EQ(uitest::Focused(), d->caminho);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"saída"}));
}

TEST_F(PrintTest, ExportDialogFlows) {
    Rows q;
    Purchases(q, 2);
    auto r = SmallReport();
    auto d = ui::NewForm<TF_RelatorioExportar>();
    d->Q_Registro = &q;
    d->ppRelatorio = r.get();
    ASSERT_NE(d->Exportador(), nullptr);
    EXPECT_EQ(F_Print_Form5, d->Exportador());
    uitest::ShowActive(d.get());
    EXPECT_EQ(d->cxComboFormaExportar->currentText().toStdString(), "Excel");
    EXPECT_FALSE(d->cxComboFormaExportar->isEditable()) << "only its items";
    EXPECT_EQ(ui::Caption(d->B_Localiza), "&Salvar");
    EXPECT_FALSE(d->b_detalhe->isVisible());
    ui::TScriptedResponder boxes;

    // No path.
    d->B_Localiza->Click();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtInformation);
    EXPECT_EQ(uitest::Focused(), d->caminho);
    EXPECT_TRUE(entries().empty());

    // The save dialog: a name without extension gets the format's.
    std::string suggested, defaultExt;
    d->SaveDialog1 = [&](std::string& name, const std::string& ext) {
        suggested = name;
        defaultExt = ext;
        name = path("compras");
        return true;
    };
    d->b_arquivoClick(nullptr);
    EXPECT_EQ(defaultExt, "xlsx");
    EXPECT_EQ(d->caminho->Text(), path("compras.xlsx"));
    d->SaveDialog1 = [](std::string&, const std::string&) { return false; };
    d->b_arquivoClick(nullptr);
    EXPECT_EQ(d->caminho->Text(), path("compras.xlsx")) << "cancel keeps the path";

    boxes.Clear();
    boxes.Push(ui::IDNO);
    d->B_Localiza->Click();
    EXPECT_EQ(boxes.Last().Title, ".:: Processo Concluído ::.");

    // PDF with the picked .xlsx name, then with a typed .pdf name: one extension each time.
    d->cxComboFormaExportar->setCurrentIndex(1);
    boxes.Clear();
    d->B_Localiza->Click();
    EXPECT_EQ(boxes.Last().Text, "Relatório exportado com sucesso");
    d->caminho->SetText(path("outro.pdf"));
    d->B_Localiza->Click();
    EXPECT_EQ(entries(), (std::vector<std::string>{"compras.pdf", "compras.xlsx", "outro.pdf"}));
    EXPECT_NE(pdfText(path("outro.pdf")).find("Compra de gado exportada"), std::string::npos);
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open after an export";

    // A folder typed as the path is told as one, in either format (the spreadsheet's in its box, the
    // PDF's as the error the error window shows), and nothing is written in it.
    fs::create_directories(dir / "saida");
    for (int format : {0, 1}) {
        d->cxComboFormaExportar->setCurrentIndex(format);
        d->caminho->SetText(path("saida") + "/");
        boxes.Clear();
        std::string told;
        try {
            d->B_Localiza->Click();
            told = boxes.Count() > 0 ? boxes.Last().Text : "";
        } catch (const rtl::Exception& e) {
            told = e.what();
            EXPECT_EQ(boxes.Count(), 0) << format << ": " << boxes.Last().Text;
        }
        EXPECT_NE(told.find("\"" + path("saida") + "/\" é uma pasta"), std::string::npos) << format << ": " << told;
        EXPECT_TRUE(fs::is_empty(dir / "saida")) << format;
    }
    fs::remove(dir / "saida");

    d.reset();
    EXPECT_EQ(F_Print_Form5, nullptr) << "the exporting window lives as long as the dialog";
}

// --- On the screen ---------------------------------------------------------------------------------

// The windows a print opens, as the X server shows them to the user (tests/XScreen.h). A run goes the
// user's road through windows shown modally; each window it expects is, once on the screen, read back
// from the screen and compared with what it draws (where it opened and, for the dialogs and boxes, again
// after it was moved), then handed the user's next action: a key for a dialog or a box, a button for a
// window. Needs the X platform: offscreen there is no screen to read (under-x.sh runs these).
class OnScreen : public ::testing::Test {
protected:
    struct Step {
        std::string what;                   // as a failure names it
        std::function<bool(QWidget*)> is;   // the modal window expected
        std::function<void(QWidget*)> then; // the user's action once it was seen
        bool move = false;                  // read again after moving it
    };
    // The last reading of a window where it opened, or after it was moved.
    struct Reading {
        double agreement = -1;   // share of what it draws that the screen shows
        bool shownBlack = false; // the screen showed it black all over
        bool drawnBlack = false; // it drew itself black all over (which a screen showing black agrees with)
    };
    struct Seen {
        std::string what;
        bool move = false;
        Reading opened, moved;
        std::string why; // what the screen could not be read for, or that it never showed
    };

    static bool UnderX() {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        return platform && std::string(platform) == "xcb";
    }
    template <class W> static std::function<bool(QWidget*)> Is() {
        return [](QWidget* w) { return dynamic_cast<W*>(w) != nullptr; };
    }
    // The key pressed where the window has its focus, as a keyboard sends it.
    static std::function<void(QWidget*)> Press(Qt::Key key) {
        return [key](QWidget* w) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == w ? focus : w, key);
        };
    }

    // Runs `call` (which opens the first window) and watches the windows it opens, in the steps' order.
    std::vector<Seen> Watch(std::vector<Step> steps, const std::function<void()>& call) {
        std::vector<Seen> seen;
        size_t step = 0;
        int phase = 0; // 0 until shown, 1 reading where it opened, 2 waiting for the move, 3 reading there
        QRect before;
        auto since = std::chrono::steady_clock::now();
        const auto elapsed = [&] { return std::chrono::steady_clock::now() - since; };
        const auto next = [&](QWidget* w) {
            since = std::chrono::steady_clock::now();
            phase = 0;
            QPointer<QWidget> target(w);
            auto then = steps[step++].then;
            QTimer::singleShot(0, [target, then] {
                if (target) then(target);
            });
        };
        bool stuck = false;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (stuck) {
                // A window that never showed: the ones open are closed, so that the call returns.
                if (auto* f = dynamic_cast<ui::TForm*>(w))
                    f->Close();
                else if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                return;
            }
            if (step >= steps.size()) return;
            const Step& s = steps[step];
            if (!w || !s.is(w) || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) {
                if (phase == 0 && elapsed() > std::chrono::seconds(10)) {
                    stuck = true;
                    seen.push_back({s.what, s.move, {}, {}, "it was not shown within 10 s"});
                }
                return;
            }
            if (phase == 0) {
                seen.push_back({s.what, s.move, {}, {}, {}});
                phase = 1;
                since = std::chrono::steady_clock::now();
            }
            Seen& mine = seen.back();
            if (phase == 2) {
                if (x.OnScreen(w->winId()) == before && elapsed() < std::chrono::seconds(5)) return;
                phase = 3;
                since = std::chrono::steady_clock::now();
            }
            std::string why;
            const QImage shown = x.Pixels(x.OnScreen(w->winId()), &why), drawn = w->grab().toImage();
            mine.why = why;
            Reading& reading = phase == 1 ? mine.opened : mine.moved;
            reading = {xscreen::Agreement(shown, drawn), !shown.isNull() && xscreen::AllBlack(shown),
                       xscreen::AllBlack(drawn)};
            // A window is drawn once the screen shows what it draws, and neither is black all over; it is
            // given 5 s to get there.
            if ((reading.agreement < 0.9 || reading.shownBlack || reading.drawnBlack) &&
                elapsed() < std::chrono::seconds(5))
                return;
            if (phase == 1 && s.move) {
                before = x.OnScreen(w->winId());
                w->move(w->pos() + QPoint(40, 30));
                phase = 2;
                since = std::chrono::steady_clock::now();
                return;
            }
            next(w);
        });
        tick.start();
        call();
        tick.stop();
        return seen;
    }

    // The user's road through the windows of a print from the report window and from the preview it
    // opens, and through the export's window over the preview: every one of them is drawn on the screen.
    void EveryWindowIsDrawn() {
        ASSERT_TRUE(x.Valid()) << x.Why();
        printserver::Server cups;
        ZP_NEED_PRINT_SERVER(cups);
        cups.Install(printserver::Server::kAccepting);
        ASSERT_TRUE(cups.AddTestQueues()) << cups.Log();
        struct Restore {
            ~Restore() {
                ::unsetenv("CUPS_SERVER");
                ::unsetenv("PRINTER");
                ::unsetenv("LPDEST");
                cupsSetServer(nullptr);
            }
        } restore;
        uitest::EnsureApp();
        Dispatcher().SetActiveLanguage(1);
        // Errors reach the user in the error window ("Mensagem"), as the module shows them.
        frame::F_Erro = ui::CreateForm<frame::TF_Erro>();
        ui::Application().SetOnException(
            [](QObject* sender, const std::exception& e) { frame::F_Erro->Translate(sender, e); });
        struct Unset {
            ~Unset() {
                ui::Application().SetOnException({});
                std::exchange(frame::F_Erro, nullptr)->Free();
            }
        } unset;

        // A queue that takes no jobs: the print is refused, and the error window tells it.
        auto r = SmallReport();
        r->PrinterSetup.PrinterName = printserver::Server::kRejecting;
        Rows q;
        q.Columns = {{"CODIGO", db::TFieldType::ftInteger, 0}};
        q.Open();
        auto window = ui::NewForm<TF_RTeste>();
        window->print = [&] { r->Print(); };
        TF_RTeste* w = window.get();
        const auto click = [](ui::TSpeedButton* TF_RelatorioExportar::*button) {
            return [button](QWidget* d) { (static_cast<TF_RelatorioExportar*>(d)->*button)->click(); };
        };
        const std::vector<Step> steps = {
            {"a janela do relatório", Is<TF_RTeste>(),
             [](QWidget* f) { static_cast<TF_RTeste*>(f)->B_Imprime->click(); }},
            {"o diálogo de impressão da janela", Is<QPrintDialog>(), Press(Qt::Key_Return), true},
            {"a janela de erro da impressão recusada, da janela", Is<frame::TF_Erro>(), Press(Qt::Key_Return),
             true},
            {"a janela do relatório, de volta", Is<TF_RTeste>(),
             [w, &r](QWidget*) { w->Preview(nullptr, r.get()); }},
            {"a visualização", Is<TF_Preview>(),
             [](QWidget* p) { static_cast<TF_Preview*>(p)->B_Imprime->click(); }},
            {"o diálogo de impressão da visualização", Is<QPrintDialog>(), Press(Qt::Key_Return), true},
            {"a janela de erro da impressão recusada, da visualização", Is<frame::TF_Erro>(),
             Press(Qt::Key_Return), true},
            {"a visualização, de volta", Is<TF_Preview>(),
             [w, &q, &r](QWidget*) { w->exportar_relatorio(&q, r.get(), 1); }},
            {"a janela de exportação, sobre a visualização", Is<TF_RelatorioExportar>(),
             click(&TF_RelatorioExportar::b_arquivo)},
            {"o diálogo de arquivo da exportação", Is<QFileDialog>(), Press(Qt::Key_Escape), true},
            {"a janela de exportação, de volta", Is<TF_RelatorioExportar>(),
             click(&TF_RelatorioExportar::B_Localiza)},
            {"a caixa do caminho que falta, da exportação", Is<QMessageBox>(), Press(Qt::Key_Return), true},
            {"a janela de exportação, por fim", Is<TF_RelatorioExportar>(),
             [](QWidget* d) { static_cast<ui::TForm*>(d)->Close(); }},
            {"a visualização, por fim", Is<TF_Preview>(),
             [](QWidget* p) { static_cast<TF_Preview*>(p)->B_Sair->click(); }},
            {"a janela do relatório, por fim", Is<TF_RTeste>(),
             [](QWidget* f) { static_cast<ui::TForm*>(f)->Close(); }},
        };
        const std::vector<Seen> seen = Watch(steps, [&] { window->ShowModal(); });
        EXPECT_EQ(seen.size(), steps.size())
            << "the road stopped at " << (seen.empty() ? "its start" : seen.back().what);
        for (const Seen& s : seen) {
            if (!s.why.empty()) {
                ADD_FAILURE() << s.what << ": " << s.why;
                continue;
            }
            for (const auto& [reading, where] : {std::pair{&s.opened, "where it opened"},
                                                 std::pair{&s.moved, "after it was moved"}}) {
                if (reading == &s.moved && !s.move) continue;
                EXPECT_GE(reading->agreement, 0.9) << s.what << ": the screen shows " << reading->agreement * 100
                                                   << "% of what it draws " << where;
                EXPECT_FALSE(reading->drawnBlack) << s.what << ": it draws itself black all over " << where;
                EXPECT_FALSE(reading->shownBlack) << s.what << ": the screen shows it black all over " << where;
            }
        }
        EXPECT_NE(frame::F_Erro->MensagemTecnica().find(printserver::Server::kRejecting), std::string::npos)
            << frame::F_Erro->MensagemTecnica();
        EXPECT_EQ(cups.AllJobs(), 0) << "the refused print sent a job";
    }

    xscreen::Connection x;
};

TEST_F(OnScreen, EveryWindowOfAPrintIsDrawnWithoutAWindowManager) {
    if (!UnderX()) GTEST_SKIP() << "reads the X server's screen: runs under tests/under-x.sh";
    EveryWindowIsDrawn();
}

TEST_F(OnScreen, EveryWindowOfAPrintIsDrawnUnderOpenbox) {
    if (!UnderX()) GTEST_SKIP() << "reads the X server's screen: runs under tests/under-x.sh";
    xscreen::WindowManager openbox;
    if (!openbox.Valid()) ZP_MISSING(zp_test::kNeedX, "no window manager: " + openbox.Why());
    EveryWindowIsDrawn();
}

} // namespace
