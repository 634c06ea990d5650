// The screen viewer taking a long report: time and the growth of the resident set while it generates,
// which must not grow with the row count (pages beyond the first ones go to the page file), against a
// baseline that keeps every page in memory, measured in the same run of interleaved repetitions
// (rss_ratio of the largest growths; time_ratio, the median ratio, with time_ratio_low/high).
#include "bench/Memory.h"
#include "bench/Repeat.h"
#include "platform/report/Paginator.h"
#include "platform/report/Viewer.h"
#include "tests/platform/report/SampleLayout.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

void BM_ViewerGenerate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto rows = rpt::sample::MakeRows();
    for (int i = 0; i < n; ++i)
        rpt::sample::AddRow(*rows, i);
    rpt::sample::Layout layout;
    rpt::sample::Fill(layout, rows.get());
    // Growths are the largest seen over the repetitions (a side that runs second may reuse memory
    // the other freed, which only lowers its figure).
    double growth = 0, baseGrowth = 0;
    zp_bench::RatioStats s;
    for (auto _ : state) {
        s = zp_bench::InterleavedTimed(
            zp_bench::Repetitions(),
            [&] {
                std::vector<rpt::TPage> all;
                const zp_bench::Sample m = zp_bench::Measure([&] {
                    all = rpt::PreparePages(layout.Report);
                    benchmark::DoNotOptimize(all.data());
                });
                baseGrowth = std::max(baseGrowth, m.growthMb);
                return m.secs;
            },
            [&] {
                rpt::TppViewer viewer;
                viewer.resize(800, 600);
                viewer.SetReport(&layout.Report);
                const zp_bench::Sample m = zp_bench::Measure([&] {
                    viewer.PrintToDevices();
                    viewer.LastPage();
                    benchmark::DoNotOptimize(viewer.CurrentPage());
                });
                growth = std::max(growth, m.growthMb);
                return m.secs;
            });
    }
    zp_bench::Report(state, s);
    state.counters["rss_growth_MB"] = growth;
    state.counters["baseline_rss_growth_MB"] = baseGrowth;
    state.counters["rss_ratio"] = baseGrowth > 0 ? growth / baseGrowth : 0;
    state.counters["pages"] = static_cast<double>(n / 83 + 1);
}
BENCHMARK(BM_ViewerGenerate)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
