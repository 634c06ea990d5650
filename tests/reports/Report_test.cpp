// The cattle-purchases report end to end: the real module image loaded by the host's code, the
// report window driven through its controls, the outputs read back and compared with the database.
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "host/HostSession.h"
#include "host/ReportDriver.h"
#include "module/MainBlock.h"
#include "platform/rtl/SysUtils.h"

#include "tests/Shell.h"
#include "tests/host/FakeCups.h"
#include "tests/platform/sheet/OfficeCsv.h"
#include "tests/platform/sheet/XlsxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zp_test::Shell;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// The print server of these tests: printers exist or not as a test says, never the machine's.
fakecups::Server& Cups() {
    static fakecups::Server server;
    return server;
}

class ReportRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Cups().Valid());
        Cups().Install();
        Cups().OfferPrinter(false);
        static int argc = 1;
        static char arg0[] = "report_test";
        static char* argv[] = {arg0, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        erp::Install();
        o.dbFolder = "memory:report-road";
        o.modulePath = host::DefaultModulePath();
        keep = erp::Create(erp::RegisterAlias("ZEPRA", o.dbFolder));
        erp::DemoOptions demo;
        demo.orders = 120;
        erp::GenerateDemo(*keep, demo);
        connection = std::make_unique<host::HostConnection>(o);
        connection->WriteSessionRows(o);
        module = std::make_unique<host::ModuleImage>(o.modulePath);
        module->DBSync(connection->Handle());
        ASSERT_TRUE(module->ShowReport(false));
        dir = std::filesystem::temp_directory_path() / ("zp-report-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        run.company = 1;
        run.from = "01/01/2024";
        run.to = "31/01/2024";
    }
    void TearDown() override {
        module->LibExit();
        module.reset();
        connection.reset();
        keep.reset();
        std::filesystem::remove_all(dir);
    }
    std::string File(const char* name) { return (dir / name).string(); }
    host::HostConnection::Totals Totals(int rancher = 0) {
        return connection->ReportTotals(rtl::StrToDate(run.from), rtl::StrToDate(run.to), run.company, rancher);
    }

    std::unique_ptr<QApplication> app;
    host::HostOptions o;
    std::shared_ptr<db::sqlite::SqliteConnection> keep;
    std::unique_ptr<host::HostConnection> connection;
    std::unique_ptr<host::ModuleImage> module;
    std::filesystem::path dir;
    host::ReportRun run;
};

TEST_F(ReportRoad, PdfShowsTheRowsAndTotalsOfTheDatabase) {
    run.action = "exportar";
    run.format = "pdf";
    run.output = File("r.pdf");
    host::ReportOutcome out = host::DriveReport(run);
    ASSERT_TRUE(std::filesystem::exists(run.output));
    auto t = Totals();
    ASSERT_GT(t.rows, 0);
    std::string text = Shell("pdftotext -layout '" + run.output + "' -");
    EXPECT_NE(text.find("Relação Compra Gado por Período"), std::string::npos);
    EXPECT_NE(text.find("01/01/2024 a 31/01/2024"), std::string::npos);
    EXPECT_NE(text.find("<Todos>"), std::string::npos);
    EXPECT_NE(text.find("TOTAL"), std::string::npos);
    EXPECT_NE(text.find(rtl::FormatFloat("#,0.00;-#,0.00", t.value)), std::string::npos) << text;
    EXPECT_EQ(out.messages.back(), "Relatório exportado com sucesso");
}

TEST_F(ReportRoad, SpreadsheetHoldsHeaderAndEveryRow) {
    run.action = "exportar";
    run.format = "xlsx";
    run.output = File("r.xlsx");
    host::DriveReport(run);
    ASSERT_TRUE(std::filesystem::exists(run.output));
    std::string sheet = Shell("unzip -p '" + run.output + "' xl/worksheets/sheet1.xml");
    std::string strings = Shell("unzip -p '" + run.output + "' xl/sharedStrings.xml");
    EXPECT_EQ(Count(sheet, "<row "), Totals().rows + 1);
    // Texts may be shared or written inline.
    const std::string texts = strings + sheet;
    for (const char* label : {"O.C.", "Data Abate", "Razão Social", "CNPJ/CPF", "Cabeças", "Valor Total Nota"})
        EXPECT_NE(texts.find(label), std::string::npos) << label;
}

