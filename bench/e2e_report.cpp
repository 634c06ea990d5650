// The module's main road on one in-memory stand-in of 100,000 purchase orders: the host's hand-over
// (DBSync), the cattle-purchases window created and filled as a user would (company, period, all
// ranchers), its report query bound and opened, the report written as PDF and the query as xlsx.
// The baseline, in the same run: the same query written by hand for SQLite and stepped through its
// API into typed cells, the same texts drawn straight onto a QPdfWriter and the same cells written
// straight with libxlsxwriter. Data generation and the module's load and unload are not timed.
// Counters: time_ratio (road / sum of the three baselines, goal <= 1.5), the parts' times (and the
// hand PDF without cell clipping, for comparison), rows, and
// the resident set of the road and of the baseline (growth: peak minus start; peak: VmHWM; MB).
// BM_PdfRoad: the road to PDF against the hand PDF without clipping, repeated and interleaved
// (pdf_ratio: median, pdf_ratio_low / _high: spread; goal <= 1.15).
#include "bench/Repeat.h"
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "forms/C_Print_Form5.h"
#include "host/HostSession.h"
#include "module/MainBlock.h"
#include "platform/report/Fonts.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "reports/U_RRelacaoCompraGadoPeriodo.h"
#include "tests/erp/ModuleStatements.h"

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kOrders = 100000;
constexpr int kColumns = 12;

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Sample {
    double secs = 0, growthMb = 0, peakMb = 0;
};
template <class F> Sample Measure(F&& f) {
    ResetPeak();
    const long start = StatusKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long peak = StatusKb("VmHWM:");
    return {secs, static_cast<double>(peak - start) / 1024.0, static_cast<double>(peak) / 1024.0};
}

// The stand-in, generated once; the keeper holds the in-memory database for the whole run.
struct World {
    std::shared_ptr<db::sqlite::SqliteConnection> keeper;
    host::HostOptions options;
};
World& TheWorld() {
    static World w = [] {
        World x;
        erp::Install();
        x.options.dbFolder = "memory:bench";
        x.keeper = erp::Create(erp::RegisterAlias("ZEPRA", x.options.dbFolder));
        erp::DemoOptions o;
        o.orders = kOrders;
        o.companies = 1;
        o.months = 3;
        erp::GenerateDemo(*x.keeper, o);
        x.keeper->ExecNative("ANALYZE");
        return x;
    }();
    return w;
}

const rtl::TDateTime kFrom = rtl::EncodeDate(2024, 1, 1), kTo = rtl::EncodeDate(2024, 3, 31);

// ---- baseline -------------------------------------------------------------------------------------

struct Cell {
    enum Kind { Null, Number, Text, Date } kind = Null;
    double number = 0;
    std::string text;
};
using Row = std::vector<Cell>;

// The hand query, stepped into typed cells (dates parsed from their stored text).
std::vector<Row> HandQuery(sqlite3* db) {
    std::vector<Row> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, erp_test::kReportQuerySqlite, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "2024-03-31 23:59:59", -1, SQLITE_STATIC); // the whole last day
    sqlite3_bind_double(st, 3, 1);
    sqlite3_bind_double(st, 4, 0);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r(kColumns);
        for (int i = 0; i < kColumns; ++i) {
            Cell& c = r[static_cast<size_t>(i)];
            const int t = sqlite3_column_type(st, i);
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
                c.kind = Cell::Number;
                c.number = sqlite3_column_double(st, i);
            } else if (t == SQLITE_TEXT) {
                c.text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                if (i == 2 || i == 3) {
                    c.kind = Cell::Date;
                    db::sqlite::TextToDateTime(c.text, c.number);
                } else {
                    c.kind = Cell::Text;
                }
            }
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rows;
}

struct Col {
    const char* heading;
    double left, width;
    bool right;
};
const Col kLayout[kColumns] = {
    {"O.C.", 0.53, 6.70, false},          {"Nota", 8.47, 6.88, true},
    {"Data Compra", 16.75, 13.76, false}, {"Data Abate", 31.36, 11.38, false},
    {"Pecuarista", 43.70, 10.58, true},   {"Razão Social", 55.24, 35.67, false},
    {"CPF/CNPJ", 92.09, 18.79, false},    {"Propriedade Rural", 111.83, 27.79, false},
    {"Cidade", 140.22, 25.24, false},     {"UF", 166.06, 3.18, false},
    {"Cabeças", 170.67, 8.73, true},      {"Valor Total Nota", 180.44, 16.31, true},
};

