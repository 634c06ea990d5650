// The report window's xlsx export of an open query (100,000 rows x 12 columns) against libxlsxwriter
// writing the same cells straight from typed arrays, in the same run and the same mode.
// Counters: time_ratio (median export / baseline over interleaved repetitions, goal <= 1.3) with
// time_ratio_low/high, and the largest growth of the resident set during the export (MB), which must
// stay flat in the row count (compare the two row counts). BM_ExportXlsxUnderFileSizeLimit: limit_ratio,
// the same export under a file-size limit far above the file ("ulimit -f 100000000", a service's
// LimitFSIZE=) over the export without one (goal <= 1.05: watching the limit costs a cell nothing).
#include "bench/HandSheet.h"
#include "bench/Memory.h"
#include "bench/Repeat.h"
#include "forms/C_Print_Form5.h"
#include "platform/db/DB.h"
#include "platform/rtl/DateTime.h"

#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Twelve columns; kTypes, MakeTable, Query and Baseline all loop over this count, so the type
// array must keep exactly this many entries.
constexpr int kColumns = 12;

// Column kinds: integer, float, date-time, text.
const db::TFieldType kTypes[kColumns] = {
    db::TFieldType::ftInteger,  db::TFieldType::ftString,   db::TFieldType::ftFloat,
    db::TFieldType::ftFloat,    db::TFieldType::ftDateTime, db::TFieldType::ftString,
    db::TFieldType::ftInteger,  db::TFieldType::ftFloat,    db::TFieldType::ftString,
    db::TFieldType::ftDateTime, db::TFieldType::ftFloat,    db::TFieldType::ftInteger};

