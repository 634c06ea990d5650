// FormatFloat with the module's money pattern against snprintf("%.2f") on the same numbers, in one run.
// Counters: time_ratio (FormatFloat / snprintf) and the per-call times of both.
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

template <typename F> double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FormatFloatVsSnprintf(benchmark::State& state) {
    const std::vector<double> values = Numbers(static_cast<size_t>(state.range(0)), state.range(2) != 0);
    const std::string pattern = state.range(1) ? "#,##0.00" : "0.00";
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        const double b = Seconds([&] {
            char buf[64];
            for (double x : values) {
                benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.2f", x));
                benchmark::ClobberMemory();
            }
        });
        const double e = Seconds([&] {
            for (double x : values) {
                std::string s = rtl::FormatFloat(pattern, x);
                benchmark::DoNotOptimize(s.data());
                benchmark::ClobberMemory();
            }
        });
        baseline += b;
        engine += e;
        state.SetIterationTime(b + e);
    }
    const double calls = static_cast<double>(state.iterations()) * static_cast<double>(values.size());
    state.counters["snprintf_ns"] = baseline / calls * 1e9;
    state.counters["formatfloat_ns"] = engine / calls * 1e9;
    state.counters["time_ratio"] = engine / baseline;
}

BENCHMARK(BM_FormatFloatVsSnprintf)
    ->ArgNames({"n", "thousands", "cents"})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