std::string CellText(const Cell& c, int column) {
    switch (c.kind) {
    case Cell::Null:
        return "";
    case Cell::Text:
        return c.text;
    case Cell::Date:
        return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", c.number);
    case Cell::Number:
        return column == 11 ? rtl::FormatFloat("#,0.00;-#,0.00", c.number) : rtl::FormatFloat("0", c.number);
    }
    return "";
}

// The report's texts drawn by hand: header and footer on every page, the rows, the totals. The
// report cuts its detail cells at the column width; clip does the same here.
void HandPdf(const std::vector<Row>& rows, const std::string& path, bool clip) {
    QPdfWriter w(QString::fromStdString(path));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    const double k = w.resolution() / 25.4;
    const double fs = k * 25.4 / p.device()->logicalDpiY();
    rpt::TReportFont f6, f7, f10, f16;
    f6.Size = 6, f7.Size = 7, f10.Size = 10, f16.Size = 16;
    f16.Bold = true;
    const QFont small = rpt::MakeQFont(f6, 6 * fs), filter = rpt::MakeQFont(f7, 7 * fs),
                normal = rpt::MakeQFont(f10, 10 * fs), title = rpt::MakeQFont(f16, 16 * fs);
    auto text = [&](double x, double y, double wd, const std::string& s, bool right) {
        const int flags = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextDontClip;
        p.drawText(QRectF(x * k, y * k, wd * k, 3 * k), flags, QString::fromStdString(s));
    };
    const std::string emission = rtl::FormatDateTime("dd/mm/yyyy h:nn", rtl::Now());
    int page = 0, onPage = 0;
    constexpr int kPerPage = 83;
    auto header = [&] {
        p.setFont(title);
        text(66.35, 10.35, 136, "Relação Compra Gado por Período", true);
        p.drawLine(QPointF(6.35 * k, 24.61 * k), QPointF(203 * k, 24.61 * k));
        p.setFont(filter);
        text(11.35, 25.93, 18.3, "Empresa:", true);
        text(30.96, 25.93, 150, "01 - EMPRESA", false);
        text(11.35, 29.63, 18.3, "Período:", true);
        text(30.96, 29.63, 150, "01/01/2024 a 31/03/2024", false);
        text(11.35, 33.34, 18.3, "Pecuarista:", true);
        text(30.96, 33.34, 150, "<Todos>", false);
        p.setFont(small);
        for (const Col& c : kLayout)
            text(6.35 + c.left, 38.15, c.width, c.heading, c.right);
    };
    auto footer = [&] {
        p.setFont(normal);
        text(6.35, 287, 60, "VELTRANA Software", false);
        text(85.73, 287, 40, "ZEPRA", false);
        text(127, 287, 16, "Emissão:", false);
        text(142.85, 287, 40, emission, false);
        text(189.51, 287, 10, "Pag.:", false);
        text(196.35, 287, 7, std::to_string(page), true);
    };
    double heads = 0, value = 0;
    for (const Row& r : rows) {
        if (page == 0 || onPage == kPerPage) {
            if (page) {
                footer();
                w.newPage();
            }
            ++page;
            onPage = 0;
            header();
            p.setFont(small);
        }
        const double y = 42.07 + onPage * 2.91;
        for (int c = 0; c < kColumns; ++c) {
            const Col& col = kLayout[c];
            const std::string s = CellText(r[static_cast<size_t>(c)], c);
            if (!clip) {
                text(6.35 + col.left, y, col.width, s, col.right);
                continue;
            }
            const QRectF box((6.35 + col.left) * k, y * k, col.width * k, 2.8 * k);
            p.save();
            p.setClipRect(box);
            p.drawText(box, (col.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                       QString::fromStdString(s));
            p.restore();
        }
        heads += r[10].number;
        value += r[11].number;
        ++onPage;
    }
    p.setFont(small);
    const double y = 42.07 + onPage * 2.91 + 1.2;
    text(6.35, y, 20, "TOTAL", false);
    text(167.02, y, 18.73, rtl::FormatFloat("0", heads), true);
    text(182.79, y, 20.31, rtl::FormatFloat("#,0.00;-#,0.00", value), true);
    footer();
    p.end();
}

// The same cells written straight with libxlsxwriter, in constant-memory mode.
void HandXlsx(const std::vector<Row>& rows, const std::string& path) {
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    o.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &o);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy hh:mm:ss");
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), kLayout[c].heading, nullptr);
    lxw_row_t n = 1;
    for (const Row& r : rows) {
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = r[static_cast<size_t>(c)];
            const auto col = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
            case Cell::Number:
                worksheet_write_number(ws, n, col, cell.number, nullptr);
                break;
            case Cell::Date:
                worksheet_write_number(ws, n, col, cell.number, date);
                break;
            case Cell::Text:
                worksheet_write_string(ws, n, col, cell.text.c_str(), nullptr);
                break;
            case Cell::Null:
                break;
            }
        }
        ++n;
    }
    workbook_close(wb);
}

