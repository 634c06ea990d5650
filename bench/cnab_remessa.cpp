// The remittance file of 100,000 titles (bank 341, CNAB400, about 40 MB) through TcbCobranca's
// GerarRemessa, and a return file of as many details read through LerRetorno, each against writing the
// same bytes to a file with the same fsync and rename (the least any complete write costs), in
// interleaved repetitions.
// Counters: write_ratio and read_ratio (median road / baseline, goal <= 3, with their spread),
// write_nofsync_ratio (against a plain write without fsync, for information), and memory as the peak of
// the live heap above what was live before: write_MB during the write, read_MB during the read with
// read_titles_MB of it the titles read (what stays), beside titles_MB, the collection written.
#include "Repeat.h"

#include "boleto/cbBancos.h"
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessa.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Units.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// Live heap bytes, counted by the global operator new and delete of this program (one thread).
long long vivos = 0, pico = 0;

} // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    vivos += static_cast<long long>(malloc_usable_size(p));
    if (vivos > pico) pico = vivos;
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    vivos -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

// Growth of the live heap's peak while f runs, in MB, and what stays live after it.
template <class F> std::pair<double, double> PeakGrowthMb(F&& f) {
    const long long inicio = vivos;
    pico = inicio;
    f();
    return {static_cast<double>(pico - inicio) / (1024.0 * 1024.0),
            static_cast<double>(vivos - inicio) / (1024.0 * 1024.0)};
}

// A new scratch folder of this process under the temporary folder.
std::string NovaPasta() {
    std::string modelo = (std::filesystem::temp_directory_path() / "bench_cnab_XXXXXX").string();
    if (!::mkdtemp(modelo.data())) std::abort();
    return modelo;
}

std::string LerBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The baseline: the bytes written to a temporary file beside the target, fsync'd, renamed over it.
void GravarDireto(const std::string& destino, const std::string& bytes, bool sincronizar) {
    const std::string tmp = destino + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) std::abort();
    for (std::size_t feito = 0; feito < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n <= 0) std::abort();
        feito += static_cast<std::size_t>(n);
    }
    if (sincronizar && ::fsync(fd) != 0) std::abort();
    ::close(fd);
    if (::rename(tmp.c_str(), destino.c_str()) != 0) std::abort();
}

void Titulo(boleto::TcbTitulo& t, int i) {
    auto& ced = t.Cedente;
    ced.ContaBancaria.Banco.SetCodigo("341");
    ced.ContaBancaria.CodigoAgencia = "1234";
    ced.ContaBancaria.NumeroConta = "56789";
    ced.ContaBancaria.DigitoConta = "0";
    ced.TipoInscricao = boleto::tiPessoaJuridica;
    ced.NumeroCPFCGC = "12345678000199";
    ced.Nome = "Frigorífico Ação Ltda";
    t.SeuNumero = "PED" + std::to_string(i);
    t.NossoNumero = std::to_string(10000000 + i);
    t.Carteira = "109";
    t.NumeroDocumento = "NF" + std::to_string(i);
    t.TipoOcorrencia = boleto::toRemessaRegistrar;
    t.EspecieDocumento = boleto::edDuplicataMercantil;
    t.DataDocumento = rtl::EncodeDate(2026, 6, 15);
    t.DataVencimento = rtl::EncodeDate(2026, 7, 10) + i % 60;
    t.ValorDocumento = rtl::Currency::FromRaw(12345600 + 10000LL * i);
    t.ValorMoraJuros = rtl::Currency::FromRaw(12300);
    auto& sac = t.Sacado;
    sac.TipoInscricao = i % 2 ? boleto::tiPessoaFisica : boleto::tiPessoaJuridica;
    sac.NumeroCPFCGC = "12345678901";
    sac.Nome = i % 10 ? "JOSE DA CONCEICAO PECUARIA" : "José da Conceição Pecuária";
    sac.Endereco.Rua = "Rua das Flores";
    sac.Endereco.Numero = std::to_string(i % 1000);
    sac.Endereco.Complemento = "Sala 2";
    sac.Endereco.Bairro = "Centro";
    sac.Endereco.CEP = "13010000";
    sac.Endereco.Cidade = "Campinas";
    sac.Endereco.Estado = "SP";
}

