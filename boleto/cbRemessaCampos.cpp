#include "boleto/cbRemessaCampos.h"

#include "platform/rtl/SysUtils.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace boleto::cnab {

namespace {

// Refuses a field: Descricao, the field's position and " em remessa", and for a field of a title " - "
// and the title's name (TituloDaRemessa).
[[noreturn]] void RecusarCampo(const TCampo& c, const TContexto& ctx, const std::string& Descricao) {
    std::string m = Descricao + " (posição " + std::to_string(c.Posicao) + ") em remessa";
    if (!c.DoArquivo) m += " - " + TituloDaRemessa(ctx);
    throw rtl::Exception(m);
}

std::string NomeCampo(const TCampo& c) {
    return c.Nome.empty() ? std::string("Campo") : c.Nome;
}

// Refuses the field's value: "<field> "<value>" <what is wrong>".
[[noreturn]] void Recusar(const TCampo& c, const TContexto& ctx, std::string_view valor,
                          const std::string& problema) {
    RecusarCampo(c, ctx, NomeCampo(c) + " \"" + std::string(valor) + "\" " + problema);
}

[[noreturn]] void NaoCabe(const TCampo& c, const TContexto& ctx, std::string_view valor) {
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

bool Digito(char ch) {
    return ch >= '0' && ch <= '9';
}

// The first and one past the last byte of v without the characters up to the blank around it, as
// rtl::Trim trims.
void Aparar(std::string_view v, std::size_t& b, std::size_t& e) {
    b = 0;
    e = v.size();
    while (b < e && static_cast<unsigned char>(v[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(v[e - 1]) <= ' ')
        --e;
}

// Every writer below writes its field's whole width at out, and nothing past it.

// FormatarCampo(texto, largura, esquerda, ' '). Pure ASCII, the usual case, is done in place; any other
// text goes through FormatarCampo.
void EscreverTexto(char* out, std::string_view texto, std::size_t largura, bool esquerda) {
    if (!rtl::IsAscii(texto)) {
        const std::string f = FormatarCampo(std::string(texto), static_cast<int>(largura), esquerda, ' ');
        std::memcpy(out, f.data(), largura);
        return;
    }
    const auto& mapa = MapaAscii().Caractere;
    std::size_t b = 0, e = 0;
    Aparar(texto, b, e);
    const std::size_t n = e - b;
    // The field's width filled at once, the text's characters written over their places.
    std::memset(out, ' ', largura);
    const auto* in = reinterpret_cast<const unsigned char*>(texto.data());
    const std::size_t k = n < largura ? n : largura;
    if (esquerda) {
        in += b;
    } else {
        out += largura - k;
        in += e - k;
    }
    for (std::size_t i = 0; i < k; ++i)
        out[i] = mapa[in[i]];
}

// The digits of v in largura places, "0"-filled on the left (largura holds them).
void EscreverDigitos(char* out, uint64_t v, std::size_t largura) {
    char* p = out + largura;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    std::memset(out, '0', static_cast<std::size_t>(p - out));
}

// The digits of v, at least largura of them ("0"-filled on the left), appended to r.
void AnexarDigitos(std::string& r, uint64_t v, std::size_t largura) {
    char buf[24];
    char* fim = buf + sizeof buf;
    char* p = fim;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    const auto n = static_cast<std::size_t>(fim - p);
    if (largura > n) r.append(largura - n, '0');
    r.append(p, n);
}

// The largest number of Digitos digits (beyond 19 digits, any 64-bit number).
uint64_t MaiorCabe(int Digitos) {
    static constexpr auto maiores = [] {
        std::array<uint64_t, 20> m{};
        uint64_t p = 1;
        for (std::size_t i = 0; i < m.size(); ++i, p *= 10)
            m[i] = p - 1;
        return m;
    }();
    if (Digitos < 0) return 0;
    return Digitos < static_cast<int>(maiores.size()) ? maiores[static_cast<std::size_t>(Digitos)]
                                                      : UINT64_MAX;
}

std::size_t Largura(const TCampo& c) {
    return static_cast<std::size_t>(c.Tamanho);
}

// The amount in whole cents, rounded half away from zero, by integer arithmetic on the raw value.
void EscreverValor(char* out, const TCampo& c, const TContexto& ctx, rtl::Currency valor) {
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
    EscreverDigitos(out, centavos, Largura(c));
}

// A whole number the writer makes (a count, a sequence, the file number, a count of days): never cut.
void EscreverNumero(char* out, const TCampo& c, const TContexto& ctx, int64_t v) {
    if (v < 0) Recusar(c, ctx, std::to_string(v), "não é um número sem sinal");
    const auto u = static_cast<uint64_t>(v);
    if (u > MaiorCabe(c.Tamanho)) NaoCabe(c, ctx, std::to_string(v));
    EscreverDigitos(out, u, Largura(c));
}

// The parts of d when it is a date of the calendar (years 1 to 9999).
bool PartesDoCalendario(rtl::TDateTime d, rtl::TDateParts& dp) {
    if (!std::isfinite(d) || std::fabs(d) > 1e7) return false;
    dp = rtl::DecodeDate(d);
    return dp.Year >= 1 && dp.Year <= 9999;
}

// FormatDateTime(c.Texto, d), with the three patterns of the files done directly. A value that is no date
// of the calendar is refused, naming the field without the value (a number no one reads as a date); so is,
// in a two-digit year, a date outside the years that read back as themselves (70 to 99 are read as 19xx,
// 00 to 69 as 20xx).
void EscreverData(char* out, const TCampo& c, const TContexto& ctx, rtl::TDateTime d) {
    rtl::TDateParts dp;
    if (!PartesDoCalendario(d, dp)) RecusarCampo(c, ctx, NomeCampo(c) + " não é uma data do calendário");
    switch (c.Formato) {
    case TFormatoData::Outro: {
        // Of another width (a month's name) it would shift every later field.
        const std::string t = rtl::FormatDateTime(c.Texto, d);
        if (t.size() != Largura(c)) NaoCabe(c, ctx, t);
        std::memcpy(out, t.data(), t.size());
        return;
    }
    case TFormatoData::HHMMSS: {
        const rtl::TTimeParts t = rtl::DecodeTime(d);
        EscreverDigitos(out, static_cast<uint64_t>(t.Hour), 2);
        EscreverDigitos(out + 2, static_cast<uint64_t>(t.Min), 2);
        EscreverDigitos(out + 4, static_cast<uint64_t>(t.Sec), 2);
        return;
    }
    case TFormatoData::DDMMAA:
        if (dp.Year < 1970 || dp.Year > 2069) {
            char v[10];
            EscreverDigitos(v, static_cast<uint64_t>(dp.Day), 2);
            v[2] = '/';
            EscreverDigitos(v + 3, static_cast<uint64_t>(dp.Month), 2);
            v[5] = '/';
            EscreverDigitos(v + 6, static_cast<uint64_t>(dp.Year), 4);
            Recusar(c, ctx, std::string_view(v, 10),
                    "está fora dos anos 1970 a 2069, os que o campo de ano com dois dígitos comporta");
        }
        EscreverDigitos(out + 4, static_cast<uint64_t>(dp.Year % 100), 2);
        break;
    case TFormatoData::DDMMAAAA:
        EscreverDigitos(out + 4, static_cast<uint64_t>(dp.Year), 4);
        break;
    }
    EscreverDigitos(out, static_cast<uint64_t>(dp.Day), 2);
    EscreverDigitos(out + 2, static_cast<uint64_t>(dp.Month), 2);
}

// A date whose day is day 0 (1899-12-30), whatever its time: what a date never filled in holds.
bool NaoInformada(rtl::TDateTime d) {
    return d > -1 && d < 1;
}

// Whether n digits can be a postal code: 8, or the 5 of one from before they had 8 (its field fills the
// other 3 with zeros), or none (no postal code). Any other count is one that lost digits, mostly the
// leading zeros of a postal code kept as a number (01310-100 as 1310100), which the fill would make into
// another one.
bool DigitosDeCEP(std::size_t n) {
    return n == 0 || n == 5 || n == 8;
}

// A number of the ERP's data (N, A0): its digits, "0"-filled on the left (N) or on the right (A0), the
// blanks around it no part of it. Never cut: a value holding any other character than a digit is refused,
// unless it is written in its document's mask (whose punctuation is left out), and so is one whose digits
// do not fit (in N, once its leading zeros are dropped).
void EscreverDigitosCampo(char* out, const TCampo& c, const TContexto& ctx, std::string_view v) {
    std::size_t b = 0, e = 0;
    Aparar(v, b, e);
    const std::string_view t = v.substr(b, e - b);
    std::size_t n = t.size();
    if (c.Mascara != TMascaraDocumento::Nenhuma && NaMascara(t, c.Mascara)) {
        n = 0;
        for (char ch : t)
            n += Digito(ch);
    } else {
        for (char ch : t)
            if (!Digito(ch)) Recusar(c, ctx, v, "tem caracteres que não são dígitos");
    }
    const std::size_t largura = Largura(c);
    // In N, leading zeros go while the number is longer than the field.
    std::size_t i = 0;
    if (c.Tipo == TTipoCampo::N)
        for (; n > largura && i < t.size() && (t[i] == '0' || !Digito(t[i])); ++i)
            n -= t[i] == '0';
    if (n > largura) NaoCabe(c, ctx, v);
    if (c.Mascara == TMascaraDocumento::CEP && !DigitosDeCEP(n))
        Recusar(c, ctx, v,
                "tem " + std::to_string(n) + (n == 1 ? " dígito" : " dígitos") +
                    ", e um CEP tem 8 ou 5: guardado como número, perdeu os zeros à esquerda");
    std::memset(out, '0', largura);
    if (c.Tipo == TTipoCampo::N) out += largura - n;
    for (; i < t.size(); ++i)
        if (Digito(t[i])) *out++ = t[i];
}

// A text that identifies the title (its document number, the payee's own number, an account digit): as a
// text field, but never cut, never emptied of all it holds, and, "0"-filled, never made into another.
void EscreverIdentificacao(char* out, const TCampo& c, const TContexto& ctx, std::string_view v) {
    const bool esquerda = c.Tipo == TTipoCampo::Identificacao;
    const std::size_t largura = Largura(c);
    std::size_t b = 0, e = 0;
    Aparar(v, b, e);
    const bool vazio = b == e;
    // The text as the field shows it, trimmed, without what it shows as blanks at its end.
    const auto& mapa = MapaAscii().Caractere;
    std::string formatado;
    const bool ascii = rtl::IsAscii(v);
    if (ascii) {
        const auto* in = reinterpret_cast<const unsigned char*>(v.data());
        while (e > b && mapa[in[e - 1]] == ' ')
            --e;
    } else {
        formatado = FormatarCampo(std::string(v), static_cast<int>(rtl::Utf8Length(v)), true, ' ');
        formatado.erase(formatado.find_last_not_of(' ') + 1);
    }
    const std::string_view t = ascii ? v.substr(b, e - b) : std::string_view(formatado);
    if (t.size() > largura) NaoCabe(c, ctx, v);
    if (t.empty() && !vazio) Recusar(c, ctx, v, "não tem nenhum caractere que o campo comporte");
    if (!esquerda && !t.empty() && t[0] == '0')
        for (char ch : t)
            if (!Digito(ch))
                Recusar(c, ctx, v,
                        "começa com zeros, que o campo preenchido com zeros à esquerda não distingue");
    std::memset(out, esquerda ? ' ' : '0', largura);
    if (!esquerda) out += largura - t.size();
    for (char ch : t)
        *out++ = mapa[static_cast<unsigned char>(ch)];
}

// The field's value through its getter. A conversion error of the code that computes it (a check digit
// over a text that is no number), or a date it computes from that is no date of the calendar, is refused
// in the writer's words, naming the field and the title.
template <class G> auto Obter(const TCampo& c, const TContexto& ctx, G obter) -> decltype(obter()) {
    try {
        return obter();
    } catch (const EForaDoCalendario& e) {
        RecusarCampo(c, ctx, e.Nome + " não é uma data do calendário");
    } catch (const rtl::EConvertError&) {
        RecusarCampo(c, ctx,
                     NomeCampo(c) + " não pode ser calculado: os dados de que é feito não são números");
    }
}

// The field's text: its getter's, or the one its composing getter makes into `composto`.
std::string_view TextoDoCampo(const TCampo& c, const TContexto& ctx, std::string& composto) {
    if (c.ObterTexto) return Obter(c, ctx, [&] { return c.ObterTexto(ctx); });
    composto.clear();
    Obter(c, ctx, [&] { c.ComporTexto(ctx, composto); });
    return composto;
}

bool TemTexto(const TCampo& c) {
    return c.ObterTexto || c.ComporTexto;
}

// The bytes the field takes in the record: its width, a literal its own text.
std::size_t Bytes(const TCampo& c) {
    return c.Tipo == TTipoCampo::Literal ? c.Texto.size() : Largura(c);
}

// Writes the field at out, a text it composes made in `composto`; raises when the value does not fit.
void Formatar(const TCampo& c, const TContexto& ctx, char* out, std::string& composto) {
    switch (c.Tipo) {
    case TTipoCampo::Literal:
        std::memcpy(out, c.Texto.data(), c.Texto.size());
        return;
    case TTipoCampo::N:
    case TTipoCampo::A0:
        if (TemTexto(c))
            EscreverDigitosCampo(out, c, ctx, TextoDoCampo(c, ctx, composto));
        else
            std::memset(out, '0', Largura(c));
        return;
    case TTipoCampo::A:
    case TTipoCampo::Ab:
        if (TemTexto(c))
            EscreverTexto(out, TextoDoCampo(c, ctx, composto), Largura(c), c.Tipo == TTipoCampo::A);
        else
            std::memset(out, ' ', Largura(c));
        return;
    case TTipoCampo::Identificacao:
    case TTipoCampo::IdentificacaoN:
        EscreverIdentificacao(out, c, ctx, TextoDoCampo(c, ctx, composto));
        return;
    case TTipoCampo::Numero:
        EscreverNumero(out, c, ctx, Obter(c, ctx, [&] { return c.ObterNumero(ctx); }));
        return;
    case TTipoCampo::Valor:
        EscreverValor(out, c, ctx, Obter(c, ctx, [&] { return c.ObterValor(ctx); }));
        return;
    case TTipoCampo::Data: {
        const rtl::TDateTime d = Obter(c, ctx, [&] { return c.ObterData(ctx); });
        if (c.Ausente != TDataAusente::Hora && NaoInformada(d)) {
            if (c.Ausente == TDataAusente::Recusar)
                throw rtl::Exception(c.Nome + " não informada em remessa - " + TituloDaRemessa(ctx));
            if (c.Ausente == TDataAusente::RecusarArquivo)
                throw rtl::Exception("Data do arquivo não informada em remessa");
            std::memset(out, '0', Largura(c));
            return;
        }
        EscreverData(out, c, ctx, d);
        return;
    }
    }
}

} // namespace

EForaDoCalendario::EForaDoCalendario(std::string ANome)
    : rtl::Exception(ANome + " não é uma data do calendário"), Nome(std::move(ANome)) {}

bool DoCalendario(rtl::TDateTime Data) {
    rtl::TDateParts dp;
    return PartesDoCalendario(Data, dp);
}

rtl::TDateTime DataDoCalendario(rtl::TDateTime Data, const char* Nome) {
    if (!DoCalendario(Data)) throw EForaDoCalendario(Nome);
    return Data;
}

std::string TituloDaRemessa(const TcbCobranca& ACobranca, const TcbTitulo& ATitulo) {
    const auto vazio = [](std::string_view s) {
        std::size_t b = 0, e = 0;
        Aparar(s, b, e);
        return b == e;
    };
    if (!vazio(ATitulo.NossoNumero) || !vazio(ATitulo.SeuNumero))
        return "Nosso número: " + ATitulo.NossoNumero + " / Seu número: " + ATitulo.SeuNumero;
    if (!vazio(ATitulo.NumeroDocumento)) return "Número do documento: " + ATitulo.NumeroDocumento;
    // Found by identity, only when refusing.
    const int i = ACobranca.Titulos.IndexOf(&ATitulo);
    return i >= 0 ? "título " + std::to_string(i + 1) + " da remessa" : std::string("título sem identificação");
}

std::string TituloDaRemessa(const TContexto& AContexto) {
    return TituloDaRemessa(AContexto.Cobranca, AContexto.Titulo);
}

void ConferirGetter(const TCampo& c) {
    const bool texto = c.ObterTexto || c.ComporTexto;
    switch (c.Tipo) {
    case TTipoCampo::Valor:
        if (!c.ObterValor) throw rtl::Exception("Campo de valor com valor de outro tipo");
        return;
    case TTipoCampo::Data:
        if (!c.ObterData) throw rtl::Exception("Campo de data com valor de outro tipo");
        return;
    case TTipoCampo::Numero:
        if (!c.ObterNumero) throw rtl::Exception("Campo de número com valor de outro tipo");
        return;
    case TTipoCampo::Literal:
        return;
    default:
        if (!texto) throw rtl::Exception("Campo de texto com valor de outro tipo");
        return;
    }
}

TCampo Literal(int Posicao, const std::string& Texto) {
    TCampo c{Posicao, static_cast<int>(rtl::Utf8Length(Texto)), TTipoCampo::Literal, Texto};
    return c;
}
TCampo Brancos(int Posicao, int Tamanho) {
    return TCampo{Posicao, Tamanho, TTipoCampo::A, {}};
}
TCampo Zeros(int Posicao, int Tamanho) {
    return TCampo{Posicao, Tamanho, TTipoCampo::N, {}};
}
TCampo NovoCampo(int Posicao, int Tamanho, TTipoCampo Tipo, std::string Nome, TMascaraDocumento Mascara,
                 bool DoArquivo) {
    TCampo c{Posicao, Tamanho, Tipo, {}};
    c.Mascara = Mascara;
    c.Nome = std::move(Nome);
    c.DoArquivo = DoArquivo;
    return c;
}
TCampo NovaData(int Posicao, const std::string& Formato, TDataAusente Ausente, std::string Nome) {
    TCampo c{Posicao, static_cast<int>(Formato.size()), TTipoCampo::Data, Formato};
    c.Formato = Formato == "ddmmyy"     ? TFormatoData::DDMMAA
                : Formato == "ddmmyyyy" ? TFormatoData::DDMMAAAA
                : Formato == "hhmmss"   ? TFormatoData::HHMMSS
                                        : TFormatoData::Outro;
    c.Ausente = Ausente;
    c.Nome = std::move(Nome);
    c.DoArquivo = Ausente == TDataAusente::RecusarArquivo || Ausente == TDataAusente::Hora;
    return c;
}

void MontarRegistro(const TLayout& Layout, const TContexto& AContexto, std::string& Registro,
                    std::string& Composto) {
    std::size_t bytes = 0;
    int proxima = 1;
    for (const TCampo& c : Layout) {
        if (c.Posicao != proxima)
            throw rtl::Exception(
                rtl::Format("Leiaute com campo na posição %d, esperada a posição %d", {c.Posicao, proxima}));
        proxima += c.Tamanho;
        bytes += Bytes(c);
    }
    // The record's room taken at once, each field written straight into its place. A value too large for
    // its field would shift every later field of the record: refused, and the record left out.
    const std::size_t antes = Registro.size();
    Registro.resize(antes + bytes);
    char* out = Registro.data() + antes;
    try {
        for (const TCampo& c : Layout) {
            Formatar(c, AContexto, out, Composto);
            out += Bytes(c);
        }
    } catch (...) {
        Registro.resize(antes);
        throw;
    }
}

std::string MontarRegistro(const TLayout& Layout, const TContexto& AContexto) {
    std::string r, composto;
    if (!Layout.empty()) r.reserve(static_cast<std::size_t>(Layout.back().Posicao + Layout.back().Tamanho));
    MontarRegistro(Layout, AContexto, r, composto);
    return r;
}

void EnderecoSacado(const TcbTitulo& ATitulo, std::string& Texto) {
    const auto& e = *ATitulo.Sacado.Endereco;
    Texto += e.Rua;
    Texto += ' ';
    Texto += e.Numero;
    Texto += ' ';
    Texto += e.Complemento;
}

} // namespace boleto::cnab