// The column of a sheet whose heading (row 1) is the text, "" when none is.
std::string ColumnOf(const std::map<std::string, xlsxtest::Cell>& cells, const std::string& heading) {
    for (const auto& [ref, cell] : cells)
        if (ref.size() > 1 && ref.substr(1) == "1" && cell.Text == heading) return ref.substr(0, 1);
    return {};
}

// On a Brazilian desktop the host's Qt application takes the C library's locale from LANG, so the
// process formats numbers with a comma: the report's spreadsheet still holds the same values, slaughter
// times and column widths as under C, and its amounts add up to the database's total.
TEST_F(ReportRoad, SpreadsheetUnderABrazilianLocaleHoldsTheSameNumbers) {
    run.action = "exportar";
    run.format = "xlsx";
    run.output = File("c.xlsx");
    {
        xlsxtest::ProcessLocale locale("C");
        host::DriveReport(run);
    }
    run.output = File("br.xlsx");
    {
        xlsxtest::ProcessLocale locale("pt_BR.UTF-8");
        if (!locale.CommaDecimals()) GTEST_SKIP() << "pt_BR.UTF-8 is not installed";
        host::ReportOutcome out = host::DriveReport(run);
        EXPECT_TRUE(out.refusals.empty());
    }
    std::map<int, double> wc, wbr;
    const auto c = xlsxtest::Workbook(File("c.xlsx")).Cells(1, &wc);
    const auto br = xlsxtest::Workbook(File("br.xlsx")).Cells(1, &wbr);
    ASSERT_FALSE(c.empty());
    ASSERT_EQ(br.size(), c.size());
    for (const auto& [ref, cell] : c) {
        const xlsxtest::Cell& other = br.at(ref);
        EXPECT_EQ(other.Kind, cell.Kind) << ref;
        EXPECT_EQ(other.Text, cell.Text) << ref;
        EXPECT_EQ(other.NumFormat, cell.NumFormat) << ref;
    }
    EXPECT_EQ(wbr, wc);
    for (const auto& [col, width] : wbr)
        EXPECT_FALSE(std::isnan(width)) << "column " << col << " has no width a spreadsheet reads";

    const std::string value = ColumnOf(br, "Valor Total Nota"), abate = ColumnOf(br, "Data Abate");
    ASSERT_FALSE(value.empty());
    ASSERT_FALSE(abate.empty());
    double total = 0;
    int times = 0;
    for (const auto& [ref, cell] : br) {
        if (ref.substr(1) == "1") continue;
        if (ref.substr(0, value.size()) == value && std::isdigit(static_cast<unsigned char>(ref[value.size()]))) {
            ASSERT_FALSE(std::isnan(cell.Number())) << ref << ": " << cell.Text;
            total += cell.Number();
        }
        if (ref.substr(0, abate.size()) == abate && std::isdigit(static_cast<unsigned char>(ref[abate.size()]))) {
            ASSERT_FALSE(std::isnan(cell.Number())) << ref << ": " << cell.Text;
            double day = 0;
            times += std::modf(cell.Number(), &day) != 0;
        }
    }
    EXPECT_NEAR(total, Totals().value, 0.005);
    EXPECT_GT(times, 0) << "slaughter times of day";

    ZP_NEED_OFFICE_SUITE();
    const std::string csv = xlsxtest::OfficeCsv(dir, File("br.xlsx"));
    EXPECT_EQ(csv, xlsxtest::OfficeCsv(dir, File("c.xlsx"))) << "the office suite reads the same sheet";
}

