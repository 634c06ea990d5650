// The module's report query, verbatim through the Oracle dialect and the engine (TQuery: translate
// once, bind, fetch every row into fields), against the same query written by hand for SQLite and
// stepped through the SQLite API, on one in-memory stand-in of 100,000 purchase orders, in one run.
// Counters: time_ratio (median engine / hand run over interleaved repetitions, goal <= 1.10) with
// time_ratio_low/high, rows, rows_identical (1 when both return the same rows, compared as sorted
// texts before timing).
#include "bench/DemoWorld.h"
#include "bench/Repeat.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "tests/erp/ModuleStatements.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using namespace db;

struct World {
    std::shared_ptr<sqlite::SqliteConnection> keeper;
    std::unique_ptr<TDatabase> database;
    std::unique_ptr<TQuery> query;
    sqlite::SqliteConnection* conn = nullptr;
    int orders = 0;
};

World& world(int orders) {
    static World w;
    if (w.orders == orders) return w;
    w.query.reset();
    w.database.reset();
    w.keeper = zp_bench::DemoStandIn("BENCH", "memory:bench_" + std::to_string(orders), orders);
    w.database = std::make_unique<TDatabase>();
    w.database->SetDatabaseName("Data_Base");
    w.database->SetDriverName("ORACLE");
    w.database->SetLoginPrompt(false);
    w.database->Params().SetText("SERVER NAME=BENCH\nUSER NAME=zepra");
    w.database->Open();
    w.conn = dynamic_cast<sqlite::SqliteConnection*>(w.database->CurrentConnection().get());
    w.query = std::make_unique<TQuery>();
    w.query->SetDatabaseName("data_base");
    for (const auto& l : erp_test::kReportQuery) w.query->SQL().Add(l);
    w.query->ParamByName("p_data_inicio").SetAsDate(rtl::EncodeDate(2024, 1, 1));
    w.query->ParamByName("p_data_fim").SetAsDate(rtl::EncodeDate(2024, 3, 31));
    w.query->ParamByName("p_codigo_empresa").SetAsFloat(1);
    w.query->ParamByName("p_id_entidade").SetAsFloat(0);
    w.orders = orders;
    return w;
}

std::string text(const rtl::Variant& v) {
    if (v.IsNull()) return "~";
    if (v.VarType() == rtl::TVarType::DateTime) return sqlite::DateTimeToText(v.AsDateTime());
    if (v.VarType() == rtl::TVarType::Double) return rtl::FormatFloat("0.####", v.AsFloat());
    return v.AsString();
}

// Engine: open and read every field of every row.
double engineRun(World& w, std::vector<std::string>* rows) {
    double sum = 0;
    TQuery& q = *w.query;
    q.Close();
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        std::string r;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const TField& f = q.Fields(i);
            if (rows) r += (i ? "|" : "") + text(f.Value());
            if (f.DataType() == TFieldType::ftFloat || f.DataType() == TFieldType::ftDateTime) sum += f.AsFloat();
            else sum += static_cast<double>(f.AsString().size());
        }
        if (rows) rows->push_back(r);
    }
    return sum;
}

// Hand query: step it and read every column into C++ values.
double handRun(World& w, std::vector<std::string>* rows) {
    sqlite3* db = w.conn->Raw();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, erp_test::kReportQuerySqlite, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "2024-03-31 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 3, 1);
    sqlite3_bind_double(st, 4, 0);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string r;
        for (int i = 0; i < 12; ++i) {
            int t = sqlite3_column_type(st, i);
            std::string v;
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
                double d = sqlite3_column_double(st, i);
                sum += d;
                if (rows) v = rtl::FormatFloat("0.####", d);
            } else if (t == SQLITE_TEXT) {
                std::string s(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                if (i == 2 || i == 3) {
                    rtl::TDateTime d = 0;
                    sqlite::TextToDateTime(s, d);
                    sum += d;
                } else {
                    sum += static_cast<double>(s.size());
                }
                v = s;
            } else {
                v = "~";
            }
            if (rows) r += (i ? "|" : "") + v;
        }
        if (rows) rows->push_back(r);
    }
    sqlite3_finalize(st);
    return sum;
}

void BM_ReportQuery(benchmark::State& state) {
    World& w = world(static_cast<int>(state.range(0)));
    std::vector<std::string> a, b;
    engineRun(w, &a);
    handRun(w, &b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // interleaved repetitions, the order alternating; the median ratio with its spread
    zp_bench::RatioStats s;
    for (auto _ : state) {
        s = zp_bench::Interleaved(
            zp_bench::Repetitions(7), [&] { benchmark::DoNotOptimize(handRun(w, nullptr)); },
            [&] { benchmark::DoNotOptimize(engineRun(w, nullptr)); });
        state.SetIterationTime(s.roadMedian);
    }
    zp_bench::Report(state, s);
    state.counters["hand_ms"] = s.baselineMedian * 1000.0;
    state.counters["engine_ms"] = s.roadMedian * 1000.0;
    state.counters["rows"] = static_cast<double>(a.size());
    state.counters["rows_identical"] = a == b ? 1 : 0;
}
BENCHMARK(BM_ReportQuery)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
