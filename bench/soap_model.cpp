// A produced message class against a plain struct holding the same fields and flags, in one run:
// construct, write every member (each write raises its flag), run the stored-tests, destroy.
// Interleaved repetitions; counters: time_ratio (median of message / plain struct) with
// time_ratio_low/high, and the median per-message times of both.
#include "bench/BenchSoap.h"
#include "bench/Repeat.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

// This is the baseline: the same seven fields, each followed by its own flag. Peso is owned
// through a pointer, so the baseline also allocates one TXSDecimal per object, just as the message
// side does in SetPeso.
struct PlainPedido {
    std::string Codigo;
    bool Codigo_Specified = false;
    std::string Descricao;
    bool Descricao_Specified = false;
    int32_t Quantidade = 0;
    bool Quantidade_Specified = false;
    int64_t Volume = 0;
    bool Volume_Specified = false;
    bool Ativo = false;
    bool Ativo_Specified = false;
    uint8_t Estado = 0;
    bool Estado_Specified = false;
    std::unique_ptr<soap::TXSDecimal> Peso;
    bool Peso_Specified = false;
};

void BM_MessageVsPlainStruct(benchmark::State& state) {
    // The number of objects built per timed run, 10000 from the registration's Arg.
    const int n = static_cast<int>(state.range(0));
    const std::string codigo = "PED-000123", descricao = "Carga refrigerada";
    zp_bench::RatioStats s;
    for (auto _ : state) {
        // The first lambda is the plain-struct baseline and the second is the message. Interleaved
        // runs both for 9 repetitions and returns their medians and the ratio bounds.
        s = zp_bench::Interleaved(zp_bench::Repetitions(9), [&] {
            for (int i = 0; i < n; ++i) {
                auto p = std::make_unique<PlainPedido>();
                // The comma operator makes the value write and its flag write a single statement,
                // mirroring one setter call on the message side.
                p->Codigo = codigo, p->Codigo_Specified = true;
                p->Descricao = descricao, p->Descricao_Specified = true;
                p->Quantidade = i, p->Quantidade_Specified = true;
                p->Volume = i, p->Volume_Specified = true;
                p->Ativo = true, p->Ativo_Specified = true;
                p->Estado = 1, p->Estado_Specified = true;
                p->Peso = std::make_unique<soap::TXSDecimal>(), p->Peso_Specified = true;
                // The bools add up as ints, so the sum is 7 when every flag is set. This is the
                // baseline's counterpart to the stored-tests loop.
                int stored = p->Codigo_Specified + p->Descricao_Specified + p->Quantidade_Specified +
                             p->Volume_Specified + p->Ativo_Specified + p->Estado_Specified +
                             p->Peso_Specified;
                // Feeding the count and the pointer to DoNotOptimize stops the compiler from
                // dropping the writes and the flag reads as dead code.
                benchmark::DoNotOptimize(stored);
                benchmark::DoNotOptimize(p.get());
            }
        }, [&] {
            for (int i = 0; i < n; ++i) {
                auto p = std::make_unique<BenchSoap::Pedido2>();
                p->SetCodigo(codigo);
                p->SetDescricao(descricao);
                p->SetQuantidade(i);
                p->SetVolume(i);
                p->SetAtivo(true);
                p->SetEstado(BenchSoap::Situacao::Fechada);
                p->SetPeso(std::make_unique<soap::TXSDecimal>());
                int stored = 0;
                // One Stored call per member described by the class info, evaluated against this
                // object.
                for (const auto& m : BenchSoap::Pedido2::ClassInfo().Members)
                    stored += m.Stored(*p);
                benchmark::DoNotOptimize(stored);
                benchmark::DoNotOptimize(p.get());
            }
        });
        // With manual time, the reported iteration time is the message median in seconds, not the
        // wall time of the whole interleaved run.
        state.SetIterationTime(s.roadMedian);
    }
    // Per-object nanoseconds are the median run time divided by n, times 1e9. For example, 0.002 s
    // over 10000 objects gives 200 ns.
    state.counters["plain_ns"] = s.baselineMedian / n * 1e9;
    state.counters["message_ns"] = s.roadMedian / n * 1e9;
    zp_bench::Report(state, s);
}

// Iterations(1) makes the outer loop run once; the statistics come from the repetitions inside
// Interleaved.
BENCHMARK(BM_MessageVsPlainStruct)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
