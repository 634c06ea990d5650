// The module's main road on one in-memory stand-in of 100,000 purchase orders: the host's hand-over
// (DBSync), the cattle-purchases window created and filled as a user would (company, period, all
// ranchers), its report query bound and opened, the report written as PDF and the query as xlsx.
// The baseline, in the same run: the same query written by hand for SQLite and stepped through its
// API into typed cells, the report's texts drawn straight onto a QPdfWriter (no clipping) and the same
// cells written straight with libxlsxwriter. Data generation and the module's load and unload are not
// timed. Both are repeated and interleaved (ZP_BENCH_REPS repetitions, at least 5, the side that goes
// first alternating).
// BM_MainRoad counters: time_ratio (median road / baseline over the repetitions, goal <= 1.5) with
// time_ratio_low / _high, time_road_ms and time_baseline_ms (medians), the parts' median times, rows,
// rows_identical, and the resident set of the road and of the baseline (growth: peak minus start; peak:
// VmHWM; MB; the largest over the repetitions).
// BM_PdfRoad: the road to PDF alone against the hand PDF (pdf_ratio: median, pdf_ratio_low / _high:
// spread; goal <= 1.15), the query opened once before the repetitions.
#include "bench/MainRoad.h"
#include "bench/Memory.h"
#include "bench/Repeat.h"
#include "frame/U_FuncoesGerais.h"
#include "module/MainBlock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "reports/U_RRelacaoCompraGadoPeriodo.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zp_bench::road;

constexpr int kOrders = 100000;

// A warning or error box the road showed: it did not run as a user's road runs.
void CheckAnswers(benchmark::State& state, const ui::TScriptedResponder& answers) {
    for (const auto& m : answers.Shown())
        if (m.Type == ui::TMsgDlgType::mtWarning || m.Type == ui::TMsgDlgType::mtError)
            state.SkipWithError(("the road showed: " + m.Text).c_str());
}

std::string Folder(const char* prefix) {
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/" + prefix + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_MainRoad(benchmark::State& state) {
    World& w = TheWorld(kOrders);
    const std::string dir = Folder("bench_e2e_");
    const std::string roadPdf = dir + "/road.pdf", roadXlsx = dir + "/road.xlsx";
    const std::string handPdf = dir + "/hand.pdf", handXlsx = dir + "/hand.xlsx";
    // Every box the road shows is answered with its default; a warning means the road did not run.
    ui::TScriptedResponder answers;
    const int repetitions = zp_bench::Repetitions();
    std::vector<double> open, pdf, xlsx, handSql, handPdfS, handXlsxS;
    double roadMb = 0, handMb = 0, roadPeak = 0, handPeak = 0;
    int rows = 0, handRows = 0;
    for (auto _ : state) {
        // The header and footer texts the report prints, for the hand PDF to draw the same.
        module::Load();
        HandTexts texts;
        {
            host::HostConnection connection(w.options);
            connection.WriteSessionRows(w.options);
            texts = ReportTexts(connection);
            module::LibExit();
        }
        module::Unload();
        const zp_bench::RatioStats s = zp_bench::InterleavedTimed(
            repetitions,
            [&] {
                std::vector<Row> data;
                double t[3] = {};
                texts.printed = rtl::Now();
                const zp_bench::Sample hs = zp_bench::Measure([&] {
                    const auto t0 = std::chrono::steady_clock::now();
                    data = HandQuery(w.keeper->Raw());
                    const auto t1 = std::chrono::steady_clock::now();
                    HandPdf(data, texts, handPdf);
                    const auto t2 = std::chrono::steady_clock::now();
                    HandXlsx(data, handXlsx);
                    const auto t3 = std::chrono::steady_clock::now();
                    t[0] = std::chrono::duration<double>(t1 - t0).count();
                    t[1] = std::chrono::duration<double>(t2 - t1).count();
                    t[2] = std::chrono::duration<double>(t3 - t2).count();
                });
                handSql.push_back(t[0]), handPdfS.push_back(t[1]), handXlsxS.push_back(t[2]);
                handRows = static_cast<int>(data.size());
                handMb = std::max(handMb, hs.growthMb);
                handPeak = std::max(handPeak, hs.peakMb);
                return hs.secs;
            },
            [&] {
                std::filesystem::remove(roadPdf);
                std::filesystem::remove(roadXlsx);
                module::Load();
                auto connection = std::make_unique<host::HostConnection>(w.options);
                connection->WriteSessionRows(w.options);
                RoadTimes rt;
                const zp_bench::Sample rs =
                    zp_bench::Measure([&] { rt = Road(*connection, roadPdf, roadXlsx); });
                module::LibExit();
                module::Unload();
                connection.reset();
                open.push_back(rt.open), pdf.push_back(rt.pdf), xlsx.push_back(rt.xlsx);
                rows = rt.rows;
                roadMb = std::max(roadMb, rs.growthMb);
                roadPeak = std::max(roadPeak, rs.peakMb);
                return rs.secs;
            });
        zp_bench::Report(state, s, "time_");
        state.SetIterationTime(s.roadMedian);
    }
    CheckAnswers(state, answers);
    if (!std::filesystem::exists(roadPdf) || !std::filesystem::exists(roadXlsx))
        state.SkipWithError("the road wrote no file");
    state.counters["road_open_s"] = zp_bench::Median(open);
    state.counters["road_pdf_s"] = zp_bench::Median(pdf);
    state.counters["road_xlsx_s"] = zp_bench::Median(xlsx);
    state.counters["base_sql_s"] = zp_bench::Median(handSql);
    state.counters["base_pdf_s"] = zp_bench::Median(handPdfS);
    state.counters["base_xlsx_s"] = zp_bench::Median(handXlsxS);
    state.counters["rows"] = rows;
    state.counters["rows_identical"] = rows == handRows ? 1 : 0;
    state.counters["road_rss_growth_MB"] = roadMb;
    state.counters["base_rss_growth_MB"] = handMb;
    state.counters["road_peak_rss_MB"] = roadPeak;
    state.counters["base_peak_rss_MB"] = handPeak;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MainRoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PdfRoad(benchmark::State& state) {
    World& w = TheWorld(kOrders);
    const std::string dir = Folder("bench_e2e_pdf_");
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
            HandTexts texts;
            texts.company = f->txtEmpresaRpt->Caption = f->Q_Empresa.FieldByName("razao_social").AsString();
            texts.rancher = f->txtPecuaristaRpt->Caption = "<Todos>";
            texts.period = f->txtPeriodoRpt->Caption = "01/01/2024 a 31/03/2024";
            texts.user = frame::UsuarioBanco();
            const std::vector<Row> data = HandQuery(w.keeper->Raw());
            const zp_bench::RatioStats s = zp_bench::Interleaved(
                repetitions,
                [&] {
                    texts.printed = rtl::Now();
                    HandPdf(data, texts, handPdf);
                },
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
    CheckAnswers(state, answers);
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