// Names stored by a client in Windows-1252, and with NUL and control characters in them: the
// spreadsheet holds every row with each name whole as UTF-8 and only what XML allows, and the PDF
// shows the names as they were meant.
TEST_F(ReportRoad, DamagedNamesReachBothFilesWhole) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(keep->Raw(),
                                 "SELECT o.ID_ENTIDADE_PROPRIETARIO FROM ZEPRA_PEC.ORDEM_COMPRA_GADO o"
                                 " WHERE o.CODIGO_EMPRESA = 1 AND o.DATA_ABATE BETWEEN '2024-01-01' AND '2024-01-31 23:59:59'"
                                 " GROUP BY 1 ORDER BY 1 LIMIT 2",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::vector<int> ranchers;
    while (sqlite3_step(st) == SQLITE_ROW) ranchers.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    ASSERT_EQ(ranchers.size(), 2u);
    // "JOSÉ CONCEIÇÃO" in Windows-1252; "SANTA\0FÉ\x01" in UTF-8 with a NUL and a control character.
    keep->ExecNative("UPDATE ZEPRA_VEN.ENTIDADE SET NOME = CAST(x'4A4F534520434F4E434549C7C34F' AS TEXT)"
                     " WHERE ID_ENTIDADE = " + std::to_string(ranchers[0]));
    keep->ExecNative("UPDATE ZEPRA_VEN.ENTIDADE SET NOME = CAST(x'53414E54410046C38901' AS TEXT)"
                     " WHERE ID_ENTIDADE = " + std::to_string(ranchers[1]));

    run.action = "exportar";
    run.format = "xlsx";
    run.output = File("nomes.xlsx");
    host::ReportOutcome out = host::DriveReport(run);
    EXPECT_TRUE(out.refusals.empty());
    for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
        EXPECT_EQ(xlsxtest::XmlTextFault(xlsxtest::Unzip(run.output, part)), "") << part;
    const auto cells = xlsxtest::Workbook(run.output).Cells();
    const std::string name = ColumnOf(cells, "Razão Social");
    ASSERT_FALSE(name.empty());
    int rows = 0;
    std::set<std::string> names;
    for (const auto& [ref, cell] : cells)
        if (ref[0] == 'A') ++rows;
        else if (ref.substr(0, name.size()) == name) names.insert(cell.Text);
    EXPECT_EQ(rows, Totals().rows + 1) << "every row";
    EXPECT_TRUE(names.count("JOSE CONCEIÇÃO")) << "Windows-1252 read as such";
    EXPECT_TRUE(names.count("SANTA FÉ ")) << "NUL and the control character as spaces";
    const std::string sheet = run.output;

    run.format = "pdf";
    run.output = File("nomes.pdf");
    host::DriveReport(run);
    const std::string text = Shell("pdftotext -layout '" + run.output + "' -");
    EXPECT_NE(text.find("JOSE CONCEIÇÃO"), std::string::npos) << text;
    EXPECT_NE(text.find("SANTAFÉ"), std::string::npos) << "the page prints no control character" << text;
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "no replacement characters";

    ZP_NEED_OFFICE_SUITE();
    const std::string csv = xlsxtest::OfficeCsv(dir, sheet);
    EXPECT_EQ(Count(csv, "\n"), Totals().rows + 1) << "the office suite reads every row";
    EXPECT_NE(csv.find("JOSE CONCEIÇÃO"), std::string::npos);
}

TEST_F(ReportRoad, PreviewWritesItsFirstPage) {
    run.action = "visualiza";
    run.pngPrefix = File("p");
    host::ReportOutcome out = host::DriveReport(run);
    EXPECT_TRUE(std::filesystem::exists(File("p-1.png")));
}

// Printing into a file named by the host writes that file, with a default printer and without
// one; no job ever reaches the printer.
TEST_F(ReportRoad, PrintingIntoAFileWritesItWithOrWithoutAPrinter) {
    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "a default printer" : "no printer");
        Cups().OfferPrinter(printer);
        ASSERT_EQ(QPrinterInfo::availablePrinterNames().contains(fakecups::Server::kPrinter), printer);
        const int jobs = Cups().Jobs();
        run.action = "imprime";
        run.output = File(printer ? "printed-with.pdf" : "printed-without.pdf");
        host::ReportOutcome out = host::DriveReport(run);
        EXPECT_TRUE(out.refusals.empty()) << out.refusals.front();
        EXPECT_EQ(Cups().Jobs(), jobs) << "a job reached the printer";
        ASSERT_TRUE(std::filesystem::exists(run.output));
        std::string text = Shell("pdftotext -layout '" + run.output + "' -");
        EXPECT_NE(text.find(rtl::FormatFloat("#,0.00;-#,0.00", Totals().value)), std::string::npos);
    }
}

