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

const std::string& Texto(const cnab::TValorCampo& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    throw rtl::Exception("Campo de texto com valor de outro tipo");
}

// Refuses a field: Descricao, the field's position and " em remessa", and for a field of a title
// " - Nosso número: <n> / Seu número: <n>" naming it.
[[noreturn]] void RecusarCampo(const cnab::TCampo& c, const cnab::TContexto& ctx,
                               const std::string& Descricao) {
    std::string m = Descricao + " (posição " + std::to_string(c.Posicao) + ") em remessa";
    if (!c.DoArquivo)
        m += " - Nosso número: " + ctx.Titulo.NossoNumero + " / Seu número: " + ctx.Titulo.SeuNumero;
    throw rtl::Exception(m);
}

std::string NomeCampo(const cnab::TCampo& c) {
    return c.Nome.empty() ? std::string("Campo") : c.Nome;
}

// Refuses the field's value: "<field> "<value>" <what is wrong>".
[[noreturn]] void Recusar(const cnab::TCampo& c, const cnab::TContexto& ctx, const std::string& valor,
                          const std::string& problema) {
    RecusarCampo(c, ctx, NomeCampo(c) + " \"" + valor + "\" " + problema);
}

[[noreturn]] void NaoCabe(const cnab::TCampo& c, const cnab::TContexto& ctx, const std::string& valor) {
    Recusar(c, ctx, valor,
            "não cabe no campo de " + std::to_string(c.Tamanho) +
                (c.Tamanho == 1 ? " posição" : " posições"));
}

// What FormatarCampo makes of each ASCII character inside a text (upper-cased, or a blank when outside the
// field's character set), taken from FormatarCampo itself so that the two never part.
struct TMapaAscii {
    char Caractere[128];
    TMapaAscii() {
        for (int c = 0; c < 128; ++c) {
            const std::string s = FormatarCampo(std::string("A") + static_cast<char>(c) + "A", 3, true, ' ');
            Caractere[c] = s.size() == 3 ? s[1] : ' ';
        }
    }
};
const TMapaAscii& MapaAscii() {
    static const TMapaAscii m;
    return m;
}

