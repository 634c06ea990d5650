// The remittance file of 100,000 titles (bank 341, CNAB400, about 40 MB) through TcbCobranca's
// GerarRemessa, against writing the same bytes to a file with the same fsync and rename (the least any
// complete write costs); and a return file of as many details read through LerRetorno, against reading
// the same bytes and splitting them into lines (the least any reader of its lines costs). Interleaved
// repetitions (ZP_BENCH_REPS, at least 5).
// Warm reads run in this process, one after the other (each read frees the titles of the one before);
// the first read of a process runs in a fresh child process of this program for every measurement, the
// baseline's first read likewise, so that what a first read pays (a heap that must grow to hold the
// titles, the engine's tables built on first use) is in its figure.
// Counters: write_ratio and read_ratio (median road / baseline, goal <= 3, with their spread),
// first_read_ratio (the same for first reads) and first_read_vs_warm (first read / warm read of the
// engine), write_nofsync_ratio (against a plain write without fsync, for information); memory as the
// peak of the live heap above what was live before: write_MB during the write, read_MB during a warm
// read, first_read_MB during a first read (first_read_rss_MB: growth of the child's resident set), and
// per title: read_bytes_per_title (read_MB over the titles) and title_bytes (what each title read keeps
// live), beside titles_MB, the collection written; and the read's peak over the return's size (return_MB):
// read_peak_vs_file and first_read_peak_vs_file. A second benchmark reads the same return with CR
// alone ending its lines beside CR LF (cr_only_ratio, goal <= 1.2); a third reads a return of about 200 MB
// and gives the read's peak beside the file's size and per title (BM_RetornoGrande).
// BM_RemessaAcentuada writes a remittance whose names, streets and cities are all accented Portuguese
// beside the same remittance in plain ASCII (accented_ratio), with a field's fold of such texts a call
// (field_ns) beside the fold written by hand before the runtime's text unit (DobraAnterior.h, before_ns;
// field_vs_before), and the first fold of accented text in a fresh process (first_fold_ms).
// BM_RemessaTipografica does the same for names, streets and cities written with typographic apostrophes,
// quotes, dashes and blanks beside accents (typographic_ratio, field_ns, before_ns, field_vs_before), and
// gives a field's fold of names in Greek and Cyrillic (other_scripts_ns, other_before_ns, other_vs_before).
#include "Repeat.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function" // the old fold's other functions
#include "tests/boleto/DobraAnterior.h"
#pragma GCC diagnostic pop

#include "boleto/cbBancos.h"
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessa.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Unicode.h"
#include "platform/rtl/Units.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <malloc.h>
#include <new>
#include <span>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Growth of the live heap's peak while f runs, in bytes, and what stays live after it.
template <class F> std::pair<long long, long long> PeakGrowth(F&& f) {
    const long long inicio = vivos;
    pico = inicio;
    f();
    return {pico - inicio, vivos - inicio};
}

constexpr double kMb = 1024.0 * 1024.0;

// A new scratch folder of this process under the temporary folder.
std::string NovaPasta() {
    std::string modelo = (std::filesystem::temp_directory_path() / "bench_cnab_XXXXXX").string();
    if (!::mkdtemp(modelo.data())) std::abort();
    return modelo;
}