TEST_F(ReportRoad, MissingOrImpossibleDatesWarnAndRunNothing) {
    // A missing date is the period's warning; an impossible or incomplete one is refused by its
    // field, once, and the report does not run. Each case starts where the one before left the
    // window (a refused field keeps the focus).
    const struct {
        const char* to;
        const char* message;
    } cases[] = {
        {"", "Atenção! O periodo não foi informado."},
        {"31/02/2024", "A data \"31/02/2024\" não existe. Informe uma data válida (dd/mm/aaaa)."},
        {"12/", "A data \"12/__/____\" está incompleta. Informe dia, mês e ano (dd/mm/aaaa)."},
        {"", "Atenção! O periodo não foi informado."},
    };
    for (const auto& c : cases) {
        run.to = c.to;
        run.action = "exportar";
        run.format = "pdf";
        run.output = File("none.pdf");
        host::ReportOutcome out = host::DriveReport(run);
        ASSERT_FALSE(out.messages.empty()) << c.to;
        EXPECT_EQ(out.messages.back(), c.message) << c.to;
        EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), "Atenção! O periodo não foi informado."),
                  std::string(c.to).empty() ? 1 : 0)
            << c.to;
        EXPECT_EQ(std::count(out.messages.begin(), out.messages.end(), c.message), 1) << c.to;
        EXPECT_EQ(out.messages.size(), 1u) << c.to << ": " << out.messages.back();
        EXPECT_FALSE(std::filesystem::exists(run.output)) << c.to;
    }
}

TEST_F(ReportRoad, UnknownRancherWarnsAndThenListsNothing) {
    run.rancher = 987654;
    run.action = "exportar";
    run.format = "pdf";
    run.output = File("r.pdf");
    host::ReportOutcome out = host::DriveReport(run);
    ASSERT_GE(out.messages.size(), 1u);
    EXPECT_EQ(out.messages.front(), "O Pecuarista informado não foi encontrado, verifique o cadastro de Pecuaristas!");
    EXPECT_EQ(Totals(987654).rows, 0);
    std::string text = Shell("pdftotext -layout '" + run.output + "' -");
    EXPECT_NE(text.find("987654 - "), std::string::npos);
}