// ---- the road ---------------------------------------------------------------------------------------

struct RoadTimes {
    double open = 0, pdf = 0, xlsx = 0;
    int rows = 0;
};

// From the host's hand-over to both files written. The module is loaded and the session rows are
// left by the caller; the window is freed before return.
RoadTimes Road(host::HostConnection& host, const std::string& pdf, const std::string& xlsx) {
    using clock = std::chrono::steady_clock;
    RoadTimes t;
    const auto t0 = clock::now();
    module::DBSync(host.Handle());
    auto f = ui::NewForm<reports::TF_RRelacaoCompraGadoPeriodo>();
    f->FormShow(f.get());
    f->edtDataInicio->SetDate(kFrom);
    f->edtDataFim->SetDate(kTo);
    f->edtPecuarista->SetValue(0);
    // Bound and opened as the window's own handler does before it writes.
    db::TQuery& q = f->Query1;
    q.Close();
    const double company = f->Q_Empresa.Active() ? f->Q_Empresa.FieldByName("codigo_empresa").AsFloat() : 0;
    q.ParamByName("p_data_inicio").SetAsDate(f->edtDataInicio->Date());
    q.ParamByName("p_data_fim").SetAsDateTime(reports::FimDoDia(f->edtDataFim->Date()));
    q.ParamByName("p_codigo_empresa").SetAsFloat(company);
    q.ParamByName("p_id_entidade").SetAsFloat(f->edtPecuarista->Value());
    q.Open();
    f->txtEmpresaRpt->Caption =
        f->Q_Empresa.Active() ? f->Q_Empresa.FieldByName("razao_social").AsString() : "";
    f->txtPecuaristaRpt->Caption = ui::S(f->txtPecuarista->text());
    f->txtPeriodoRpt->Caption = f->edtDataInicio->Text() + " a " + f->edtDataFim->Text();
    const auto t1 = clock::now();
    f->exportar_pdf(&f->ppReport, pdf);
    const auto t2 = clock::now();
    forms::EscrevePlanilha(q, xlsx);
    const auto t3 = clock::now();
    t.rows = q.RecordCount();
    t.open = std::chrono::duration<double>(t1 - t0).count();
    t.pdf = std::chrono::duration<double>(t2 - t1).count();
    t.xlsx = std::chrono::duration<double>(t3 - t2).count();
    return t;
}

