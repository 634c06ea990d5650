// Repeated, interleaved timing of a baseline and a road, so that a ratio can be told apart from the
// machine's noise: each repetition runs both sides (the order alternating from one repetition to
// the next), and the result is the median of the per-repetition ratios with their spread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zp_bench {

// At least this many repetitions of each side.
constexpr int kMinRepetitions = 5;

// The repetitions a benchmark runs: ZP_BENCH_REPS when it is set, else the benchmark's own default;
// never fewer than kMinRepetitions. A value that is no positive whole number stops the program (a run
// meant to be long must not silently come out short).
inline int Repetitions(int byDefault = kMinRepetitions) {
    int n = byDefault;
    if (const char* env = std::getenv("ZP_BENCH_REPS"); env && *env) {
        const char* end = env + std::strlen(env);
        const auto [p, ec] = std::from_chars(env, end, n);
        if (ec != std::errc() || p != end || n <= 0) {
            std::fprintf(stderr, "ZP_BENCH_REPS=\"%s\" is no positive whole number\n", env);
            std::exit(2);
        }
    }
    return std::max(n, kMinRepetitions);
}

struct RatioStats {
    double median = 0;  // median of road/baseline over the repetitions
    double low = 0;     // smallest ratio seen
    double high = 0;    // largest ratio seen
    double baselineMedian = 0;  // seconds
    double roadMedian = 0;      // seconds
    int repetitions = 0;
};

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times fn once, in seconds.
inline double Seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs baseline and road `repetitions` times (at least kMinRepetitions), interleaved, alternating
// which goes first; each side times itself and returns its seconds (so that set-up of its own, or
// the reading of a memory counter, stays out of the figure).
inline RatioStats InterleavedTimed(int repetitions, const std::function<double()>& baseline,
                                   const std::function<double()>& road) {
    repetitions = std::max(repetitions, kMinRepetitions);
    std::vector<double> ratios, bs, rs;
    for (int i = 0; i < repetitions; ++i) {
        double b = 0, r = 0;
        if (i % 2 == 0) {
            b = baseline();
            r = road();
        } else {
            r = road();
            b = baseline();
        }
        bs.push_back(b);
        rs.push_back(r);
        ratios.push_back(b > 0 ? r / b : 0);
    }
    RatioStats s;
    s.median = Median(ratios);
    s.low = *std::min_element(ratios.begin(), ratios.end());
    s.high = *std::max_element(ratios.begin(), ratios.end());
    s.baselineMedian = Median(bs);
    s.roadMedian = Median(rs);
    s.repetitions = repetitions;
    return s;
}

// The same with sides timed whole.
inline RatioStats Interleaved(int repetitions, const std::function<void()>& baseline,
                              const std::function<void()>& road) {
    return InterleavedTimed(repetitions, [&] { return Seconds(baseline); }, [&] { return Seconds(road); });
}

// Writes the stats as counters: <prefix>ratio (median), <prefix>ratio_low, <prefix>ratio_high,
// <prefix>baseline_ms, <prefix>road_ms, repetitions.
inline void Report(benchmark::State& state, const RatioStats& s, const std::string& prefix = "time_") {
    state.counters[prefix + "ratio"] = s.median;
    state.counters[prefix + "ratio_low"] = s.low;
    state.counters[prefix + "ratio_high"] = s.high;
    state.counters[prefix + "baseline_ms"] = s.baselineMedian * 1000.0;
    state.counters[prefix + "road_ms"] = s.roadMedian * 1000.0;
    state.counters["repetitions"] = s.repetitions;
}

} // namespace zp_bench