// Orders slaughtered on the period's last day are in it up to 23:59:59; the next day's midnight is not.
TEST_F(ReportRoad, PeriodTakesInItsWholeLastDay) {
    std::vector<std::string> ids;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(keep->Raw(),
                                 "SELECT o.ID_ORDEM_COMPRA_GADO FROM ZEPRA_PEC.ORDEM_COMPRA_GADO o"
                                 " JOIN ZEPRA_PEC.ACERTO a ON a.ID_ORDEM_COMPRA_GADO = o.ID_ORDEM_COMPRA_GADO"
                                 " JOIN ZEPRA_PEC.ACERTO_NOTA_FISCAL anf ON anf.ID_ACERTO = a.ID_ACERTO"
                                 " JOIN ZEPRA_MAT.NOTA_ENTRADA e ON e.SEQUENCIAL_NOTA_ENTRADA = anf.SEQUENCIAL_NOTA_ENTRADA"
                                 " JOIN ZEPRA_NFE.NOTA_FISCAL nf ON nf.ID_NOTA_FISCAL = e.ID_NOTA_FISCAL"
                                 " WHERE o.CODIGO_EMPRESA = 1 AND nf.SITUACAO = 'A' ORDER BY 1 LIMIT 3",
                                 -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    ASSERT_EQ(ids.size(), 3u);
    const char* when[] = {"2024-01-31 10:00:00", "2024-01-31 23:59:59", "2024-02-01 00:00:00"};
    for (int i = 0; i < 3; ++i)
        keep->ExecNative(std::string("UPDATE ZEPRA_PEC.ORDEM_COMPRA_GADO SET DATA_ABATE = '") + when[i] +
                         "' WHERE ID_ORDEM_COMPRA_GADO = " + ids[static_cast<size_t>(i)]);

    run.from = run.to = "31/01/2024";
    run.action = "exportar";
    run.format = "xlsx";
    run.output = File("dia.xlsx");
    host::ReportOutcome out = host::DriveReport(run);
    EXPECT_TRUE(out.refusals.empty());
    std::set<std::string> listed;
    for (const auto& [ref, cell] : xlsxtest::Workbook(run.output).Cells())
        if (ref[0] == 'A' && ref != "A1") listed.insert(cell.Text);
    EXPECT_TRUE(listed.count(ids[0])) << "10:00 on the last day";
    EXPECT_TRUE(listed.count(ids[1])) << "23:59:59 on the last day";
    EXPECT_FALSE(listed.count(ids[2])) << "00:00 of the next day";
    EXPECT_EQ(static_cast<int>(listed.size()), Totals().rows);

    // The header shows the dates as typed.
    run.format = "pdf";
    run.output = File("dia.pdf");
    host::DriveReport(run);
    EXPECT_NE(Shell("pdftotext -layout '" + run.output + "' -").find("31/01/2024 a 31/01/2024"), std::string::npos);
}

// The TOTAL line of the PDF against the host's own count of the tables, for a few companies,
// periods and ranchers.
TEST_F(ReportRoad, TotalLineMatchesAPlainCountOfTheTables) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(keep->Raw(),
                                 "SELECT ID_ENTIDADE_PROPRIETARIO FROM ZEPRA_PEC.ORDEM_COMPRA_GADO"
                                 " WHERE CODIGO_EMPRESA = 1 GROUP BY 1 ORDER BY count(*) DESC LIMIT 1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const int rancher = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    struct Case {
        int company;
        const char *from, *to;
        int rancher;
        bool listsRows;
    } cases[] = {{1, "01/01/2024", "31/01/2024", 0, true},
                 {2, "01/02/2024", "31/03/2024", 0, true},
                 {1, "01/01/2024", "31/03/2024", rancher, true},
                 {1, "31/03/2024", "01/01/2024", 0, false}};
    int n = 0;
    for (const Case& c : cases) {
        run.company = c.company;
        run.from = c.from;
        run.to = c.to;
        run.rancher = c.rancher;
        run.action = "exportar";
        run.format = "pdf";
        run.output = File(("t" + std::to_string(++n) + ".pdf").c_str());
        host::DriveReport(run);
        const std::string text = Shell("pdftotext -layout '" + run.output + "' -");
        const size_t at = text.find("TOTAL");
        ASSERT_NE(at, std::string::npos) << c.from;
        std::istringstream line(text.substr(at, text.find('\n', at) - at));
        std::vector<std::string> words{std::istream_iterator<std::string>(line), {}};
        const auto t = Totals(c.rancher);
        const std::string where = std::to_string(c.company) + " " + c.from + " " + c.to + " " + std::to_string(c.rancher);
        ASSERT_EQ(words.size(), 3u) << where << ": " << text.substr(at, 80);
        EXPECT_EQ(words[1], rtl::FormatFloat("0", t.heads)) << where;
        EXPECT_EQ(words[2], rtl::FormatFloat("#,0.00;-#,0.00", t.value)) << where;
        EXPECT_EQ(t.rows > 0, c.listsRows) << where;
    }
}

// A second DBSync closes every query of the database, the open window's company list included: the
// window opens it again and runs for the company chosen before; one that the new session no longer
// lists is refused, never replaced by another or by none.
TEST_F(ReportRoad, SecondDBSyncKeepsTheOpenWindowsCompany) {
    run.company = 2;
    run.from = "01/02/2024";
    run.to = "31/03/2024";
    run.action = "exportar";
    run.format = "pdf";
    run.output = File("before.pdf");
    ASSERT_TRUE(host::DriveReport(run).refusals.empty());

    connection->WriteSessionRows(o);
    module->DBSync(connection->Handle());
    run.keepCompany = true; // the window's own choice, as the user left it
    run.output = File("after.pdf");
    host::ReportOutcome out = host::DriveReport(run);
    EXPECT_TRUE(out.refusals.empty());
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.back(), "Relatório exportado com sucesso");
    run.company = 2;
    const auto t = Totals();
    ASSERT_GT(t.rows, 0);
    const std::string text = Shell("pdftotext -layout '" + run.output + "' -");
    EXPECT_NE(text.find("Empresa: 02 - "), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find(rtl::FormatFloat("#,0.00;-#,0.00", t.value)), std::string::npos) << text;

    // The user may no longer see that company: the window says so and writes nothing.
    keep->ExecNative("DELETE FROM ZEPRA.PERMISSAO_EMPRESA_USUARIO WHERE CODIGO_EMPRESA = 2");
    module->DBSync(connection->Handle());
    run.output = File("lost.pdf");
    out = host::DriveReport(run);
    ASSERT_EQ(out.refusals.size(), 1u);
    EXPECT_EQ(out.refusals[0], "Atenção! A empresa escolhida não está mais disponível. Escolha a empresa novamente.");
    EXPECT_FALSE(std::filesystem::exists(run.output));
    // Choosing a company again lets the report run.
    run.keepCompany = false;
    run.company = 1;
    out = host::DriveReport(run);
    EXPECT_TRUE(out.refusals.empty());
    EXPECT_TRUE(std::filesystem::exists(run.output));
}