void BM_MainRoad(benchmark::State& state) {
    World& w = TheWorld();
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/bench_e2e_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string roadPdf = dir + "/road.pdf", roadXlsx = dir + "/road.xlsx";
    const std::string handPdf = dir + "/hand.pdf", handXlsx = dir + "/hand.xlsx";
    // Every box the road shows is answered with its default; a warning means the road did not run.
    ui::TScriptedResponder answers;
    double road = 0, hand = 0, handSql = 0, handPdfS = 0, handXlsxS = 0, open = 0, pdf = 0, xlsx = 0;
    double handPdfNoClip = 0;
    double roadMb = 0, handMb = 0, roadPeak = 0, handPeak = 0;
    int rows = 0, handRows = 0;
    for (auto _ : state) {
        std::filesystem::remove(roadPdf);
        std::filesystem::remove(roadXlsx);
        module::Load();
        auto connection = std::make_unique<host::HostConnection>(w.options);
        connection->WriteSessionRows(w.options);
        // Baseline first, on the keeper's connection to the same stand-in.
        std::vector<Row> data;
        Sample hs = Measure([&] {
            const auto t0 = std::chrono::steady_clock::now();
            data = HandQuery(w.keeper->Raw());
            const auto t1 = std::chrono::steady_clock::now();
            HandPdf(data, handPdf, true);
            const auto t2 = std::chrono::steady_clock::now();
            HandXlsx(data, handXlsx);
            const auto t3 = std::chrono::steady_clock::now();
            handSql += std::chrono::duration<double>(t1 - t0).count();
            handPdfS += std::chrono::duration<double>(t2 - t1).count();
            handXlsxS += std::chrono::duration<double>(t3 - t2).count();
        });
        handRows = static_cast<int>(data.size());
        // The same drawing without the cut, for comparison only (not in the baseline's sum).
        handPdfNoClip += Measure([&] { HandPdf(data, handPdf, false); }).secs;
        data.clear();
        data.shrink_to_fit();

        RoadTimes rt;
        Sample rs = Measure([&] { rt = Road(*connection, roadPdf, roadXlsx); });
        module::LibExit();
        module::Unload();
        connection.reset();

        hand += hs.secs;
        road += rs.secs;
        open += rt.open, pdf += rt.pdf, xlsx += rt.xlsx;
        rows = rt.rows;
        handMb = std::max(handMb, hs.growthMb);
        roadMb = std::max(roadMb, rs.growthMb);
        handPeak = std::max(handPeak, hs.peakMb);
        roadPeak = std::max(roadPeak, rs.peakMb);
        state.SetIterationTime(rs.secs);
    }
    const double n = static_cast<double>(state.iterations());
    for (const auto& m : answers.Shown())
        if (m.Type == ui::TMsgDlgType::mtWarning || m.Type == ui::TMsgDlgType::mtError)
            state.SkipWithError(("the road showed: " + m.Text).c_str());
    if (!std::filesystem::exists(roadPdf) || !std::filesystem::exists(roadXlsx))
        state.SkipWithError("the road wrote no file");
    state.counters["time_ratio"] = road / hand;
    state.counters["road_s"] = road / n;
    state.counters["road_open_s"] = open / n;
    state.counters["road_pdf_s"] = pdf / n;
    state.counters["road_xlsx_s"] = xlsx / n;
    state.counters["base_s"] = hand / n;
    state.counters["base_sql_s"] = handSql / n;
    state.counters["base_pdf_s"] = handPdfS / n;
    state.counters["base_xlsx_s"] = handXlsxS / n;
    state.counters["base_pdf_unclipped_s"] = handPdfNoClip / n;
    state.counters["rows"] = rows;
    state.counters["rows_identical"] = rows == handRows ? 1 : 0;
    state.counters["road_rss_growth_MB"] = roadMb;
    state.counters["base_rss_growth_MB"] = handMb;
    state.counters["road_peak_rss_MB"] = roadPeak;
    state.counters["base_peak_rss_MB"] = handPeak;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MainRoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The road to PDF alone, against the hand-drawn PDF of the same texts without any clipping:
// repeated and interleaved (ZP_BENCH_REPS repetitions, at least 5), the median ratio with its
// spread. Goal: pdf_ratio <= 1.15. The query is opened once, before the repetitions.
void BM_PdfRoad(benchmark::State& state) {
    World& w = TheWorld();
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/bench_e2e_pdf_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string roadPdf = dir + "/road.pdf", handPdf = dir + "/hand.pdf";
    const int repetitions = zp_bench::Repetitions();
    ui::TScriptedResponder answers;
    for (auto _ : state) {
        module::Load();
        auto connection = std::make_unique<host::HostConnection>(w.options);
        connection->WriteSessionRows(w.options);
        module::DBSync(connection->Handle());
        {
            auto f = ui::NewForm<reports::TF_RRelacaoCompraGadoPeriodo>();
            f->FormShow(f.get());
            db::TQuery& q = f->Query1;
            q.Close();
            q.ParamByName("p_data_inicio").SetAsDate(kFrom);
            q.ParamByName("p_data_fim").SetAsDateTime(reports::FimDoDia(kTo));
            q.ParamByName("p_codigo_empresa").SetAsFloat(f->Q_Empresa.FieldByName("codigo_empresa").AsFloat());
            q.ParamByName("p_id_entidade").SetAsFloat(0);
            q.Open();
            f->txtEmpresaRpt->Caption = f->Q_Empresa.FieldByName("razao_social").AsString();
            f->txtPecuaristaRpt->Caption = "<Todos>";
            f->txtPeriodoRpt->Caption = "01/01/2024 a 31/03/2024";
            const std::vector<Row> data = HandQuery(w.keeper->Raw());
            const zp_bench::RatioStats s = zp_bench::Interleaved(
                repetitions, [&] { HandPdf(data, handPdf, false); },
                [&] {
                    std::filesystem::remove(roadPdf);
                    f->exportar_pdf(&f->ppReport, roadPdf);
                });
            zp_bench::Report(state, s, "pdf_");
            state.counters["rows"] = static_cast<double>(data.size());
            state.SetIterationTime(s.roadMedian);
        }
        module::LibExit();
        module::Unload();
    }
    for (const auto& m : answers.Shown())
        if (m.Type == ui::TMsgDlgType::mtWarning || m.Type == ui::TMsgDlgType::mtError)
            state.SkipWithError(("the road showed: " + m.Text).c_str());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PdfRoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
