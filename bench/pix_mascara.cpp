// The log masking of a PSP reply as large as the client takes in (4 MiB): a body that is no JSON document,
// made of "access_token=<value>&" fields with distinct values, logged at level 3 (the body masked once, with
// the secrets the client holds, short ones among them, and by the secret names). The road is the same body
// with one escape in it (one field's name written "access%5Ftoken"), which makes the masking read the
// escaped text too; the baseline is the body without it. Interleaved repetitions (ZP_BENCH_REPS, at least
// 5). Each side is timed by the CPU time of its thread. Counters: time_ratio (median road / baseline, goal
// <= 2, with its spread), the two median times, and body_MB.
// BM_MascararBrancos: a reply of blanks only (1 MiB) logged by a client whose proxy password is blanks; the
// baseline is a reply of letters of the same size. Counters as above (goal <= 2).
#include "Repeat.h"

#include "pix/PixCDLoc.h"
#include "platform/pixpack/PixUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string Corpo(std::size_t tamanho, bool comEscape) {
    std::string r;
    r.reserve(tamanho + 64);
    char valor[32];
    for (unsigned i = 0; r.size() < tamanho; ++i) {
        std::snprintf(valor, sizeof valor, "T%07uQX%u", i, i % 97);
        r += "access_token=";
        r += valor;
        r += '&';
    }
    r.resize(tamanho);
    if (comEscape) {
        const auto p = r.find("access_token=", tamanho / 2);
        r.replace(p, 13, "access%5Ftoken=");
    }
    return r;
}

// Logs each body at level 3 through a client holding a client secret, a short PFX password and the proxy
// password given, the baseline and the road interleaved.
void Comparar(benchmark::State& state, const std::string& baseline, const std::string& road,
              const std::string& senhaProxy) {
    pix::TPixCDLoc cli;
    pix::TPSPCertificate psp;
    cli.SetPSP(&psp);
    psp.SetClientID("cid-7");
    psp.SetClientSecret("Segr3do/Cl1ente&VXZ");
    psp.SetSenhaPFX("1234");
    cli.Proxy().Pass = senhaProxy;
    cli.NivelLog = 3;
    std::size_t visto = 0;
    cli.QuandoGravarLog = [&](const std::string& l, bool& tratado) {
        visto += l.size();
        tratado = true;
    };
    auto registrar = [&](const std::string& corpo) {
        cli.RegistrarCorpo("Resp.Body:\n", corpo, 3);
        benchmark::DoNotOptimize(visto);
    };
    // The time this thread ran: the machine's other work stays out of the figures.
    auto cpu = [&](const std::string& corpo) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        registrar(corpo);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
    };
    registrar(baseline); // warm: the heap grown to what one call takes
    registrar(road);
    zp_bench::RatioStats s;
    for (auto _ : state) {
        s = zp_bench::InterleavedTimed(
            zp_bench::Repetitions(9), [&] { return cpu(baseline); }, [&] { return cpu(road); });
        state.SetIterationTime(s.roadMedian);
    }
    zp_bench::Report(state, s);
    state.counters["body_MB"] = static_cast<double>(road.size()) / (1 << 20);
    cli.QuandoGravarLog = nullptr;
}

void BM_MascararResposta(benchmark::State& state) {
    const std::size_t tamanho = pixpack::kTamanhoMaximoResposta;
    Comparar(state, Corpo(tamanho, false), Corpo(tamanho, true), "x");
}

void BM_MascararBrancos(benchmark::State& state) {
    const std::size_t tamanho = 1u << 20;
    Comparar(state, std::string(tamanho, 'a'), std::string(tamanho, ' '), "   ");
}

BENCHMARK(BM_MascararResposta)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MascararBrancos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
