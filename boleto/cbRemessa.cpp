#include "boleto/cbRemessa.h"

#include "platform/rtl/SettingsFile.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <typeinfo>

namespace boleto {

namespace {

// Byte offset of character index i of s (s.size() when beyond).
std::size_t Byte(const std::string& s, std::size_t i) {
    std::size_t chars = 0, b = 0;
    // Runs of ASCII, a character a byte, eight bytes at a time.
    while (chars + 8 <= i && b + 8 <= s.size()) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + b, 8);
        if (w & 0x8080808080808080ULL) break;
        chars += 8;
        b += 8;
    }
    for (; b < s.size(); ++b) {
        if ((static_cast<unsigned char>(s[b]) & 0xC0) != 0x80) {
            if (chars == i) return b;
            ++chars;
        }
    }
    return s.size();
}

bool SoZerosOuBrancos(const std::string& s) {
    for (char c : s)
        if (c != '0' && c != ' ') return false;
    return true;
}

// Digits only, as an integer (false for anything else).
bool Digitos(const std::string& s, std::size_t ini, std::size_t n, int& v) {
    if (ini + n > s.size()) return false;
    v = 0;
    for (std::size_t i = ini; i < ini + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

rtl::TDateTime LerData(const std::string& texto, int digitosAno) {
    if (SoZerosOuBrancos(texto)) return 0;
    int dia = 0, mes = 0, ano = 0;
    rtl::TDateTime d = 0;
    if (texto.size() == static_cast<std::size_t>(4 + digitosAno) && Digitos(texto, 0, 2, dia) &&
        Digitos(texto, 2, 2, mes) && Digitos(texto, 4, static_cast<std::size_t>(digitosAno), ano)) {
        if (digitosAno == 2) ano = ano > 69 ? 1900 + ano : 2000 + ano;
        if (rtl::TryEncodeDate(ano, mes, dia, d)) return d;
    }
    throw rtl::EConvertError("data inválida \"" + texto + "\"");
}

// The titles of an earlier read, while a read runs (NovoTitulo takes them from the back); those left
// over are freed with it.
struct TReserva {
    std::vector<std::unique_ptr<TcbTitulo>> Titulos;
};
thread_local TReserva* reservaAtiva = nullptr;

// Makes r the reserve NovoTitulo takes from for as long as it lives.
class TReservaAtiva {
public:
    explicit TReservaAtiva(TReserva& r) : anterior_(reservaAtiva) { reservaAtiva = &r; }
    ~TReservaAtiva() { reservaAtiva = anterior_; }
    TReservaAtiva(const TReservaAtiva&) = delete;
    TReservaAtiva& operator=(const TReservaAtiva&) = delete;

private:
    TReserva* anterior_;
};

// What a numeric field of a return holds: decimal digits between blanks (Ok, their value in v, Fora when
// it passes limite), blanks only (Vazio), or anything else (Invalido).
enum class TDigitos { Ok, Vazio, Invalido, Fora };

TDigitos DigitosEntreBrancos(std::string_view texto, uint64_t limite, uint64_t& v) {
    std::size_t ini = 0, fim = texto.size();
    while (ini < fim && texto[ini] == ' ')
        ++ini;
    while (fim > ini && texto[fim - 1] == ' ')
        --fim;
    v = 0;
    bool fora = false;
    for (std::size_t i = ini; i < fim; ++i) {
        const char ch = texto[i];
        if (ch < '0' || ch > '9') return TDigitos::Invalido;
        if (!fora) v = v * 10 + static_cast<uint64_t>(ch - '0');
        fora = fora || v > limite;
    }
    if (ini == fim) return TDigitos::Vazio;
    return fora ? TDigitos::Fora : TDigitos::Ok;
}

std::string Local(int linha, int posicao) {
    return rtl::Format("Linha %d, posição %d: ", {linha, posicao});
}

} // namespace

namespace cnab {

std::string Trecho(const std::string& Linha, int Posicao, int Tamanho) {
    if (Posicao < 1 || Tamanho <= 0) return {};
    const std::size_t ini = Byte(Linha, static_cast<std::size_t>(Posicao - 1));
    const std::size_t fim = Byte(Linha, static_cast<std::size_t>(Posicao - 1 + Tamanho));
    return Linha.substr(ini, fim - ini);
}

int LerNumero(const std::string& Texto, const std::string& Nome) {
    uint64_t v = 0;
    if (DigitosEntreBrancos(Texto, static_cast<uint64_t>(std::numeric_limits<int>::max()), v) != TDigitos::Ok)
        throw rtl::EConvertError(Nome + " inválido \"" + Texto + "\"");
    return static_cast<int>(v);
}

int LerNumero(const std::string& Linha, int Posicao, int Tamanho, const std::string& Nome) {
    return LerNumero(Trecho(Linha, Posicao, Tamanho), Nome);
}

rtl::Currency LerValor(const std::string& Texto) {
    constexpr uint64_t limite = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 100);
    uint64_t v = 0;
    switch (DigitosEntreBrancos(Texto, limite, v)) {
    case TDigitos::Invalido:
        throw rtl::EConvertError("valor inválido \"" + Texto + "\"");
    case TDigitos::Fora:
        throw rtl::EConvertError("valor fora da faixa \"" + Texto + "\"");
    case TDigitos::Vazio:
    case TDigitos::Ok:
        break;
    }
    return rtl::Currency::FromRaw(static_cast<int64_t>(v) * 100);
}

rtl::Currency LerValor(const std::string& Linha, int Posicao, int Tamanho) {
    return LerValor(Trecho(Linha, Posicao, Tamanho));
}

rtl::TDateTime LerDataDDMMAA(const std::string& Linha, int Posicao) {
    return LerData(Trecho(Linha, Posicao, 6), 2);
}

rtl::TDateTime LerDataDDMMAAAA(const std::string& Linha, int Posicao) {
    return LerData(Trecho(Linha, Posicao, 8), 4);
}

void NaPosicao(int NumeroLinha, int Posicao, const std::function<void()>& Ler) {
    try {
        Ler();
    } catch (const rtl::EConvertError& e) {
        throw rtl::EConvertError(Local(NumeroLinha, Posicao) + e.Message);
    } catch (const rtl::Exception& e) {
        throw rtl::Exception(Local(NumeroLinha, Posicao) + e.Message);
    }
}

int LerNumeroNa(const std::string& Linha, int NumeroLinha, int Posicao, int Tamanho,
                const std::string& Nome) {
    int lido = 0;
    NaPosicao(NumeroLinha, Posicao, [&] { lido = LerNumero(Linha, Posicao, Tamanho, Nome); });
    return lido;
}

void LerRegistro(const TLeitura& Leitura, const std::string& Linha, TcbTitulo& ATitulo, int NumeroLinha) {
    // One byte a character: the fields are cut directly.
    const bool ascii = rtl::IsAscii(Linha);
    const TCampoLido* atual = nullptr;
    std::string texto; // one buffer for every field of the line
    try {
        for (const TCampoLido& c : Leitura) {
            atual = &c;
            if (ascii) {
                const auto ini = static_cast<std::size_t>(c.Posicao - 1);
                if (ini < Linha.size())
                    texto.assign(Linha, ini, static_cast<std::size_t>(c.Tamanho));
                else
                    texto.clear();
                c.Gravar(ATitulo, texto);
            } else {
                c.Gravar(ATitulo, Trecho(Linha, c.Posicao, c.Tamanho));
            }
        }
    } catch (const rtl::EConvertError& e) {
        throw rtl::EConvertError(Local(NumeroLinha, atual->Posicao) + e.Message);
    } catch (const rtl::Exception& e) {
        throw rtl::Exception(Local(NumeroLinha, atual->Posicao) + e.Message);
    }
}

TCampoLido ValorLido(int Posicao, int Tamanho, rtl::Currency TcbTitulo::*Membro) {
    return TCampoLido{Posicao, Tamanho,
                      [Membro](TcbTitulo& t, const std::string& s) { t.*Membro = LerValor(s); }};
}

TCampoLido NumeroLido(int Posicao, int Tamanho, const std::string& Nome,
                      std::function<void(TcbTitulo&, int)> Gravar) {
    return TCampoLido{Posicao, Tamanho,
                      [Nome, Gravar = std::move(Gravar)](TcbTitulo& t, const std::string& s) {
                          Gravar(t, LerNumero(s, Nome));
                      }};
}

int TamanhoRegistro(const std::string& Linha) {
    return static_cast<int>(rtl::IsAscii(Linha) ? Linha.size() : rtl::Utf8Length(Linha));
}

namespace {

constexpr char kFimDeArquivo = '\x1A';

// The refusal of line Linha (1-based), Total characters long, Marcas of them end-of-file marks.
[[noreturn]] void TamanhoErrado(int Tamanho, int Linha, int Total, int Marcas) {
    std::string m =
        rtl::Format("Tamanho de registro diferente de %d caracteres na linha %d. Tamanho = %d caracteres",
                    {Tamanho, Linha, Total});
    if (Marcas > 0) m += rtl::Format(", dos quais %d de marca de fim de arquivo (0x1A)", {Marcas});
    throw rtl::Exception(m);
}

} // namespace

int ConferirTamanhos(const rtl::TStringList& Retorno, int Tamanho) {
    auto semVazias = [&](int n) {
        while (n > 0 && Retorno[n - 1].empty())
            --n;
        return n;
    };
    // Marks at the end of line n - 1.
    auto marcas = [&](int n) {
        const std::string& l = Retorno[n - 1];
        const std::size_t resto = l.find_last_not_of(kFimDeArquivo);
        return static_cast<int>(resto == std::string::npos ? l.size() : l.size() - resto - 1);
    };
    int n = semVazias(Retorno.Count());
    // Marks on a line of their own are no record; right after the last record they are cut from its
    // length.
    int marca = 0;
    if (n > 0) {
        marca = marcas(n);
        if (marca == static_cast<int>(Retorno[n - 1].size())) {
            n = semVazias(n - 1);
            marca = 0;
        }
    }
    for (int i = 0; i < n; ++i) {
        const std::string& l = Retorno[i];
        const int cortadas = i == n - 1 ? marca : 0;
        // In characters: a line of 399 with one accented letter has 400 bytes and is still short.
        const int total = TamanhoRegistro(l);
        if (total - cortadas != Tamanho) TamanhoErrado(Tamanho, i + 1, total, cortadas);
    }
    return n;
}

rtl::TStringList LinhasDeRegistros(const std::string& Texto, int Tamanho) {
    const char* const base = Texto.data();
    const auto quebra = [](char c) { return c == '\r' || c == '\n'; };
    // The end of the records: the text without the empty lines closing it, nor a line of marks alone
    // (with the empty lines before it), as ConferirTamanhos takes them off.
    std::size_t fim = Texto.size();
    while (fim > 0 && quebra(base[fim - 1]))
        --fim;
    std::size_t ini = fim;
    while (ini > 0 && !quebra(base[ini - 1]))
        --ini;
    if (ini < fim &&
        std::string_view(base + ini, fim - ini).find_first_not_of(kFimDeArquivo) == std::string_view::npos) {
        fim = ini;
        while (fim > 0 && quebra(base[fim - 1]))
            --fim;
    }
    // Each line checked before it is kept: a line of another length ends the read there, before any
    // line after it takes memory.
    rtl::TStringList linhas;
    // The next LF and CR, each searched again only once the line start has passed it (a text with CR
    // alone is not searched to its end for an LF at every line).
    const char *lf = nullptr, *cr = nullptr;
    const auto proximo = [&](const char*& at, char c, const char* de) {
        if (at && at >= de) return;
        at = static_cast<const char*>(std::memchr(de, c, static_cast<std::size_t>(base + fim - de)));
        if (!at) at = base + fim;
    };
    const char* inicio = base;
    for (int numero = 1; inicio < base + fim; ++numero) {
        proximo(lf, '\n', inicio);
        proximo(cr, '\r', inicio);
        const char* termino = std::min(lf, cr);
        const std::string_view linha(inicio, static_cast<std::size_t>(termino - inicio));
        const int total = static_cast<int>(rtl::IsAscii(linha) ? linha.size() : rtl::Utf8Length(linha));
        int marcas = 0;
        if (termino == base + fim) {
            const std::size_t resto = linha.find_last_not_of(kFimDeArquivo);
            marcas =
                static_cast<int>(resto == std::string_view::npos ? linha.size() : linha.size() - resto - 1);
        }
        if (total - marcas != Tamanho) TamanhoErrado(Tamanho, numero, total, marcas);
        linhas.Add(std::string(linha));
        inicio = termino == cr && cr + 1 == lf ? lf + 1 : termino + 1; // CR LF is one line end
    }
    return linhas;
}

void ConferirContagem(const rtl::TStringList& Retorno, int Indice, int Posicao, int Tamanho, int Esperado,
                      const char* Nome, const char* Mensagem) {
    const int lido = LerNumeroNa(Retorno[Indice], Indice + 1, Posicao, Tamanho, Nome);
    if (lido != Esperado) throw rtl::Exception(rtl::Format(Mensagem, {Indice + 1, lido, Esperado}));
}

int ConferirTrailer400(const rtl::TStringList& Retorno) {
    const int n = ConferirTamanhos(Retorno, 400);
    if (n < 2 || Trecho(Retorno[n - 1], 1, 1) != "9")
        throw rtl::Exception("Retorno incompleto: falta o registro trailer (tipo 9) na última linha");
    for (int i = 0; i < n - 1; ++i) {
        if (i > 0) Detalhe400(Retorno, i);
        ConferirSequencial(Retorno, i, 395, 6, i + 1, "sequencial do registro");
    }
    ConferirContagem(Retorno, n - 1, 395, 6, n, "sequencial do registro",
                     "O trailer da linha %d traz o sequencial %d, mas o arquivo tem %d registros");
    return n;
}

bool Detalhe400(const rtl::TStringList& Retorno, int Indice) {
    const std::string& l = Retorno[Indice];
    const char tipo = l.empty() ? '\0' : l[0];
    if (tipo == '1') return true;
    if (tipo >= '2' && tipo <= '8') return false;
    if (tipo == '0')
        throw rtl::Exception(
            rtl::Format("Registro header (tipo 0) na linha %d, depois do início do arquivo", {Indice + 1}));
    if (tipo == '9')
        throw rtl::Exception(
            rtl::Format("Registro trailer (tipo 9) na linha %d, antes do fim do arquivo", {Indice + 1}));
    throw rtl::Exception(rtl::Format("Tipo de registro \"%s\" na linha %d não é definido no leiaute CNAB400",
                                     {Trecho(l, 1, 1), Indice + 1}));
}

void ConferirSequencial(const rtl::TStringList& Retorno, int Indice, int Posicao, int Tamanho, int Esperado,
                        const std::string& Nome) {
    const std::string& l = Retorno[Indice];
    // Read as LerNumero reads it, with the line and position named only when it is no number.
    uint64_t lido = 0;
    const auto ini = static_cast<std::size_t>(Posicao - 1);
    const std::string_view campo = rtl::IsAscii(l) && ini + static_cast<std::size_t>(Tamanho) <= l.size()
                                       ? std::string_view(l).substr(ini, static_cast<std::size_t>(Tamanho))
                                       : std::string_view{};
    if (campo.empty() || DigitosEntreBrancos(campo, static_cast<uint64_t>(std::numeric_limits<int>::max()),
                                             lido) != TDigitos::Ok)
        lido = static_cast<uint64_t>(LerNumeroNa(l, Indice + 1, Posicao, Tamanho, Nome));
    if (lido != static_cast<uint64_t>(Esperado))
        throw rtl::Exception(rtl::Format("Registro fora do lugar na linha %d: o %s é %d, e o registro "
                                         "desta linha é o %d (registro repetido, trocado ou fora de ordem)",
                                         {Indice + 1, Nome, static_cast<int64_t>(lido), Esperado}));
}

namespace {

int64_t MaiorValor(int Digitos) {
    int64_t m = 1;
    for (int i = 0; i < Digitos && i < 18; ++i)
        m *= 10;
    return m - 1;
}

} // namespace

int64_t LimiteTitulos(const std::vector<TContador>& Contadores) {
    int64_t limite = std::numeric_limits<int64_t>::max();
    for (const TContador& c : Contadores)
        limite = std::min(limite, (MaiorValor(c.Digitos) - c.Fixos) / c.PorTitulo);
    return limite;
}

void ConferirContadores(const std::vector<TContador>& Contadores, int64_t Titulos) {
    for (const TContador& c : Contadores) {
        const int64_t valor = c.PorTitulo * Titulos + c.Fixos;
        if (valor > MaiorValor(c.Digitos))
            throw rtl::Exception(rtl::Format(
                "Remessa com %d títulos não cabe no leiaute: o %s chegaria a %d, e o campo de %d dígitos "
                "vai até %d; o arquivo comporta no máximo %d títulos",
                {Titulos, c.Nome, valor, c.Digitos, MaiorValor(c.Digitos), LimiteTitulos(Contadores)}));
    }
}

std::unique_ptr<TcbTitulo> NovoTitulo() {
    if (reservaAtiva) {
        auto& livres = reservaAtiva->Titulos;
        while (!livres.empty()) {
            std::unique_ptr<TcbTitulo> t = std::move(livres.back());
            livres.pop_back();
            // Only a title of this very class is built again in its storage (another class's is freed).
            if (!t) continue;
            const TcbTitulo& livre = *t;
            if (typeid(livre) != typeid(TcbTitulo)) continue;
            TcbTitulo* p = t.release();
            p->~TcbTitulo();
            try {
                ::new (static_cast<void*>(p)) TcbTitulo();
            } catch (...) {
                ::operator delete(static_cast<void*>(p));
                throw;
            }
            return std::unique_ptr<TcbTitulo>(p);
        }
    }
    return std::make_unique<TcbTitulo>();
}

} // namespace cnab