// The file's bytes, read as a reader of a whole file reads them: its size from fstat, one buffer.
std::string LerBytes(const std::string& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    struct stat st {};
    if (::fstat(fd, &st) != 0) std::abort();
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    for (std::size_t feito = 0; feito < bytes.size();) {
        const ssize_t n = ::read(fd, bytes.data() + feito, bytes.size() - feito);
        if (n <= 0) std::abort();
        feito += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

// The read's baseline: the file's bytes split into lines at CR LF (or LF).
std::vector<std::string> LerLinhas(const std::string& p) {
    const std::string bytes = LerBytes(p);
    std::vector<std::string> linhas;
    linhas.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    for (std::size_t ini = 0; ini < bytes.size();) {
        const void* nl = std::memchr(bytes.data() + ini, '\n', bytes.size() - ini);
        const std::size_t fim =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
        const std::size_t corte = fim > ini && bytes[fim - 1] == '\r' ? fim - 1 : fim;
        linhas.emplace_back(bytes, ini, corte - ini);
        ini = fim + 1;
    }
    return linhas;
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

rtl::TUnitTable& Unidades() {
    static rtl::TUnitTable tabela(boleto::UnidadesBancos());
    tabela.Initialize();
    return tabela;
}

long StatusKb(const char* chave) {
    std::ifstream in("/proc/self/status");
    for (std::string l; std::getline(in, l);)
        if (l.rfind(chave, 0) == 0) return std::stol(l.substr(std::strlen(chave)));
    return 0;
}

// Accented Portuguese names, streets and cities, as a remittance of people's titles holds them.
const char* const kNomesAcentuados[] = {"José da Conceição Pecuária", "Maria Antônia Gonçalves",
                                        "João Sebastião Araújo", "Inês Brandão Lúcio",
                                        "Frigorífico São Luís Ltda", "Cecília Guimarães Simões"};
const char* const kRuasAcentuadas[] = {"Rua Conceição", "Avenida São João", "Praça da Sé",
                                       "Travessa Tomé de Sousa"};
const char* const kCidadesAcentuadas[] = {"São Paulo", "Ribeirão Preto", "Maceió", "Goiânia", "Florianópolis"};
// Names, streets and cities written with typographic apostrophes, quotes, dashes and blanks (U+2000..U+206F)
// beside accented letters, as a text editor or a web form writes them.
const char* const kNomesTipograficos[] = {"Maria D\u2019Ávila", "Pedro O\u2019Neill Gonçalves",
                                          "Ana Souza\u2013Lima", "José \u201CZé\u201D Pereira",
                                          "Luís D\u2019Almeida\u00A0Filho",
                                          "Frigorífico São João \u2014 Matriz"};
const char* const kRuasTipograficas[] = {"Rua 7 \u2013 Centro", "Travessa D\u2019Ajuda, 12",
                                         "Avenida São João\u2010Batista",
                                         "Praça \u2018do Comércio\u2019\u2009s/n"};
const char* const kCidadesTipograficas[] = {"Santa Bárbara d\u2019Oeste", "Olho d\u2019Água das Flores",
                                            "Herval d\u2019Oeste", "Dias d\u2019Ávila", "Pau d\u2019Alho"};
// Names and cities in Greek and Cyrillic, which only ICU folds.
const char* const kOutrasEscritas[] = {"Νίκος Παπαδόπουλος", "Αθήνα", "Дмитрий Иванович", "Москва",
                                       "Ελένη Γεωργίου", "Санкт-Петербург"};

// ---- the first read of a process ---------------------------------------------------------------------

constexpr const char* kPrimeiraLeitura = "--zp-first-read";
constexpr const char* kPrimeiraDobra = "--zp-first-fold";

// What a child measured of its one read.
struct TPrimeira {
    double Segundos = 0;
    long long Pico = 0, Vivos = 0; // heap bytes: peak growth, growth kept
    long long RssKb = 0;           // growth of the resident set's peak
    long long Titulos = 0;         // titles (engine) or lines (baseline) read
};

// The child: reads Arquivo once, through the engine (Motor) or as lines, and writes its figures to
// standard output as whole numbers. Set-up (the bank units) is done before, as a program does at start.
// The child for a first fold: folds one accented name as a field, the first text outside ASCII of the
// process, and writes the nanoseconds it took.
int FilhoDobra() {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string campo = rtl::FieldText(kNomesAcentuados[0]);
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    if (campo != "JOSE DA CONCEICAO PECUARIA") std::abort();
    std::printf("%lld\n", static_cast<long long>(ns));
    return 0;
}

int Filho(bool Motor, const std::string& Arquivo) {
    Unidades();
    boleto::TcbCobranca lida;
    lida.NomeArquivo = Arquivo;
    std::vector<std::string> linhas;
    const long rss = StatusKb("VmRSS:");
    double segundos = 0;
    const auto [p, v] = PeakGrowth([&] {
        segundos = zp_bench::Seconds([&] {
            if (Motor) {
                if (!boleto::LerRetorno(lida)) std::abort();
            } else {
                linhas = LerLinhas(Arquivo);
            }
        });
    });
    const long long n = Motor ? lida.Titulos.Count() : static_cast<long long>(linhas.size());
    std::printf("%lld %lld %lld %ld %lld\n", static_cast<long long>(segundos * 1e9), p, v,
                StatusKb("VmHWM:") - rss, n);
    std::fflush(stdout);
    return 0;
}

// Runs a fresh child of this program with these arguments and returns what it wrote.
std::string SaidaDeFilho(char** argv) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&acoes);
    ::close(tubo[1]);
    std::string saida;
    char buf[256];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            std::abort();
        }
        saida.append(buf, static_cast<std::size_t>(n));
    }
    ::close(tubo[0]);
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0)
        if (errno != EINTR) std::abort();
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) std::abort();
    return saida;
}