std::string Linha(int tamanho, const std::vector<std::pair<int, std::string>>& campos) {
    std::string l(static_cast<std::size_t>(tamanho), ' ');
    for (const auto& [pos, texto] : campos)
        l.replace(static_cast<std::size_t>(pos - 1), texto.size(), texto);
    return l;
}

// A return file of n details of bank 341 (settlements and confirmations).
std::string Retorno(int n) {
    auto seis = [](int v) {
        std::string s = std::to_string(v);
        return std::string(6 - s.size(), '0') + s;
    };
    std::string r = Linha(400, {{1, "02RETORNO01COBRANCA"},
                                {47, "FRIGORIFICO ACAO LTDA"},
                                {77, "341"},
                                {95, "150126"},
                                {109, "00001"},
                                {395, "000001"}}) +
                    "\r\n";
    for (int i = 0; i < n; ++i) {
        const bool liquidado = i % 3 == 0;
        r += Linha(400, {{1, "102123456780001991234  567890"},
                         {38, "PED" + std::to_string(i)},
                         {63, std::to_string(10000000 + i)},
                         {83, "109"},
                         {109, liquidado ? "06" : "02"},
                         {153, "0000000123456"},
                         {174, "01"},
                         {176, std::string(117, '0')},
                         {296, liquidado ? "150126" : "000000"},
                         {325, "JOSE DA CONCEICAO PECUARIA"},
                         {395, seis(i + 2)}}) +
             "\r\n";
    }
    r += Linha(400, {{1, "9"}, {395, seis(n + 2)}}) + "\r\n";
    return r;
}

void BM_Remessa(benchmark::State& state) {
    static rtl::TUnitTable tabela(boleto::UnidadesBancos());
    tabela.Initialize();
    const int n = static_cast<int>(state.range(0));
    boleto::TcbCobranca cob;
    const double titulosMb = PeakGrowthMb([&] {
                                 for (int i = 0; i < n; ++i)
                                     Titulo(cob.Titulos[cob.Titulos.Add(boleto::TcbTitulo())], i);
                             }).second;
    const std::string pasta = NovaPasta();
    cob.DataArquivo = rtl::EncodeDate(2026, 6, 20);
    cob.NomeArquivo = pasta + "/remessa.txt";
    const std::string base = pasta + "/base.txt";
    if (!boleto::GerarRemessa(cob)) std::abort();
    const std::string bytes = LerBytes(cob.NomeArquivo);

    const std::string retorno = pasta + "/retorno.ret";
    const std::string bytesRetorno = Retorno(n);
    GravarDireto(retorno, bytesRetorno, true);
    boleto::TcbCobranca lida;
    lida.NomeArquivo = retorno;

    for (auto _ : state) {
        const auto escrita = zp_bench::Interleaved(
            5, [&] { GravarDireto(base, bytes, true); }, [&] { boleto::GerarRemessa(cob); });
        const auto semFsync = zp_bench::Interleaved(
            5, [&] { GravarDireto(base, bytes, false); }, [&] { boleto::GerarRemessa(cob); });
        const auto leitura = zp_bench::Interleaved(
            5, [&] { GravarDireto(base, bytesRetorno, true); }, [&] { boleto::LerRetorno(lida); });
        zp_bench::Report(state, escrita, "write_");
        state.counters["write_nofsync_ratio"] = semFsync.median;
        zp_bench::Report(state, leitura, "read_");
    }
    if (lida.Titulos.Count() != n) std::abort();
    lida.Titulos.Clear();
    state.counters["write_MB"] = PeakGrowthMb([&] { boleto::GerarRemessa(cob); }).first;
    const auto [leituraMb, lidosMb] = PeakGrowthMb([&] { boleto::LerRetorno(lida); });
    state.counters["read_MB"] = leituraMb;
    state.counters["read_titles_MB"] = lidosMb;
    state.counters["titles_MB"] = titulosMb;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    std::filesystem::remove_all(pasta);
}

} // namespace

BENCHMARK(BM_Remessa)->Arg(100000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
