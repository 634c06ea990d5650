// FormatFloat with the module's money pattern against snprintf("%.2f") on the same numbers, in one run
// of interleaved repetitions. Counters: time_ratio (median of FormatFloat / snprintf) with
// time_ratio_low/high, and the median per-call times of both.
#include "bench/Repeat.h"
#include "platform/rtl/SysUtils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Amounts with cents (what the module formats) or arbitrary doubles of the same range.
std::vector<double> Numbers(size_t n, bool cents) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> range(-1e7, 1e7);
    std::vector<double> v(n);
    for (double& x : v) {
        x = range(rng);
        if (cents) x = std::round(x * 100) / 100;
    }
    return v;
}

void BM_FormatFloatVsSnprintf(benchmark::State& state) {
    const std::vector<double> values = Numbers(static_cast<size_t>(state.range(0)), state.range(2) != 0);
    const std::string pattern = state.range(1) ? "#,##0.00" : "0.00";
    zp_bench::RatioStats s;
    for (auto _ : state) {
        s = zp_bench::Interleaved(
            zp_bench::Repetitions(15),
            [&] {
                char buf[64];
                for (double x : values) {
                    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.2f", x));
                    benchmark::ClobberMemory();
                }
            },
            [&] {
                for (double x : values) {
                    std::string t = rtl::FormatFloat(pattern, x);
                    benchmark::DoNotOptimize(t.data());
                    benchmark::ClobberMemory();
                }
            });
        state.SetIterationTime(s.roadMedian);
    }
    const double calls = static_cast<double>(values.size());
    state.counters["snprintf_ns"] = s.baselineMedian / calls * 1e9;
    state.counters["formatfloat_ns"] = s.roadMedian / calls * 1e9;
    zp_bench::Report(state, s);
}

BENCHMARK(BM_FormatFloatVsSnprintf)
    ->ArgNames({"n", "thousands", "cents"})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