// Appends FormatarCampo(texto, tamanho, esquerda, preenchimento) to r. Pure ASCII, the usual case, is done
// in place; any other text goes through FormatarCampo.
void AnexarCampo(std::string& r, const std::string& texto, int tamanho, bool esquerda, char preenchimento) {
    if (!rtl::IsAscii(texto)) {
        r += FormatarCampo(texto, tamanho, esquerda, preenchimento);
        return;
    }
    const auto& mapa = MapaAscii().Caractere;
    const char fill =
        (preenchimento >= '0' && preenchimento <= '9') || (preenchimento >= 'A' && preenchimento <= 'Z')
            ? preenchimento
        : (preenchimento >= 'a' && preenchimento <= 'z') ? static_cast<char>(preenchimento - 'a' + 'A')
                                                         : ' ';
    // Trimmed as rtl::Trim trims: every character up to the blank.
    std::size_t b = 0, e = texto.size();
    while (b < e && static_cast<unsigned char>(texto[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(texto[e - 1]) <= ' ')
        --e;
    const std::size_t n = e - b;
    const auto largura = static_cast<std::size_t>(tamanho < 0 ? 0 : tamanho);
    // The field's width filled at once, the text's characters written over their places.
    const std::size_t antes = r.size();
    r.resize(antes + largura, fill);
    char* out = r.data() + antes;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(texto.data());
    if (esquerda) {
        const std::size_t k = n < largura ? n : largura;
        for (std::size_t i = 0; i < k; ++i)
            out[i] = mapa[in[b + i]];
    } else {
        const std::size_t k = n < largura ? n : largura;
        out += largura - k;
        in += e - k;
        for (std::size_t i = 0; i < k; ++i)
            out[i] = mapa[in[i]];
    }
}

// The largest number of Digitos digits (beyond 19 digits, any 64-bit number).
uint64_t MaiorCabe(int Digitos) {
    uint64_t m = 1;
    for (int i = 0; i < Digitos; ++i) {
        if (m > UINT64_MAX / 10) return UINT64_MAX;
        m *= 10;
    }
    return m - 1;
}

// The digits of v, at least largura of them ("0"-filled on the left).
void AnexarDigitos(std::string& r, uint64_t v, int largura) {
    char buf[24];
    char* fim = buf + sizeof buf;
    char* p = fim;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    const auto n = static_cast<int>(fim - p);
    if (largura > n) r.append(static_cast<std::size_t>(largura - n), '0');
    r.append(p, static_cast<std::size_t>(n));
}

// The amount in whole cents, rounded half away from zero, by integer arithmetic on the raw value.
void AnexarValor(std::string& r, const cnab::TCampo& c, const cnab::TContexto& ctx, rtl::Currency valor) {
    const bool negativo = valor.Raw < 0;
    const uint64_t mag = negativo ? 0 - static_cast<uint64_t>(valor.Raw) : static_cast<uint64_t>(valor.Raw);
    const uint64_t centavos = mag / 100 + (mag % 100 >= 50 ? 1 : 0);
    if (negativo || centavos > MaiorCabe(c.Tamanho)) {
        // Shown as money, with the decimal comma: "-1234,56".
        std::string v = negativo ? "-" : "";
        AnexarDigitos(v, centavos / 100, 1);
        v += ',';
        AnexarDigitos(v, centavos % 100, 2);
        if (negativo) Recusar(c, ctx, v, "é negativo");
        NaoCabe(c, ctx, v);
    }
    AnexarDigitos(r, centavos, c.Tamanho);
}

enum class TPadraoData { Outro, DDMMAA, DDMMAAAA, HHMMSS };

TPadraoData Padrao(const std::string& f) {
    if (f == "ddmmyy") return TPadraoData::DDMMAA;
    if (f == "ddmmyyyy") return TPadraoData::DDMMAAAA;
    if (f == "hhmmss") return TPadraoData::HHMMSS;
    return TPadraoData::Outro;
}

// FormatDateTime(c.Texto, d), with the three patterns of the files done directly. A value that is no date
// of the calendar (years 1 to 9999) is refused; so is, in a two-digit year, a date outside the years that
// read back as themselves (70 to 99 are read as 19xx, 00 to 69 as 20xx).
void AnexarData(std::string& r, const cnab::TCampo& c, const cnab::TContexto& ctx, rtl::TDateTime d) {
    const bool calendario = std::isfinite(d) && std::fabs(d) <= 1e7;
    const rtl::TDateParts dp = calendario ? rtl::DecodeDate(d) : rtl::TDateParts{};
    if (dp.Year < 1 || dp.Year > 9999) {
        // The serial as a plain number ("-700000"), an exponent only where it would be very long.
        char buf[64];
        const auto fim = std::isfinite(d) && std::fabs(d) < 1e15
                             ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed).ptr
                             : std::to_chars(buf, buf + sizeof buf, d).ptr;
        Recusar(c, ctx, std::string(buf, fim), "não é uma data do calendário");
    }
    const TPadraoData p = Padrao(c.Texto);
    if (p == TPadraoData::Outro) {
        r += rtl::FormatDateTime(c.Texto, d);
        return;
    }
    if (p == TPadraoData::HHMMSS) {
        const rtl::TTimeParts t = rtl::DecodeTime(d);
        AnexarDigitos(r, static_cast<uint64_t>(t.Hour), 2);
        AnexarDigitos(r, static_cast<uint64_t>(t.Min), 2);
        AnexarDigitos(r, static_cast<uint64_t>(t.Sec), 2);
        return;
    }
    if (p == TPadraoData::DDMMAA && (dp.Year < 1970 || dp.Year > 2069)) {
        std::string v;
        AnexarDigitos(v, static_cast<uint64_t>(dp.Day), 2);
        v += '/';
        AnexarDigitos(v, static_cast<uint64_t>(dp.Month), 2);
        v += '/';
        AnexarDigitos(v, static_cast<uint64_t>(dp.Year), 4);
        Recusar(c, ctx, v, "está fora dos anos 1970 a 2069, os que o campo de ano com dois dígitos comporta");
    }
    AnexarDigitos(r, static_cast<uint64_t>(dp.Day), 2);
    AnexarDigitos(r, static_cast<uint64_t>(dp.Month), 2);
    if (p == TPadraoData::DDMMAA)
        AnexarDigitos(r, static_cast<uint64_t>(dp.Year % 100), 2);
    else
        AnexarDigitos(r, static_cast<uint64_t>(dp.Year), 4);
}

// A date whose day is day 0 (1899-12-30), whatever its time: what a date never filled in holds.
bool NaoInformada(rtl::TDateTime d) {
    return d > -1 && d < 1;
}

// A number the writer makes (a count, a sequence, the file number): digits only, never cut.
void AnexarNumero(std::string& r, const cnab::TCampo& c, const cnab::TContexto& ctx, const std::string& v) {
    bool digitos = !v.empty();
    for (char ch : v)
        if (ch < '0' || ch > '9') digitos = false;
    if (!digitos) Recusar(c, ctx, v, "não é um número sem sinal");
    if (static_cast<int>(v.size()) > c.Tamanho) NaoCabe(c, ctx, v);
    r.append(static_cast<std::size_t>(c.Tamanho) - v.size(), '0');
    r += v;
}

// A number of the ERP's data (N, A0): its digits, the punctuation typed inside it left out, "0"-filled
// on the left (N) or on the right (A0). Never cut: a value with any other character is refused, and so is
// one whose digits do not fit (in N, once its leading zeros are dropped).
void AnexarDigitosCampo(std::string& r, const cnab::TCampo& c, const cnab::TContexto& ctx,
                        const std::string& v) {
    const std::size_t antes = r.size();
    for (char ch : v) {
        if (ch >= '0' && ch <= '9')
            r += ch;
        else if (!Pontuacao(ch)) {
            r.resize(antes);
            Recusar(c, ctx, v, "tem caracteres que não são dígitos");
        }
    }
    const auto largura = static_cast<std::size_t>(c.Tamanho);
    std::size_t n = r.size() - antes;
    if (c.Tipo == cnab::TTipoCampo::N) {
        std::size_t zeros = 0;
        while (n - zeros > largura && r[antes + zeros] == '0')
            ++zeros;
        r.erase(antes, zeros);
        n -= zeros;
    }
    if (n > largura) {
        r.resize(antes);
        NaoCabe(c, ctx, v);
    }
    if (c.Tipo == cnab::TTipoCampo::N)
        r.insert(antes, largura - n, '0');
    else
        r.append(largura - n, '0');
}

// A text that identifies the title (its document number, the payee's own number, an account digit): as a
// text field, but never cut.
void AnexarIdentificacao(std::string& r, const cnab::TCampo& c, const cnab::TContexto& ctx,
                         const std::string& v) {
    const bool esquerda = c.Tipo == cnab::TTipoCampo::Identificacao;
    const char fill = esquerda ? ' ' : '0';
    const auto largura = static_cast<std::size_t>(c.Tamanho);
    if (rtl::IsAscii(v)) {
        // Trimmed, then without what the field shows as blanks at its end, character by character.
        const auto& mapa = MapaAscii().Caractere;
        const auto* in = reinterpret_cast<const unsigned char*>(v.data());
        std::size_t b = 0, e = v.size();
        while (b < e && in[b] <= ' ')
            ++b;
        while (e > b && (in[e - 1] <= ' ' || mapa[in[e - 1]] == ' '))
            --e;
        if (e - b > largura) NaoCabe(c, ctx, v);
        if (!esquerda) r.append(largura - (e - b), fill);
        for (std::size_t i = b; i < e; ++i)
            r += mapa[in[i]];
        if (esquerda) r.append(largura - (e - b), fill);
        return;
    }
    // The text as the field would show it, at its own length, without the blanks after it.
    std::string t = FormatarCampo(v, static_cast<int>(rtl::Utf8Length(v)), true, ' ');
    t.erase(t.find_last_not_of(' ') + 1);
    if (t.size() > largura) NaoCabe(c, ctx, v);
    if (!esquerda) r.append(largura - t.size(), fill);
    r += t;
    if (esquerda) r.append(largura - t.size(), fill);
}

// The field's value. A conversion error of the code that computes it (a check digit over a text that is no
// number) is refused in the writer's words, naming the field and the title.
cnab::TValorCampo Obter(const cnab::TCampo& c, const cnab::TContexto& ctx) {
    try {
        return c.Obter(ctx);
    } catch (const rtl::EConvertError&) {
        RecusarCampo(c, ctx,
                     NomeCampo(c) + " não pode ser calculado: os dados de que é feito não são números");
    }
}

// Appends the field to r; raises when the value does not fit.
void Formatar(const cnab::TCampo& c, const cnab::TContexto& ctx, std::string& r) {
    using cnab::TTipoCampo;
    const std::size_t antes = r.size();
    switch (c.Tipo) {
    case TTipoCampo::Literal:
        r += c.Texto;
        return; // its width is its own
    case TTipoCampo::N:
    case TTipoCampo::A0:
        if (c.Obter)
            AnexarDigitosCampo(r, c, ctx, Texto(Obter(c, ctx)));
        else
            r.append(static_cast<std::size_t>(c.Tamanho), '0');
        return;
    case TTipoCampo::A:
    case TTipoCampo::Ab: {
        if (c.Obter)
            AnexarCampo(r, Texto(Obter(c, ctx)), c.Tamanho, c.Tipo == TTipoCampo::A, ' ');
        else
            r.append(static_cast<std::size_t>(c.Tamanho), ' ');
        break;
    }
    case TTipoCampo::Identificacao:
    case TTipoCampo::IdentificacaoN:
        AnexarIdentificacao(r, c, ctx, Texto(Obter(c, ctx)));
        return;
    case TTipoCampo::Numero:
        AnexarNumero(r, c, ctx, Texto(Obter(c, ctx)));
        return;
    case TTipoCampo::Valor: {
        const auto v = Obter(c, ctx);
        const auto* valor = std::get_if<rtl::Currency>(&v);
        if (!valor) throw rtl::Exception("Campo de valor com valor de outro tipo");
        AnexarValor(r, c, ctx, *valor);
        return;
    }
    case TTipoCampo::Data: {
        const auto v = Obter(c, ctx);
        const auto* data = std::get_if<rtl::TDateTime>(&v);
        if (!data) throw rtl::Exception("Campo de data com valor de outro tipo");
        if (c.Ausente != cnab::TDataAusente::Hora && NaoInformada(*data)) {
            if (c.Ausente == cnab::TDataAusente::Recusar)
                throw rtl::Exception(
                    rtl::Format("%s não informada em remessa - Nosso número: %s / Seu número: %s",
                                {c.Nome, ctx.Titulo.NossoNumero, ctx.Titulo.SeuNumero}));
            if (c.Ausente == cnab::TDataAusente::RecusarArquivo)
                throw rtl::Exception("Data do arquivo não informada em remessa");
            r.append(static_cast<std::size_t>(c.Tamanho), '0');
            break;
        }
        AnexarData(r, c, ctx, *data);
        break;
    }
    }
    // Text of the field's width in characters: ASCII is one byte a character.
    const std::string_view v(r.data() + antes, r.size() - antes);
    if (v.size() != static_cast<std::size_t>(c.Tamanho) &&
        rtl::Utf8Length(v) != static_cast<std::size_t>(c.Tamanho)) {
        const std::string conteudo(v);
        r.resize(antes);
        NaoCabe(c, ctx, conteudo);
    }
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

TCampo Literal(int Posicao, const std::string& Texto) {
    return TCampo{Posicao, static_cast<int>(rtl::Utf8Length(Texto)), TTipoCampo::Literal, Texto, {}};
}
TCampo Brancos(int Posicao, int Tamanho) {
    return TCampo{Posicao, Tamanho, TTipoCampo::A, {}, {}};
}
TCampo Zeros(int Posicao, int Tamanho) {
    return TCampo{Posicao, Tamanho, TTipoCampo::N, {}, {}};
}
TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, TObterCampo Obter) {
    return TCampo{Posicao, Tamanho, Tipo, {}, std::move(Obter)};
}
TCampo Campo(int Posicao, int Tamanho, TTipoCampo Tipo, const std::string& Nome, TObterCampo Obter) {
    TCampo c{Posicao, Tamanho, Tipo, {}, std::move(Obter)};
    c.Nome = Nome;
    return c;
}
TCampo CampoArquivo(int Posicao, int Tamanho, TTipoCampo Tipo, const std::string& Nome, TObterCampo Obter) {
    TCampo c = Campo(Posicao, Tamanho, Tipo, Nome, std::move(Obter));
    c.DoArquivo = true;
    return c;
}

namespace {

TCampo CampoData(int Posicao, const std::string& Formato, TDataAusente Ausente, const std::string& Nome,
                 TObterCampo Obter) {
    TCampo c{Posicao, static_cast<int>(Formato.size()), TTipoCampo::Data, Formato, std::move(Obter)};
    c.Ausente = Ausente;
    c.Nome = Nome;
    c.DoArquivo = Ausente == TDataAusente::RecusarArquivo || Ausente == TDataAusente::Hora;
    return c;
}

} // namespace

TCampo Data(int Posicao, const std::string& Formato, const std::string& Nome, TObterCampo Obter) {
    return CampoData(Posicao, Formato, TDataAusente::Recusar, Nome, std::move(Obter));
}
TCampo DataArquivo(int Posicao, const std::string& Formato, TObterCampo Obter) {
    return CampoData(Posicao, Formato, TDataAusente::RecusarArquivo, "Data do arquivo", std::move(Obter));
}
TCampo DataOpcional(int Posicao, const std::string& Formato, const std::string& Nome, TObterCampo Obter) {
    return CampoData(Posicao, Formato, TDataAusente::Zeros, Nome, std::move(Obter));
}
TCampo DataOpcional(int Posicao, const std::string& Formato, TObterCampo Obter) {
    return DataOpcional(Posicao, Formato, {}, std::move(Obter));
}
TCampo Hora(int Posicao, TObterCampo Obter) {
    return CampoData(Posicao, "hhmmss", TDataAusente::Hora, "Hora do arquivo", std::move(Obter));
}

void MontarRegistro(const TLayout& Layout, const TContexto& AContexto, std::string& Registro) {
    int proxima = 1;
    for (const TCampo& c : Layout) {
        if (c.Posicao != proxima)
            throw rtl::Exception(
                rtl::Format("Leiaute com campo na posição %d, esperada a posição %d", {c.Posicao, proxima}));
        // A value too large for its field would shift every later field of the record: refused.
        Formatar(c, AContexto, Registro);
        proxima += c.Tamanho;
    }
}

std::string MontarRegistro(const TLayout& Layout, const TContexto& AContexto) {
    std::string r;
    if (!Layout.empty()) r.reserve(static_cast<std::size_t>(Layout.back().Posicao + Layout.back().Tamanho));
    MontarRegistro(Layout, AContexto, r);
    return r;
}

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

std::string EnderecoSacado(const TcbTitulo& ATitulo) {
    const auto& e = *ATitulo.Sacado.Endereco;
    return e.Rua + " " + e.Numero + " " + e.Complemento;
}

} // namespace cnab

bool GerarRemessa(TcbCobranca& ACobranca) {
    if (ACobranca.Titulos.Count() == 0)
        throw rtl::Exception("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    rtl::TStringList remessa;
    if (ACobranca.TipoMovimento != tmRemessa && ACobranca.TipoMovimento != tmRemessaTeste)
        ACobranca.TipoMovimento = tmRemessa;
    const std::string codigo =
        FormatarCampo(ACobranca.Titulos[0].Cedente->ContaBancaria->Banco.Codigo(), 3, false, '0');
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