bool GerarRemessa(TcbCobranca& ACobranca) {
    if (ACobranca.Titulos.Count() == 0)
        throw rtl::Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    rtl::TStringList remessa;
    if (ACobranca.TipoMovimento != tmRemessa && ACobranca.TipoMovimento != tmRemessaTeste)
        ACobranca.TipoMovimento = tmRemessa;
    const std::string codigo =
        FormatarCampo(ACobranca.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
    const bool ok = despacho::GerarRemessa(codigo, ACobranca, remessa);
    // Temporary file beside the target, renamed over it once complete and on disk.
    if (ok) remessa.SaveToFile(ACobranca.NomeArquivo, rtl::TTextEncoding::Windows1252);
    return ok;
}

namespace {

// The largest return file read: far beyond any a bank sends (about 2.5 million titles of CNAB400).
constexpr std::size_t kLimiteRetorno = std::size_t{1} << 30;

} // namespace

namespace {

// The lines of Texto, counted as TStringList::SetText splits them, up to Ate.
int ContarLinhas(const std::string& Texto, int Ate) {
    int n = 0;
    std::size_t p = 0;
    while (p < Texto.size() && n < Ate) {
        ++n;
        const std::size_t q = Texto.find_first_of("\r\n", p);
        if (q == std::string::npos) break;
        p = q + (Texto[q] == '\r' && q + 1 < Texto.size() && Texto[q + 1] == '\n' ? 2 : 1);
    }
    return n;
}

// A read that the memory could not hold: told as the module's error, naming the file.
[[noreturn]] void SemMemoria(const TcbCobranca& ACobranca) {
    throw rtl::Exception(rtl::Format("Não há memória para ler o retorno %s", {ACobranca.NomeArquivo}));
}

} // namespace

bool LerRetorno(TcbCobranca& ACobranca) {
    std::error_code ec;
    if (!std::filesystem::exists(ACobranca.NomeArquivo, ec)) {
        ACobranca.Titulos.Clear();
        throw rtl::Exception(rtl::Format("O arquivo %s não foi localizado", {ACobranca.NomeArquivo}));
    }
    // The lines are loaded before the titles of an earlier read are freed: they would otherwise be cut out
    // of the freed titles' space, and the new titles would find it in fragments. Only a regular file is
    // read, opened once (a FIFO would wait for a writer, a device never end), and none far larger than any
    // return a bank sends.
    rtl::TStringList retorno;
    std::string codigoLido;
    try {
        // The text lives in this block only: given back before the titles take their memory.
        std::string texto =
            rtl::DecodeTextBytes(rtl::ReadRegularFileBytes(ACobranca.NomeArquivo, kLimiteRetorno));
        if (ContarLinhas(texto, 3) < 3) {
            ACobranca.Titulos.Clear();
            return false;
        }
        // The first line decides the layout before any other line is split: a file that cannot be a
        // return is refused whatever it holds after it, and every line of one that can is checked for the
        // record length as it is split (one line that is none stops the read there).
        const std::string primeira = texto.substr(0, texto.find_first_of("\r\n"));
        std::string codigo;
        const int tamanho = cnab::TamanhoRegistro(primeira);
        switch (tamanho) {
        case 240:
            ACobranca.LayoutArquivo = laCNAB240;
            if (cnab::Trecho(primeira, 143, 1) != "2")
                throw rtl::Exception(ACobranca.NomeArquivo +
                                     " não é um arquivo de retorno de cobrança com layout CNAB240");
            codigo = cnab::Trecho(primeira, 1, 3);
            break;
        case 400:
            ACobranca.LayoutArquivo = laCNAB400;
            if (cnab::Trecho(primeira, 1, 19) != "02RETORNO01COBRANCA")
                throw rtl::Exception(ACobranca.NomeArquivo +
                                     " não é um arquivo de retorno de cobrança com layout CNAB400");
            codigo = cnab::Trecho(primeira, 77, 3);
            break;
        default:
            ACobranca.LayoutArquivo = laOutro;
            // Mostly a file whose trailing blanks an editor or a transfer took away.
            throw rtl::Exception(
                rtl::Format("%s não é um arquivo de retorno de cobrança com layout CNAB240 ou "
                            "CNAB400: a linha 1 tem %d caracteres, e as linhas de um retorno "
                            "têm 240 ou 400 caracteres",
                            {ACobranca.NomeArquivo, tamanho}));
        }
        retorno = cnab::LinhasDeRegistros(texto, tamanho);
        codigoLido = std::move(codigo);
    } catch (const std::bad_alloc&) {
        ACobranca.Titulos.Clear();
        SemMemoria(ACobranca);
    } catch (...) {
        ACobranca.Titulos.Clear();
        throw;
    }
    ACobranca.TipoMovimento = tmRetorno;
    // The earlier titles leave the collection (as cleared) and stay at hand for the new ones to be built
    // in. A failing bank reader leaves the titles read before the failing record.
    TReserva reserva{ACobranca.Titulos.Retirar()};
    const TReservaAtiva ativa(reserva);
    try {
        return despacho::LerRetorno(codigoLido, ACobranca, retorno);
    } catch (const std::bad_alloc&) {
        ACobranca.Titulos.Clear();
        retorno.Clear();
        SemMemoria(ACobranca);
    }
}

} // namespace boleto