// The rows feed the query as Variants. numbers holds every integer, float and date-time cell and
// texts every string cell, both in row-major order, so Baseline can replay them with two running
// indices.
struct Table {
    std::vector<std::vector<rtl::Variant>> rows;
    // The same cells, typed, for the baseline.
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

// The cells come from the row and column numbers. For row 2: column 0 is 2*7+0 = 14, column 2 is
// 2*1.25+2 = 4.5, and column 4 is the first day of 2024 plus 2 and a half days. Dates wrap every
// 365 rows and the farm texts every 5000 rows.
Table MakeTable(int n) {
    Table t;
    t.rows.reserve(static_cast<size_t>(n));
    const double day = rtl::EncodeDate(2024, 1, 1);
    for (int r = 0; r < n; ++r) {
        std::vector<rtl::Variant> row;
        for (int c = 0; c < kColumns; ++c) {
            switch (kTypes[c]) {
            case db::TFieldType::ftInteger:
                row.emplace_back(int32_t(r * 7 + c));
                t.numbers.push_back(r * 7 + c);
                break;
            case db::TFieldType::ftFloat:
                row.emplace_back(r * 1.25 + c);
                t.numbers.push_back(r * 1.25 + c);
                break;
            case db::TFieldType::ftDateTime:
                row.push_back(rtl::Variant::FromDateTime(day + r % 365 + 0.5));
                t.numbers.push_back(day + r % 365 + 0.5);
                break;
            default: {
                std::string s = "Fazenda " + std::to_string(r % 5000) + " col " + std::to_string(c);
                row.emplace_back(s);
                t.texts.push_back(std::move(s));
                break;
            }
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

// A dataset whose rows are the table's. It keeps a reference, so the Table must outlive it; in the
// benchmarks the Table is declared before the query for that reason.
class Query : public db::TDataSet {
public:
    explicit Query(const Table& t) : table_(t) {}

protected:
    void DoOpen(std::vector<ColumnDef>& columns, std::vector<std::vector<rtl::Variant>>& rows) override {
        for (int c = 0; c < kColumns; ++c)
            columns.push_back({"COL" + std::to_string(c), kTypes[c], 40});
        // The whole set of rows is copied on each open.
        rows = table_.rows;
    }

private:
    const Table& table_;
};

// Writes a header in sheet row 0 and the data from row 1. ni and ti must advance in the same
// column order MakeTable used to fill numbers and texts, or cells land in the wrong place. n must
// not exceed the rows the table was made with.
void Baseline(const Table& t, int n, const std::string& path) {
    const zp_bench::HandSheet h = zp_bench::OpenHandSheet(path);
    lxw_workbook* wb = h.workbook;
    lxw_worksheet* ws = h.sheet;
    lxw_format* date = h.date;
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 0, c, ("Coluna " + std::to_string(c)).c_str(), nullptr);
    size_t ni = 0, ti = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < kColumns; ++c) {
            switch (kTypes[c]) {
            case db::TFieldType::ftInteger:
            case db::TFieldType::ftFloat:
                worksheet_write_number(ws, r + 1, c, t.numbers[ni++], nullptr);
                break;
            case db::TFieldType::ftDateTime:
                // Date-times are written as numbers with the date format, which is how xlsx stores
                // them.
                worksheet_write_number(ws, r + 1, c, t.numbers[ni++], date);
                break;
            default:
                worksheet_write_string(ws, r + 1, c, t.texts[ti++].c_str(), nullptr);
                break;
            }
        }
    // The file is written when the workbook is closed, so this call falls inside the timed part.
    workbook_close(wb);
}

void BM_ExportXlsx(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Table table = MakeTable(n);
    Query q(table);
    // The query is opened once, outside the loop, so the row copy stays out of both sides' times.
    q.Open();
    for (int c = 0; c < kColumns; ++c)
        q.Fields(c).SetDisplayLabel("Coluna " + std::to_string(c));
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string a = dir + "/bench_sheet_" + std::to_string(::getpid()) + "_a.xlsx";
    const std::string b = dir + "/bench_sheet_" + std::to_string(::getpid()) + "_b.xlsx";
    double exportMb = 0, baseMb = 0;
    zp_bench::RatioStats s;
    for (auto _ : state) {
        // The baseline is passed first and the export second, so the ratio is export over
        // baseline. The growth figures keep the largest seen over all repetitions.
        s = zp_bench::InterleavedTimed(
            zp_bench::Repetitions(),
            [&] {
                const zp_bench::Sample m = zp_bench::Measure([&] { Baseline(table, n, b); });
                baseMb = std::max(baseMb, m.growthMb);
                return m.secs;
            },
            [&] {
                const zp_bench::Sample m = zp_bench::Measure([&] { forms::EscrevePlanilha(q, a); });
                exportMb = std::max(exportMb, m.growthMb);
                return m.secs;
            });
    }
    zp_bench::Report(state, s);
    state.counters["export_rss_growth_mb"] = exportMb;
    state.counters["baseline_rss_growth_mb"] = baseMb;
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

// One iteration holds the whole interleaved series, and with no manual time the framework's own
// clock spans it.
BENCHMARK(BM_ExportXlsx)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ExportXlsxUnderFileSizeLimit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Table table = MakeTable(n);
    Query q(table);
    q.Open();
    const std::string a = std::filesystem::temp_directory_path().string() + "/bench_sheet_" +
                          std::to_string(::getpid()) + "_limit.xlsx";
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit limited = was;
    // ulimit -f counts 1024-byte blocks, so the limit is 100,000,000 × 1024 bytes. The soft limit
    // is capped at the hard one, because setrlimit refuses a soft limit above it.
    limited.rlim_cur = std::min<rlim_t>(was.rlim_max, rlim_t{100000000} * 1024);
    zp_bench::RatioStats s;
    for (auto _ : state) {
        // The setrlimit calls sit inside the timed side, so their cost is counted. The old limit
        // is restored after each run, so the other side always runs unlimited.
        s = zp_bench::Interleaved(
            zp_bench::Repetitions(), [&] { forms::EscrevePlanilha(q, a); },
            [&] {
                ::setrlimit(RLIMIT_FSIZE, &limited);
                forms::EscrevePlanilha(q, a);
                ::setrlimit(RLIMIT_FSIZE, &was);
            });
    }
    // The prefix names the counters limit_..., so the ratio appears as limit_ratio rather than
    // time_ratio.
    zp_bench::Report(state, s, "limit_");
    std::filesystem::remove(a);
}

BENCHMARK(BM_ExportXlsxUnderFileSizeLimit)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