// A DBSync that fails once the queries are closed leaves the window refusing to run; the next one
// that succeeds gives it back its list and the company chosen before both.
TEST_F(ReportRoad, FailedDBSyncLeavesTheWindowRefusingUntilTheNextOne) {
    run.company = 2;
    run.action = "exportar";
    run.format = "pdf";
    run.output = File("before.pdf");
    ASSERT_TRUE(host::DriveReport(run).refusals.empty());

    EXPECT_THROW(module->DBSync(987654), std::exception); // no such connection
    run.keepCompany = true;
    run.output = File("refused.pdf");
    host::ReportOutcome out = host::DriveReport(run);
    ASSERT_EQ(out.refusals.size(), 1u);
    EXPECT_EQ(out.refusals[0], "Atenção! A lista de empresas não está aberta. Feche o relatório e abra-o novamente.");
    EXPECT_FALSE(std::filesystem::exists(run.output));

    module->DBSync(connection->Handle());
    run.output = File("after.pdf");
    out = host::DriveReport(run);
    EXPECT_TRUE(out.refusals.empty());
    run.company = 2;
    EXPECT_NE(Shell("pdftotext -layout '" + run.output + "' -").find(rtl::FormatFloat("#,0.00;-#,0.00", Totals().value)),
              std::string::npos);
}

// Answers the message boxes the module shows while a step runs, keeping their texts.
class Boxes {
public:
    Boxes() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("zp-answered").toBool()) return;
            box->setProperty("zp-answered", true);
            texts.push_back(box->text().toStdString());
            QPointer<QMessageBox> guard(box);
            QTimer::singleShot(0, box, [guard] {
                if (guard) guard->buttons().value(0)->click();
            });
        });
        timer_.start();
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

// An impossible date cannot be left by a click either: the click into the rancher field or into
// the company box shows the date's warning, the focus stays in the date and nothing else runs.
TEST_F(ReportRoad, AClickCannotLeaveAnImpossibleDate) {
    QWidget* form = host::FindReportWindow();
    ASSERT_TRUE(form);
    auto* fim = form->findChild<QLineEdit*>("edtDataFim");
    auto* pecuarista = form->findChild<QLineEdit*>("edtPecuarista");
    auto* empresa = form->findChild<QComboBox*>("DBLookupComboEmpresa");
    auto* nome = form->findChild<QLabel*>("txtPecuarista");
    ASSERT_TRUE(fim && pecuarista && empresa && nome);
    const QString company = empresa->currentText();
    // An unknown rancher code: its look-up would warn and empty the name.
    pecuarista->setText("987654");
    Boxes boxes;
    for (QWidget* target : {static_cast<QWidget*>(pecuarista), static_cast<QWidget*>(empresa)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        // A closed box may leave no window active.
        form->activateWindow();
        QApplication::setActiveWindow(form);
        fim->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), fim);
        fim->setText("31/02/2024");
        boxes.texts.clear();
        // Through the window, as the desktop delivers a click.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, target->mapTo(form, QPoint(8, 8)));
        QTest::qWait(50);
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                                   "A data \"31/02/2024\" não existe. Informe uma data válida (dd/mm/aaaa)."}));
        EXPECT_EQ(form->focusWidget(), fim);
        EXPECT_EQ(nome->text().toStdString(), "<Todos>") << "the rancher look-up ran";
        EXPECT_EQ(empresa->currentText(), company);
        EXPECT_FALSE(empresa->view()->isVisible()) << "the company list opened";
    }
}