// Runs a fresh child of this program for one first read and returns what it measured.
TPrimeira PrimeiraLeitura(bool Motor, const std::string& Arquivo) {
    std::string programa = "/proc/self/exe", modo = Motor ? "engine" : "lines", marca = kPrimeiraLeitura,
                arquivo = Arquivo;
    char* argv[] = {programa.data(), marca.data(), modo.data(), arquivo.data(), nullptr};
    const std::string saida = SaidaDeFilho(argv);
    TPrimeira r;
    long long ns = 0;
    if (std::sscanf(saida.c_str(), "%lld %lld %lld %lld %lld", &ns, &r.Pico, &r.Vivos, &r.RssKb, &r.Titulos) != 5)
        std::abort();
    r.Segundos = static_cast<double>(ns) / 1e9;
    return r;
}

// Seconds of the first fold of accented text in a fresh child of this program.
double PrimeiraDobra() {
    std::string programa = "/proc/self/exe", marca = kPrimeiraDobra;
    char* argv[] = {programa.data(), marca.data(), nullptr};
    long long ns = 0;
    if (std::sscanf(SaidaDeFilho(argv).c_str(), "%lld", &ns) != 1) std::abort();
    return static_cast<double>(ns) / 1e9;
}

// ---- data ---------------------------------------------------------------------------------------------

// The debtors' texts of a remittance: plain ASCII, accented Portuguese or typographic signs beside accents.
enum class TTextos { Simples, Acentuados, Tipograficos };

