// The report's PDF export as a whole process against a ReportLab script of ours laying out the same
// rows, columns, header, page numbers and totals on A4 in the same fonts (embedded), both reading the
// same stand-in database folder of 100,000 purchase orders (30,006 rows, 362 pages). The export is
// erp-host run without a user (exportar, pdf): the module loaded, the window filled, the query opened
// and the PDF written. Each side is a process of its own, timed whole (start to exit), the two
// interleaved (ZP_BENCH_REPS repetitions, at least 5, the side that goes first alternating).
// Counters: time_ratio (median export / script, goal < 1) with time_ratio_low / _high,
// time_road_ms and time_baseline_ms (medians), each side's peak resident set (MB) and the export's
// minor page faults (memory the kernel handed it anew), each the largest over the repetitions.
// The script needs python3-reportlab: the set-up installs it when it can (as root, through apt-get)
// and the benchmark is skipped when it is still absent. The database is made once, untimed, in a
// folder of this process. ZP_BENCH_ERP_HOST names another erp-host to time (an older build, to
// compare).
#include "bench/Repeat.h"
#include "tests/erp/ModuleStatements.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kOrders = 100000;
constexpr const char* kPython = "/usr/bin/python3";

struct Run {
    bool ok = false;
    double secs = 0;
    double peakMb = 0;
    long minorFaults = 0;
};

// Runs the program with its arguments (no shell), output thrown away, QT_QPA_PLATFORM=offscreen
// added to the environment; timed from its start to its exit, with its peak resident set.
Run Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) envs.emplace_back(*e);
    envs.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    pid_t pid = 0;
    const double secs = zp_bench::Seconds([&] {
        if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) {
            pid = 0;
            return;
        }
        int status = 0;
        rusage use{};
        if (::wait4(pid, &status, 0, &use) == pid) {
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            r.peakMb = static_cast<double>(use.ru_maxrss) / 1024.0;
            r.minorFaults = use.ru_minflt;
        }
    });
    posix_spawn_file_actions_destroy(&files);
    r.secs = secs;
    return r;
}

bool HasReportLab() {
    return ::access(kPython, X_OK) == 0 && Spawn({kPython, "-c", "import reportlab"}).ok;
}

// python3-reportlab, installed when it is missing and this process may install it.
bool ReportLabReady() {
    if (HasReportLab()) return true;
    if (::geteuid() != 0 || ::access("/usr/bin/apt-get", X_OK) != 0) return false;
    Spawn({"/usr/bin/apt-get", "install", "-y", "-q", "--no-install-recommends", "python3-reportlab"});
    return HasReportLab();
}

void BM_PdfProcess(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_pdf_process_" + std::to_string(::getpid()));
    const std::string db = (dir / "db").string(), road = (dir / "road.pdf").string(),
                      script = (dir / "script.pdf").string();
    const char* other = std::getenv("ZP_BENCH_ERP_HOST");
    const std::string host = other && *other ? other : ZP_ERP_HOST, layout = ZP_REPORTLAB_SCRIPT;
    for (auto _ : state) {
        if (!ReportLabReady()) {
            state.SkipWithError("python3-reportlab is not installed");
            break;
        }
        std::filesystem::create_directories(dir);
        if (!Spawn({host, "--db", db, "--orders", std::to_string(kOrders), "--sync-only"}).ok) {
            state.SkipWithError("erp-host could not make the demo database");
            break;
        }
        double roadPeak = 0, scriptPeak = 0;
        long roadFaults = 0;
        bool ok = true;
        const zp_bench::RatioStats s = zp_bench::InterleavedTimed(
            zp_bench::Repetitions(),
            [&] {
                std::filesystem::remove(script);
                const Run r = Spawn({kPython, layout, db, script, erp_test::kReportQuerySqlite});
                ok = ok && r.ok && std::filesystem::exists(script);
                scriptPeak = std::max(scriptPeak, r.peakMb);
                return r.secs;
            },
            [&] {
                std::filesystem::remove(road);
                const Run r = Spawn({host, "--db", db, "--company", "1", "--from", "01/01/2024", "--to",
                                     "31/03/2024", "--action", "exportar", "--format", "pdf", "--out", road});
                ok = ok && r.ok && std::filesystem::exists(road);
                roadPeak = std::max(roadPeak, r.peakMb);
                roadFaults = std::max(roadFaults, r.minorFaults);
                return r.secs;
            });
        if (!ok) {
            state.SkipWithError("a run failed or wrote no file");
            break;
        }
        zp_bench::Report(state, s);
        state.counters["road_peak_rss_MB"] = roadPeak;
        state.counters["script_peak_rss_MB"] = scriptPeak;
        state.counters["road_minor_faults"] = static_cast<double>(roadFaults);
        state.SetIterationTime(s.roadMedian);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PdfProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