// A rancher code the field refuses (too long to be any number the field holds) is told as an
// unknown rancher, by Tab, Enter and a click alike, and the name shown for the previous code goes;
// while the field holds it, Visualiza, Imprime and Exportar run nothing.
TEST_F(ReportRoad, ARefusedRancherCodeStopsEveryAction) {
    QWidget* form = host::FindReportWindow();
    ASSERT_TRUE(form);
    auto* pecuarista = form->findChild<QLineEdit*>("edtPecuarista");
    auto* nome = form->findChild<QLabel*>("txtPecuarista");
    auto* empresa = form->findChild<QComboBox*>("DBLookupComboEmpresa");
    ASSERT_TRUE(pecuarista && nome && empresa);
    form->findChild<QLineEdit*>("edtDataInicio")->setText("01/01/2024");
    form->findChild<QLineEdit*>("edtDataFim")->setText("31/01/2024");
    Boxes boxes;
    // Any other window an action opens (preview, print or export dialog) is noted and closed.
    std::vector<std::string> opened;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || qobject_cast<QMessageBox*>(w) || w->property("zp-closed").toBool()) return;
        w->setProperty("zp-closed", true);
        opened.push_back(w->metaObject()->className());
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [guard] {
            if (guard) guard->close();
        });
    });
    closer.start();
    auto focusRancher = [&] {
        form->activateWindow();
        QApplication::setActiveWindow(form);
        pecuarista->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        pecuarista->selectAll();
    };

    focusRancher();
    QTest::keyClicks(pecuarista, "1000");
    QTest::keyClick(pecuarista, Qt::Key_Tab);
    const QString known = nome->text();
    ASSERT_FALSE(known.isEmpty() || known == "<Todos>");

    focusRancher();
    QGuiApplication::clipboard()->setText("123456789012345678901234567");
    QTest::keyClick(pecuarista, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(pecuarista->text().toStdString(), "123456789012345678901234567");
    const std::vector<std::string> told = {
        "O Pecuarista informado não foi encontrado, verifique o cadastro de Pecuaristas!"};
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        boxes.texts.clear();
        focusRancher(); // the box closed may leave no window active
        QTest::keyClick(pecuarista, key);
        QTest::qWait(30);
        EXPECT_EQ(boxes.texts, told) << key;
        EXPECT_EQ(form->focusWidget(), pecuarista) << key;
    }
    EXPECT_EQ(nome->text(), QString()) << "the name of the code before";
    boxes.texts.clear();
    focusRancher();
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, empresa->mapTo(form, QPoint(8, 8)));
    QTest::qWait(30);
    EXPECT_EQ(boxes.texts, told) << "click";
    for (const char* action : {"B_Visualiza", "B_Imprime", "B_Exportar"}) {
        boxes.texts.clear();
        focusRancher();
        form->findChild<QAbstractButton*>(action)->click();
        QTest::qWait(50);
        EXPECT_EQ(boxes.texts, told) << action;
        EXPECT_EQ(form->focusWidget(), pecuarista) << action;
    }
    EXPECT_TRUE(opened.empty()) << opened.front();

    // A code that was looked up runs the action again.
    focusRancher();
    QTest::keyClicks(pecuarista, "1000");
    boxes.texts.clear();
    form->findChild<QAbstractButton*>("B_Exportar")->click();
    QTest::qWait(50);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(nome->text(), known);
}

TEST(ServerClock, ThreeHoursExactlyPass) {
    const rtl::TDateTime server = rtl::EncodeDate(2026, 12, 15) + rtl::EncodeTime(12, 0, 0, 0);
    const double minute = 1.0 / 1440;
    struct Case {
        double localMinusServer;
        bool tooFar;
    } cases[] = {{179 * minute, false}, {180 * minute, false}, {181 * minute, true},
                 {-179 * minute, false}, {-180 * minute, false}, {-181 * minute, true}, {0.125, false}};
    for (const Case& c : cases)
        EXPECT_EQ(module::ServerClockTooFar(server, server + c.localMinusServer), c.tooFar) << c.localMinusServer;
}

} // namespace