void Titulo(boleto::TcbTitulo& t, int i, TTextos textos = TTextos::Simples) {
    auto& ced = *t.Cedente;
    ced.ContaBancaria->Banco.SetCodigo("341");
    ced.ContaBancaria->CodigoAgencia = "1234";
    ced.ContaBancaria->NumeroConta = "56789";
    ced.ContaBancaria->DigitoConta = "0";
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
    sac.Endereco->Rua = "Rua das Flores";
    sac.Endereco->Numero = std::to_string(i % 1000);
    sac.Endereco->Complemento = "Sala 2";
    sac.Endereco->Bairro = "Centro";
    sac.Endereco->CEP = "13010000";
    sac.Endereco->Cidade = "Campinas";
    sac.Endereco->Estado = "SP";
    if (textos == TTextos::Acentuados) {
        sac.Nome = kNomesAcentuados[i % std::size(kNomesAcentuados)];
        sac.Endereco->Rua = kRuasAcentuadas[i % std::size(kRuasAcentuadas)];
        sac.Endereco->Bairro = "Jardim América";
        sac.Endereco->Cidade = kCidadesAcentuadas[i % std::size(kCidadesAcentuadas)];
    } else if (textos == TTextos::Tipograficos) {
        sac.Nome = kNomesTipograficos[i % std::size(kNomesTipograficos)];
        sac.Endereco->Rua = kRuasTipograficas[i % std::size(kRuasTipograficas)];
        sac.Endereco->Bairro = "Jardim América \u2013 Lote\u00A02";
        sac.Endereco->Cidade = kCidadesTipograficas[i % std::size(kCidadesTipograficas)];
    }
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
    Unidades();
    const int n = static_cast<int>(state.range(0));
    const int repeticoes = zp_bench::Repetitions();
    boleto::TcbCobranca cob;
    const long long titulos = PeakGrowth([&] {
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
    GravarDireto(retorno, Retorno(n), true);
    boleto::TcbCobranca lida;
    lida.NomeArquivo = retorno;
    std::vector<std::string> linhas;

    TPrimeira motor, linhasPrimeira; // the largest figures seen
    const auto maior = [](TPrimeira& m, const TPrimeira& p) {
        m.Pico = std::max(m.Pico, p.Pico);
        m.Vivos = std::max(m.Vivos, p.Vivos);
        m.RssKb = std::max(m.RssKb, p.RssKb);
        m.Titulos = p.Titulos;
    };
    for (auto _ : state) {
        const auto escrita = zp_bench::Interleaved(
            repeticoes, [&] { GravarDireto(base, bytes, true); }, [&] { boleto::GerarRemessa(cob); });
        const auto semFsync = zp_bench::Interleaved(
            repeticoes, [&] { GravarDireto(base, bytes, false); }, [&] { boleto::GerarRemessa(cob); });
        const auto leitura = zp_bench::Interleaved(
            repeticoes, [&] { linhas = LerLinhas(retorno); }, [&] { boleto::LerRetorno(lida); });
        const auto primeira = zp_bench::InterleavedTimed(
            repeticoes,
            [&] {
                const TPrimeira p = PrimeiraLeitura(false, retorno);
                maior(linhasPrimeira, p);
                return p.Segundos;
            },
            [&] {
                const TPrimeira p = PrimeiraLeitura(true, retorno);
                maior(motor, p);
                return p.Segundos;
            });
        zp_bench::Report(state, escrita, "write_");
        state.counters["write_nofsync_ratio"] = semFsync.median;
        zp_bench::Report(state, leitura, "read_");
        zp_bench::Report(state, primeira, "first_read_");
        state.counters["first_read_vs_warm"] = primeira.roadMedian / leitura.roadMedian;
        state.SetIterationTime(leitura.roadMedian);
    }
    if (lida.Titulos.Count() != n || motor.Titulos != n || linhas.size() != static_cast<std::size_t>(n + 2) ||
        linhasPrimeira.Titulos != n + 2)
        state.SkipWithError("a read gave another number of titles or lines");
    linhas.clear();
    linhas.shrink_to_fit();
    lida.Titulos.Clear();
    state.counters["write_MB"] =
        static_cast<double>(PeakGrowth([&] { boleto::GerarRemessa(cob); }).first) / kMb;
    const auto [pico, vivo] = PeakGrowth([&] { boleto::LerRetorno(lida); });
    state.counters["read_MB"] = static_cast<double>(pico) / kMb;
    state.counters["read_titles_MB"] = static_cast<double>(vivo) / kMb;
    state.counters["read_bytes_per_title"] = static_cast<double>(pico) / n;
    state.counters["title_bytes"] = static_cast<double>(vivo) / n;
    state.counters["lines_MB"] =
        static_cast<double>(PeakGrowth([&] { linhas = LerLinhas(retorno); }).first) / kMb;
    const double tamanhoRetorno = static_cast<double>(std::filesystem::file_size(retorno));
    state.counters["return_MB"] = tamanhoRetorno / kMb;
    state.counters["read_peak_vs_file"] = static_cast<double>(pico) / tamanhoRetorno;
    state.counters["first_read_peak_vs_file"] = static_cast<double>(motor.Pico) / tamanhoRetorno;
    state.counters["first_read_MB"] = static_cast<double>(motor.Pico) / kMb;
    state.counters["first_read_rss_MB"] = static_cast<double>(motor.RssKb) / 1024.0;
    state.counters["first_lines_rss_MB"] = static_cast<double>(linhasPrimeira.RssKb) / 1024.0;
    state.counters["titles_MB"] = static_cast<double>(titulos) / kMb;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / kMb;
    std::filesystem::remove_all(pasta);
}

// The same return read with CR alone ending its lines, beside CR LF: splitting the lines costs the same
// whatever the line ends (cr_only_ratio, goal <= 1.2).
void BM_RetornoSoComCR(benchmark::State& state) {
    Unidades();
    const int n = static_cast<int>(state.range(0));
    const std::string pasta = NovaPasta();
    std::string texto = Retorno(n);
    const std::string crlf = pasta + "/crlf.ret", cr = pasta + "/cr.ret";
    GravarDireto(crlf, texto, false);
    texto.erase(std::remove(texto.begin(), texto.end(), '\n'), texto.end());
    GravarDireto(cr, texto, false);
    boleto::TcbCobranca comCRLF, soCR;
    comCRLF.NomeArquivo = crlf;
    soCR.NomeArquivo = cr;
    for (auto _ : state) {
        const auto r = zp_bench::Interleaved(
            zp_bench::Repetitions(), [&] { boleto::LerRetorno(comCRLF); }, [&] { boleto::LerRetorno(soCR); });
        zp_bench::Report(state, r, "cr_only_");
        state.SetIterationTime(r.roadMedian);
    }
    if (comCRLF.Titulos.Count() != n || soCR.Titulos.Count() != n)
        state.SkipWithError("a read gave another number of titles");
    std::filesystem::remove_all(pasta);
}

// A return of about 200 MB (ZP_BENCH_RETURN_MB) read once: the live heap's peak during the read beside
// the file's size (peak_vs_file, goal <= 3) and per title (peak_bytes_per_title), with what the titles
// alone keep (title_bytes) and the rest of the peak beside the file (overhead_vs_file: the text and the
// lines). The same size of line ends alone (and a good return followed by 20 MB of them) is read too:
// refused, or read, at about the file's size (lineends_peak_vs_file, trailing_peak_vs_file).
void BM_RetornoGrande(benchmark::State& state) {
    Unidades();
    const char* mb = std::getenv("ZP_BENCH_RETURN_MB");
    double megas = 0;
    if (mb) std::from_chars(mb, mb + std::strlen(mb), megas);
    const double alvo = (megas > 0 ? megas : 200.0) * 1e6;
    const int n = static_cast<int>(alvo / 402);
    const std::string pasta = NovaPasta();
    const std::string arquivo = pasta + "/grande.ret", fins = pasta + "/fins.ret",
                      cauda = pasta + "/cauda.ret";
    {
        std::string texto = Retorno(n);
        GravarDireto(arquivo, texto, false);
        GravarDireto(cauda, texto + std::string(20000000, '\n'), false);
    }
    GravarDireto(fins, std::string(static_cast<std::size_t>(alvo), '\n'), false);
    const double tamanho = static_cast<double>(std::filesystem::file_size(arquivo));
    boleto::TcbCobranca lida;
    lida.NomeArquivo = arquivo;
    std::pair<long long, long long> leitura{};
    for (auto _ : state) {
        lida.Titulos.Clear();
        const double segundos =
            zp_bench::Seconds([&] { leitura = PeakGrowth([&] { boleto::LerRetorno(lida); }); });
        state.SetIterationTime(segundos);
    }
    if (lida.Titulos.Count() != n) state.SkipWithError("the read gave another number of titles");
    lida.Titulos.Clear();
    const auto [pico, vivo] = leitura;
    state.counters["file_MB"] = tamanho / kMb;
    state.counters["titles"] = n;
    state.counters["peak_MB"] = static_cast<double>(pico) / kMb;
    state.counters["peak_vs_file"] = static_cast<double>(pico) / tamanho;
    state.counters["peak_bytes_per_title"] = static_cast<double>(pico) / n;
    state.counters["title_bytes"] = static_cast<double>(vivo) / n;
    state.counters["overhead_vs_file"] = static_cast<double>(pico - vivo) / tamanho;
    // The read's peak over the file's size, the read refused or not.
    const auto medir = [&](const std::string& caminho) {
        boleto::TcbCobranca c;
        c.NomeArquivo = caminho;
        const long long p = PeakGrowth([&] {
                                try {
                                    boleto::LerRetorno(c);
                                } catch (const rtl::Exception&) {
                                }
                            }).first;
        return static_cast<double>(p) / static_cast<double>(std::filesystem::file_size(caminho));
    };
    state.counters["lineends_peak_vs_file"] = medir(fins);
    state.counters["trailing_peak_vs_file"] = medir(cauda);
    std::filesystem::remove_all(pasta);
}

// The same n titles twice, the debtors' texts in plain ASCII (simples) and as `textos` says (outra), each
// remittance to be written to a file of its own in pasta.
void Remessas(int n, TTextos textos, const std::string& pasta, boleto::TcbCobranca& simples,
              boleto::TcbCobranca& outra) {
    for (int i = 0; i < n; ++i) {
        Titulo(simples.Titulos[simples.Titulos.Add(boleto::TcbTitulo())], i);
        Titulo(outra.Titulos[outra.Titulos.Add(boleto::TcbTitulo())], i, textos);
    }
    simples.DataArquivo = outra.DataArquivo = rtl::EncodeDate(2026, 6, 20);
    simples.NomeArquivo = pasta + "/simples.txt";
    outra.NomeArquivo = pasta + "/outra.txt";
}

// The texts of these lists, one after the other.
std::vector<std::string> Textos(std::initializer_list<std::span<const char* const>> listas) {
    std::vector<std::string> textos;
    for (const auto& lista : listas)
        textos.insert(textos.end(), lista.begin(), lista.end());
    return textos;
}

// A field's fold of each text (40 characters, left-aligned) `voltas` times over, by the fold written by
// hand before the runtime's text unit (the baseline) and by the runtime, interleaved: seconds a call.
zp_bench::RatioStats CamposDobrados(int repeticoes, const std::vector<std::string>& textos, int voltas) {
    std::size_t soma = 0;
    const auto dobrar = [&](auto&& campo) {
        const double s = zp_bench::Seconds([&] {
            for (int v = 0; v < voltas; ++v)
                for (const std::string& t : textos)
                    soma += campo(t).size();
        });
        return s / (static_cast<double>(voltas) * static_cast<double>(textos.size()));
    };
    const auto r = zp_bench::InterleavedTimed(
        repeticoes,
        [&] { return dobrar([](const std::string& t) { return dobra_anterior::FormatarCampo(t, 40, true, ' '); }); },
        [&] { return dobrar([](const std::string& t) { return boleto::FormatarCampo(t, 40, true, ' '); }); });
    benchmark::DoNotOptimize(soma);
    return r;
}

// A remittance of n titles whose debtors' names, streets and cities are all accented Portuguese, beside the
// same remittance in plain ASCII (accented_ratio: the accented over the plain); a field's fold of the
// accented texts a call, by the runtime (field_ns) and by the fold written by hand before it (before_ns),
// and their ratio (field_vs_before); the first fold of accented text in a fresh process (first_fold_ms,
// the median of the repetitions).
void BM_RemessaAcentuada(benchmark::State& state) {
    Unidades();
    const int n = static_cast<int>(state.range(0));
    const int repeticoes = zp_bench::Repetitions();
    const std::string pasta = NovaPasta();
    boleto::TcbCobranca simples, acentuada;
    Remessas(n, TTextos::Acentuados, pasta, simples, acentuada);
    const std::vector<std::string> textos = Textos({kNomesAcentuados, kRuasAcentuadas, kCidadesAcentuadas});
    for (auto _ : state) {
        const auto escrita = zp_bench::Interleaved(
            repeticoes, [&] { boleto::GerarRemessa(simples); }, [&] { boleto::GerarRemessa(acentuada); });
        const auto campo = CamposDobrados(repeticoes, textos, 20000);
        std::vector<double> primeiras;
        for (int r = 0; r < repeticoes; ++r)
            primeiras.push_back(PrimeiraDobra());
        zp_bench::Report(state, escrita, "accented_");
        state.counters["field_ns"] = campo.roadMedian * 1e9;
        state.counters["before_ns"] = campo.baselineMedian * 1e9;
        state.counters["field_vs_before"] = campo.median;
        state.counters["first_fold_ms"] = zp_bench::Median(primeiras) * 1000.0;
        state.SetIterationTime(escrita.roadMedian);
    }
    if (LerBytes(simples.NomeArquivo).size() != LerBytes(acentuada.NomeArquivo).size())
        state.SkipWithError("the accented remittance has another size");
    std::filesystem::remove_all(pasta);
}

// A remittance of n titles whose debtors' names, streets, districts and cities carry typographic
// apostrophes, quotes, dashes and blanks beside accents, beside the same remittance in plain ASCII
// (typographic_ratio: the typographic over the plain); a field's fold of such texts a call, by the runtime
// (field_ns) and by the fold written by hand before it (before_ns), and their ratio (field_vs_before); the
// same for names and cities in Greek and Cyrillic (other_scripts_ns, other_before_ns, other_vs_before).
void BM_RemessaTipografica(benchmark::State& state) {
    Unidades();
    const int n = static_cast<int>(state.range(0));
    const int repeticoes = zp_bench::Repetitions();
    const std::string pasta = NovaPasta();
    boleto::TcbCobranca simples, tipografica;
    Remessas(n, TTextos::Tipograficos, pasta, simples, tipografica);
    const std::vector<std::string> textos =
        Textos({kNomesTipograficos, kRuasTipograficas, kCidadesTipograficas});
    const std::vector<std::string> outras = Textos({kOutrasEscritas});
    for (auto _ : state) {
        const auto escrita = zp_bench::Interleaved(
            repeticoes, [&] { boleto::GerarRemessa(simples); }, [&] { boleto::GerarRemessa(tipografica); });
        const auto campo = CamposDobrados(repeticoes, textos, 20000);
        const auto outrasEscritas = CamposDobrados(repeticoes, outras, 2000);
        zp_bench::Report(state, escrita, "typographic_");
        state.counters["field_ns"] = campo.roadMedian * 1e9;
        state.counters["before_ns"] = campo.baselineMedian * 1e9;
        state.counters["field_vs_before"] = campo.median;
        state.counters["other_scripts_ns"] = outrasEscritas.roadMedian * 1e9;
        state.counters["other_before_ns"] = outrasEscritas.baselineMedian * 1e9;
        state.counters["other_vs_before"] = outrasEscritas.median;
        state.SetIterationTime(escrita.roadMedian);
    }
    if (LerBytes(simples.NomeArquivo).size() != LerBytes(tipografica.NomeArquivo).size())
        state.SkipWithError("the typographic remittance has another size");
    std::filesystem::remove_all(pasta);
}

} // namespace

BENCHMARK(BM_RemessaAcentuada)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemessaTipografica)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetornoGrande)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetornoSoComCR)->Arg(80000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remessa)->Arg(100000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kPrimeiraDobra) == 0) return FilhoDobra();
    if (argc == 4 && std::strcmp(argv[1], kPrimeiraLeitura) == 0)
        return Filho(std::strcmp(argv[2], "engine") == 0, argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
