// A long report of the cattle-purchases layout written as PDF by the engine, against a baseline that
// draws the same texts, in the same fonts and places, straight onto a QPdfWriter in the same run.
// Counters: time_ratio (median engine / baseline over interleaved repetitions, goal <= 1.5) with
// time_ratio_low/high, and the largest growth of the resident set during each writing (peak minus
// start, MB), which must not grow with the row count. Files go to a folder of this process.
#include "bench/Memory.h"
#include "bench/Repeat.h"
#include "platform/report/Devices.h"
#include "platform/report/Fonts.h"
#include "platform/rtl/SysUtils.h"
#include "tests/platform/report/SampleLayout.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace rpt;

namespace {

// The same texts as the layout, drawn by hand: header and footer texts on every page, 83 rows a page.
void Baseline(sample::Layout& l, TMemoryRowSource& rows, const std::string& path) {
    QPdfWriter w(QString::fromStdString(path));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    const double k = w.resolution() / 25.4;
    const double fs = k * 25.4 / p.device()->logicalDpiY();
    TReportFont f6;
    f6.Size = 6;
    TReportFont f10;
    QFont small = MakeQFont(f6, 6 * fs), big = MakeQFont(f10, 10 * fs);
    auto text = [&](double x, double y, double wd, const std::string& s, TAlignment a) {
        int flags = (a == TAlignment::taRightJustify ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop |
                    Qt::TextDontClip;
        p.drawText(QRectF(x * k, y * k, wd * k, 3 * k), flags, QString::fromStdString(s));
    };
    int page = 0, onPage = 83;
    auto header = [&] {
        p.setFont(big);
        text(80, 8, 120, "Relação Compra Gado por Período", TAlignment::taRightJustify);
        text(30, 26, 120, l.Empresa->Caption, TAlignment::taLeftJustify);
        p.setFont(small);
        for (auto& c : sample::kColumns)
            text(6.35 + c.Left, 38, c.Width, c.Heading, c.Align);
        p.drawLine(QPointF(6.35 * k, 24 * k), QPointF(203 * k, 24 * k));
    };
    auto footer = [&] {
        p.setFont(big);
        text(6.35, 287, 60, "VELTRANA Software", TAlignment::taLeftJustify);
        text(127, 287, 16, "Emissão:", TAlignment::taLeftJustify);
        text(143, 287, 40, rtl::FormatDateTime("dd/mm/yyyy h:nn", rtl::Now()), TAlignment::taLeftJustify);
        text(196, 287, 7, std::to_string(page), TAlignment::taRightJustify);
    };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (onPage == 83) {
            if (page) {
                footer();
                w.newPage();
            }
            ++page;
            onPage = 0;
            header();
            p.setFont(small);
        }
        double y = 42.07 + onPage * 2.91;
        for (auto& c : sample::kColumns) {
            rtl::Variant v = rows.FieldValue(c.Field);
            std::string s =
                *c.Format && !v.IsNull() ? rtl::FormatFloat(c.Format, v.AsFloat()) : rows.FieldText(c.Field);
            text(6.35 + c.Left, y, c.Width, s, c.Align);
        }
        ++onPage;
    }
    footer();
    p.end();
}

void BM_ReportToPdf(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto rows = sample::MakeRows();
    for (int i = 0; i < n; ++i)
        sample::AddRow(*rows, i);
    sample::Layout layout;
    sample::Fill(layout, rows.get());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_report_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "base.pdf").string(), eng = (dir / "engine.pdf").string();
    double bm = 0, em = 0;
    zp_bench::RatioStats s;
    for (auto _ : state) {
        s = zp_bench::InterleavedTimed(
            zp_bench::Repetitions(),
            [&] {
                const zp_bench::Sample m = zp_bench::Measure([&] { Baseline(layout, *rows, base); });
                bm = std::max(bm, m.growthMb);
                return m.secs;
            },
            [&] {
                const zp_bench::Sample m = zp_bench::Measure([&] { PrintToPdf(layout.Report, eng); });
                em = std::max(em, m.growthMb);
                return m.secs;
            });
        state.SetIterationTime(s.roadMedian);
    }
    zp_bench::Report(state, s);
    state.counters["baseline_s"] = s.baselineMedian;
    state.counters["engine_s"] = s.roadMedian;
    state.counters["baseline_rss_growth_MB"] = bm;
    state.counters["engine_rss_growth_MB"] = em;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReportToPdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
