// The cattle-purchases report end to end: the real module image loaded by the host's code, the
// report window driven through its controls, the outputs read back and compared with the database.
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "host/HostSession.h"
#include "host/ReportDriver.h"
#include "module/MainBlock.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

class ReportRoad : public ::testing::Test {
protected:
    void SetUp() override {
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

TEST_F(ReportRoad, PreviewWritesItsFirstPage) {
    run.action = "visualiza";
    run.pngPrefix = File("p");
    host::ReportOutcome out = host::DriveReport(run);
    EXPECT_TRUE(std::filesystem::exists(File("p-1.png")));
}

TEST_F(ReportRoad, PrintingWithoutAPrinterGoesToAPdfFile) {
    run.action = "imprime";
    run.output = File("printed.pdf");
    host::DriveReport(run);
    ASSERT_TRUE(std::filesystem::exists(run.output));
    std::string text = Shell("pdftotext -layout '" + run.output + "' -");
    EXPECT_NE(text.find(rtl::FormatFloat("#,0.00;-#,0.00", Totals().value)), std::string::npos);
}

TEST_F(ReportRoad, MissingOrImpossibleDatesWarnAndRunNothing) {
    for (const char* to : {"", "31/02/2024", "12/"}) {
        run.to = to;
        run.action = "exportar";
        run.format = "pdf";
        run.output = File("none.pdf");
        host::ReportOutcome out = host::DriveReport(run);
        ASSERT_FALSE(out.messages.empty()) << to;
        EXPECT_EQ(out.messages.back(), "Atenção! O periodo não foi informado.") << to;
        EXPECT_FALSE(std::filesystem::exists(run.output)) << to;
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

TEST(ReportPeriod, BoundsAreDatesWithoutTime) {
    // Orders slaughtered on the period's last day: at 00:00 inside, at 10:00 outside.
    static int argc = 1;
    static char arg0[] = "report_test";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    erp::Install();
    host::HostOptions o;
    o.dbFolder = "memory:report-period";
    auto keep = erp::Create(erp::RegisterAlias("ZEPRA", o.dbFolder));
    erp::DemoOptions demo;
    demo.orders = 60;
    erp::GenerateDemo(*keep, demo);
    host::HostConnection c(o);
    auto count = [&](const char* when) {
        db::TQuery q;
        q.SetDatabaseName("ERP_HOST");
        q.SQL().Add(std::string("select count(*) from zepra_pec.ordem_compra_gado where data_abate = ") + when +
                    " and codigo_empresa = 1");
        q.Open();
        return q.Fields(0).AsInteger();
    };
    int midnight = count("'2024-01-31 00:00:00'");
    int ten = count("'2024-01-31 10:00:00'");
    ASSERT_GT(midnight + ten, 0);
    auto upTo30 = c.ReportTotals(rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 1, 30), 1, 0);
    auto upTo31 = c.ReportTotals(rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 1, 31), 1, 0);
    auto reversed = c.ReportTotals(rtl::EncodeDate(2024, 1, 31), rtl::EncodeDate(2024, 1, 1), 1, 0);
    EXPECT_LE(upTo31.rows - upTo30.rows, midnight);
    EXPECT_EQ(reversed.rows, 0);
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
