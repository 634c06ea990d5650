// Time and resident-set figures of one run of a side of a benchmark, from /proc.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

namespace zp_bench {

// A size line of /proc/self/status ("VmRSS:", "VmHWM:") in kB; 0 when absent.
inline long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Starts the resident-set peak (VmHWM) afresh from the present size.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Sample {
    double secs = 0;     // the run's time
    double growthMb = 0; // the resident set's peak during the run minus its size at the start
    double peakMb = 0;   // that peak
};

// f run once, timed, with the growth and peak of the resident set during it.
template <class F> Sample Measure(F&& f) {
    ResetPeak();
    const long start = StatusKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long peak = StatusKb("VmHWM:");
    return {secs, static_cast<double>(peak - start) / 1024.0, static_cast<double>(peak) / 1024.0};
}

} // namespace zp_bench
