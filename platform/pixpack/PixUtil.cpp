/*
 * Text helpers for the PIX client: wrappers over the runtime's Unicode routines, state-code
 * checks, URL and Base64 coding, random GUIDs, body decompression, and masking of known secret
 * values inside a text. Masking is the involved path. TTextoLido reads JSON backslash escapes,
 * percent escapes and XML entities once, or twice for values escaped twice, and records for each
 * read byte the offset it came from. MascararValores looks for each value with the Agulha matcher
 * in both the raw text and that reading, maps every find back to raw offsets through Original,
 * merges overlapping spans and puts the mask of the value in their place.
 */
#include "platform/pixpack/PixUtil.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/rtl/Utf8.h"

#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

namespace pixpack {

namespace {
// The value of one hex digit, or -1.
int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::string RemoverAcentos(const std::string& s) {
    return rtl::StripMarks(s);
}

std::string TextoComparavel(const std::string& s) {
    return rtl::ComparableText(s);
}

std::string NomeComparavel(const std::string& s) {
    return rtl::ComparableName(s);
}

std::string TextoASCII(const std::string& s) {
    // The text goes through TextoUtf8 first, so AsciiText receives what rtl::ValidUtf8 returns
    // rather than the raw bytes.
    return rtl::AsciiText(TextoUtf8(s));
}

std::string CortarUtf8(const std::string& s, std::size_t n) {
    return s.substr(0, rtl::Utf8Prefix(s, n));
}

void ValidarUF(const std::string& s) {
    static constexpr const char* kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                           "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                           "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    // Compared upper-cased, so "sp" passes; anything outside the 27 listed codes raises, quoting
    // the input as it was given.
    const std::string u = rtl::UpperCase(s);
    for (const char* uf : kUFs)
        if (u == uf)
            return;
    throw EPixException("UF inválida: " + s);
}

std::string OnlyNumber(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9')
            r += c;
    return r;
}

// Each byte is XORed with the key byte at its position, the key repeating, and with (i * 31 + 7) &
// 0x7F, which depends only on the position. XOR undoes itself, so a second call with the same key
// gives s back. An empty key returns s unchanged.
std::string StrCrypt(const std::string& s, const std::string& key) {
    if (key.empty())
        return s;
    std::string r = s;
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char>(r[i] ^ key[i % key.size()] ^ static_cast<char>((i * 31 + 7) & 0x7F));
    return r;
}

std::string EncodeURLElement(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        // Only unreserved characters stay as they are. Every other byte, including each byte of a
        // multi-byte UTF-8 character, becomes %XX with upper-case digits, so a blank becomes "%20"
        // and never '+'.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~')
            r += static_cast<char>(c);
        else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

std::string DecodeURL(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '%' not followed by two hex digits is kept as it is, so "100%" and "%zz" pass through
        // unchanged; '+' reads as a blank, as form data writes it.
        if (s[i] == '%' && i + 2 < s.size() && ValorHex(s[i + 1]) >= 0 && ValorHex(s[i + 2]) >= 0) {
            r += static_cast<char>(ValorHex(s[i + 1]) * 16 + ValorHex(s[i + 2]));
            i += 2;
        } else if (s[i] == '+')
            r += ' ';
        else
            r += s[i];
    }
    return r;
}

std::string CriarGUID() {
    std::array<unsigned char, 16> b{};
    // The result is empty when RAND_bytes cannot produce random bytes, so callers must check for
    // it.
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
        return {};
    // These two steps set the version 4 and variant bits of the usual random GUID layout: braces
    // and upper-case hex, 38 characters, which fit buf with its terminator.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

std::string EncodeBase64(const std::string& s) {
    static const char* kAlfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    r.reserve((s.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each whole three-byte group gives four letters; the loop stops before a tail of one or two
    // bytes.
    for (; i + 2 < s.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(s[i]) << 16 | static_cast<unsigned char>(s[i + 1]) << 8 |
                           static_cast<unsigned char>(s[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            r += kAlfabeto[(v >> k) & 63];
    }
    // A one-byte tail gives two letters and "==", a two-byte tail three letters and "=", so the
    // output length is always a multiple of four, for example 4 for 2 input bytes.
    if (i < s.size()) {
        const bool dois = i + 1 < s.size();
        const unsigned v =
            static_cast<unsigned char>(s[i]) << 16 | (dois ? static_cast<unsigned char>(s[i + 1]) << 8 : 0u);
        r += kAlfabeto[(v >> 18) & 63];
        r += kAlfabeto[(v >> 12) & 63];
        r += dois ? kAlfabeto[(v >> 6) & 63] : '=';
        r += '=';
    }
    return r;
}

namespace {

// The four hex digits at t[i..i+4), or -1.
int32_t Hex4(const std::string& t, std::size_t i) {
    // Running past the text or meeting a non-hex digit gives -1; a good result is at most 0xFFFF,
    // so -1 never collides with a value.
    if (i + 4 > t.size())
        return -1;
    int32_t v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const int h = ValorHex(t[k]);
        if (h < 0)
            return -1;
        v = v << 4 | h;
    }
    return v;
}

// The escape that begins at t[i], if any: its length in t and the bytes it stands for.
std::size_t Escape(const std::string& t, std::size_t i, std::string& bytes) {
    bytes.clear();
    const std::size_t n = t.size();
    const char c = t[i];
    if (c == '\\' && i + 1 < n) {
        const char e = t[i + 1];
        static constexpr std::pair<char, char> kCurtos[] = {{'"', '"'}, {'\\', '\\'}, {'/', '/'}, {'\'', '\''},
                                                            {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'},
                                                            {'t', '\t'}};
        for (const auto& [de, para] : kCurtos)
            if (e == de) {
                bytes += para;
                return 2;
            }
        // Any other letter after a backslash, such as \q, is no escape and the backslash stays a
        // plain byte.
        if (e != 'u')
            return 0;
        const int32_t a = Hex4(t, i + 2);
        if (a < 0)
            return 0;
        if (a >= 0xD800 && a < 0xDC00 && i + 11 < n && t[i + 6] == '\\' && t[i + 7] == 'u') {
            const int32_t b = Hex4(t, i + 8);
            if (b >= 0xDC00 && b < 0xE000) {
                rtl::AppendUtf8(bytes, 0x10000 + ((static_cast<uint32_t>(a) - 0xD800) << 10) +
                                           (static_cast<uint32_t>(b) - 0xDC00));
                return 12;
            }
        }
        if (a >= 0xD800 && a < 0xE000)
            return 0; // a lone surrogate stands for no character
        rtl::AppendUtf8(bytes, static_cast<uint32_t>(a));
        return 6;
    }
    if (c == '%' && i + 2 < n) {
        const int a = ValorHex(t[i + 1]), b = ValorHex(t[i + 2]);
        if (a < 0 || b < 0)
            return 0;
        // A percent escape can give any byte, including '\\', '%' or '&', which may begin another
        // escape; LerRodada watches for that case.
        bytes += static_cast<char>(a << 4 | b);
        return 3;
    }
    // i + 3 < n guarantees that t[i + 1] and t[i + 2] exist before they are read below.
    if (c == '&' && i + 3 < n) {
        static constexpr std::pair<const char*, char> kNomes[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& [nome, ch] : kNomes)
            if (t.compare(i, std::char_traits<char>::length(nome), nome) == 0) {
                bytes += ch;
                return std::char_traits<char>::length(nome);
            }
        if (t[i + 1] != '#')
            return 0;
        const bool hex = t[i + 2] == 'x' || t[i + 2] == 'X';
        std::size_t k = i + (hex ? 3 : 2);
        uint32_t cp = 0;
        const std::size_t ini = k;
        // At most seven digits are taken, so cp cannot overflow. The reference needs at least one
        // digit, a closing ';', and a value that is a Unicode scalar: no surrogate and nothing
        // above 0x10FFFF.
        for (; k < n && k - ini < 7; ++k) {
            const int d = hex ? ValorHex(t[k]) : (t[k] >= '0' && t[k] <= '9' ? t[k] - '0' : -1);
            if (d < 0)
                break;
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (k == ini || k >= n || t[k] != ';' || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return 0;
        rtl::AppendUtf8(bytes, cp);
        return k + 1 - i;
    }
    return 0;
}

// The places of one needle in a text (Knuth-Morris-Pratt: linear whatever the two hold).
class Agulha {
public:
    // falha_[i] is the length of the longest proper prefix of the needle that is also a suffix of
    // a_[0..i], which lets the search resume without stepping back in the text.
    explicit Agulha(std::string a) : a_(std::move(a)), falha_(a_.size(), 0) {
        for (std::size_t i = 1, k = 0; i < a_.size(); ++i) {
            while (k > 0 && a_[i] != a_[k])
                k = falha_[k - 1];
            if (a_[i] == a_[k]) ++k;
            falha_[i] = k;
        }
    }
    std::size_t size() const { return a_.size(); }
    // Calls achou(p) for every place p of the needle that lies within t[de, ate).
    template <class F> void Procurar(const std::string& t, std::size_t de, std::size_t ate, F&& achou) const {
        const std::size_t m = a_.size();
        // An empty needle, or a range shorter than the needle, finds nothing.
        if (m == 0 || ate < de + m) return;
        for (std::size_t i = de, k = 0; i < ate; ++i) {
            while (k > 0 && t[i] != a_[k])
                k = falha_[k - 1];
            if (t[i] == a_[k]) ++k;
            if (k == m) {
                achou(i + 1 - m);
                // Falling back after a match keeps overlapping places: "aa" in "aaa" is found at 0
                // and at 1.
                k = falha_[k - 1];
            }
        }
    }

private:
    std::string a_;
    std::vector<std::size_t> falha_;
};

// Reads one byte b as the search of known values does: a line break, and the blanks that follow one, are
// left out (false); '+' reads as a blank. quebra carries the state from one byte to the next.
bool LerParaBusca(char& b, bool& quebra) {
    if (b == '\r' || b == '\n') {
        quebra = true;
        return false;
    }
    // Only blanks straight after a break are dropped: in "a\n  b" both blanks go, while in "a b"
    // the blank stays.
    if (quebra && (b == ' ' || b == '\t')) return false;
    quebra = false;
    if (b == '+') b = ' ';
    return true;
}

// One reading of t with its escapes read (and, for the search, as LerParaBusca reads). especial[k] is set
// for a byte that does not stand as such in t: read from an escape, changed, or the first after bytes left
// out. True when an escape gave a byte that may begin another escape.
bool LerRodada(const std::string& t, bool busca, std::string& lido, std::vector<uint32_t>& origem,
               std::vector<char>& especial) {
    lido.reserve(t.size());
    origem.reserve(t.size());
    especial.reserve(t.size());
    bool novo = false, quebra = false, junta = false;
    std::string bytes;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t n = Escape(t, i, bytes);
        const bool escape = n != 0;
        if (!escape) {
            n = 1;
            bytes.assign(1, t[i]);
        } else if (bytes.find_first_of("\\%&") != std::string::npos)
            novo = true;
        for (char b : bytes) {
            const char antes = b;
            if (busca && !LerParaBusca(b, quebra)) {
                junta = true;
                continue;
            }
            lido += b;
            // Every byte produced by one escape records the same origin, the escape's first
            // offset, which is what Original relies on.
            origem.push_back(static_cast<uint32_t>(i));
            especial.push_back(escape || b != antes || junta);
            junta = false;
        }
        i += n;
    }
    return novo;
}

// Whether t[p, fim) stands there as a whole value: a quoted (JSON) string, an XML element's text, or a value
// after '=' or ':' (and blanks) or at a line's beginning, also as the credential after its scheme ("Bearer",
// "Basic"), up to where such a value ends.
bool ValorInteiro(const std::string& t, std::size_t p, std::size_t fim) {
    auto branco = [](char c) { return c == ' ' || c == '\t'; };
    // Examples: in "senha=abc&x", abc is whole because it follows '=' and ends at '&'. In
    // "Authorization: Bearer tok", tok is whole because the scheme word and blanks are stepped
    // over back to ':'. In "xabcx", abc is not whole.
    const char e = p > 0 ? t[p - 1] : '\n';
    const char d = fim < t.size() ? t[fim] : '\n';
    if (e == '"' || e == '\'') return d == e;
    if (e == '>') return d == '<';
    std::size_t k = p;
    while (k > 0 && branco(t[k - 1]))
        --k;
    bool esquema = false;
    if (k < p) {
        std::size_t w = k;
        // At most six letters are taken, the length of "bearer", and the word must not continue
        // further left, so "xbearer" is no scheme.
        while (w > 0 && k - w < 6 && std::isalpha(static_cast<unsigned char>(t[w - 1])))
            --w;
        const std::string palavra = rtl::LowerCase(t.substr(w, k - w));
        if ((w == 0 || !std::isalpha(static_cast<unsigned char>(t[w - 1]))) &&
            (palavra == "bearer" || palavra == "basic")) {
            esquema = true;
            for (k = w; k > 0 && branco(t[k - 1]);)
                --k;
        }
    }
    const char a = k > 0 ? t[k - 1] : '\n';
    // With a scheme, a quote before it also counts as a start, as in a quoted "Bearer tok".
    if (a != '=' && a != ':' && a != '\n' && a != '\r' && !(esquema && (a == '"' || a == '\''))) return false;
    return d == '\n' || d == '\r' || branco(d) || d == '&' || d == ',' || d == ';' || d == '}' || d == ']' ||
           d == '"' || d == '\'' || d == '<';
}

bool LetraBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whether t[p, fim) stands on its own: no Base64 letter before it, none and no padding after it.
bool Avulso(const std::string& t, std::size_t p, std::size_t fim) {
    // Keeps a Base64 value from matching inside a longer Base64 run: "abcd" in "xabcdy" is
    // refused, in "(abcd)" accepted; a '=' right after also counts as continuing the run.
    return (p == 0 || !LetraBase64(t[p - 1])) && (fim >= t.size() || (!LetraBase64(t[fim]) && t[fim] != '='));
}

} // namespace

TTextoLido::TTextoLido(const std::string& texto, bool paraBusca) : texto_(&texto) {
    // A text of UINT32_MAX bytes or more, or one with no byte that could start an escape (nor, for
    // the search, a '+' or break), keeps no round, so offsets kept in origem always fit 32 bits.
    if (texto.size() >= UINT32_MAX ||
        texto.find_first_of(paraBusca ? "\\%&+\r\n" : "\\%&") == std::string::npos)
        return; // it reads as itself
    Rodada r;
    std::vector<char> especial;
    const bool novo = LerRodada(texto, paraBusca, r.lido, r.origem, especial);
    rodadas_.push_back(std::move(r));
    if (paraBusca && novo) { // a value escaped twice: "%2541", "\\u0041"
        Rodada r2;
        std::vector<char> especial2;
        LerRodada(rodadas_[0].lido, true, r2.lido, r2.origem, especial2);
        // A second-round byte is also special when the first-round byte it came from was, so spans
        // map back correctly through both rounds.
        for (std::size_t k = 0; k < especial2.size(); ++k)
            especial2[k] = especial2[k] || especial[r2.origem[k]];
        especial = std::move(especial2);
        rodadas_.push_back(std::move(r2));
    }
    // The special flags are gathered as half-open runs: flags at 2, 3 and 7 give [2,4) and [7,8).
    for (std::size_t k = 0; k < especial.size(); ++k) {
        if (!especial[k]) continue;
        if (!especiais_.empty() && especiais_.back().second == k)
            ++especiais_.back().second;
        else
            especiais_.emplace_back(k, k + 1);
    }
}

// Walks the rounds from last to first. Each start maps to the origin of its byte, and each end
// widens to cover the whole escape that gave the span's last byte. Traced: "a%41b" reads "aAb"
// with origins 0, 1 and 4, so [1,2) maps to [1,4), the whole "%41". f must exceed i.
std::pair<std::size_t, std::size_t> TTextoLido::Original(std::size_t i, std::size_t f) const {
    std::size_t ini = i, fim = f;
    std::string bytes;
    for (std::size_t r = rodadas_.size(); r-- > 0;) {
        const std::string& fonte = r == 0 ? *texto_ : rodadas_[r - 1].lido;
        const std::vector<uint32_t>& origem = rodadas_[r].origem;
        const std::size_t ultimo = origem[fim - 1]; // the unit of the last byte, whole
        // Escape is run again on that round's source to learn how many bytes the unit spans; 0
        // means the byte stood alone.
        const std::size_t n = Escape(fonte, ultimo, bytes);
        ini = origem[ini];
        fim = ultimo + (n ? n : 1);
    }
    return {ini, fim};
}

std::string LerEscapes(const std::string& texto) {
    // paraBusca is false here: one round only, with breaks and '+' left as they are.
    return TTextoLido(texto).Lido();
}

std::string MascararValores(const std::string& texto, const std::vector<TValorSecreto>& valores,
                            const std::function<std::string(const std::string&)>& mascara) {
    struct Trecho {
        std::size_t ini, fim, valor;
    };
    std::vector<Trecho> trechos;
    const TTextoLido leitura(texto, true);
    const std::string& lido = leitura.Lido();
    for (std::size_t v = 0; v < valores.size(); ++v) {
        const std::string& valor = valores[v].valor;
        if (valor.empty()) continue; // stands nowhere
        // A Base64 value must stand apart from other Base64 letters, and a short plain value must
        // stand as a whole value (ValorInteiro); a longer plain value is taken anywhere.
        const bool base64 = valores[v].base64, curto = rtl::Utf8Length(valor) < kValorCurto;
        auto aceito = [&](const std::string& t, std::size_t p, std::size_t fim) {
            return base64 ? Avulso(t, p, fim) : !curto || ValorInteiro(t, p, fim);
        };
        // A value with blanks is also sought with '+' for each blank, as form encoding writes it;
        // with no blank, the second search is skipped.
        std::string comMais = valor;
        std::replace(comMais.begin(), comMais.end(), ' ', '+');
        for (const std::string* a : {&valor, static_cast<const std::string*>(&comMais)}) {
            if (a == &comMais && comMais == valor) break;
            const Agulha agulha(*a);
            agulha.Procurar(texto, 0, texto.size(), [&](std::size_t p) {
                if (aceito(texto, p, p + agulha.size())) trechos.push_back({p, p + agulha.size(), v});
            });
        }
        // When the reading equals the text, the raw search above has already found every place.
        if (!leitura.Diferente()) continue;
        // The value as the search reads it, looked for only where it would take in a byte that does not
        // stand as such in the text: every other place is a place in the text itself, found above.
        std::string canonico;
        bool quebra = false;
        // The value is put through the search's own reading, breaks removed and '+' as a blank, so
        // it matches the read text.
        for (char b : valor)
            if (LerParaBusca(b, quebra)) canonico += b;
        const Agulha agulha(canonico);
        const std::size_t m = agulha.size();
        if (m == 0) continue;
        auto achou = [&](std::size_t p) {
            if (!aceito(lido, p, p + m)) return;
            const auto [ini, fim] = leitura.Original(p, p + m);
            trechos.push_back({ini, fim, v});
        };
        if (curto && !base64) { // whether it stands whole depends on the text around it: read all of it
            agulha.Procurar(lido, 0, lido.size(), achou);
            continue;
        }
        // A match that takes in a special byte at k starts no earlier than k - (m - 1) and ends no
        // later than k + m. So each run [a, b), widened by raio on both sides, holds every such
        // match: with m = 4, the run [10,11) is searched in [7,14). Base64 widens by one more.
        const std::size_t raio = base64 ? m : m - 1; // a Base64 form with the letters on either side
        std::size_t de = 0, ate = 0;
        bool aberta = false;
        for (const auto& [a, b] : leitura.Especiais()) {
            const std::size_t j0 = a >= raio ? a - raio : 0, j1 = std::min(lido.size(), b + raio);
            // Windows that overlap or touch are merged, so no stretch of the reading is searched
            // twice.
            if (aberta && j0 <= ate) {
                ate = std::max(ate, j1);
                continue;
            }
            if (aberta) agulha.Procurar(lido, de, ate, achou);
            de = j0;
            ate = j1;
            aberta = true;
        }
        if (aberta) agulha.Procurar(lido, de, ate, achou);
    }
    if (trechos.empty())
        return texto;
    // Spans are ordered by start, the longer first at equal starts, so the first span of each
    // group reaches furthest from that start.
    std::sort(trechos.begin(), trechos.end(), [](const Trecho& a, const Trecho& b) {
        return a.ini != b.ini ? a.ini < b.ini : a.fim > b.fim;
    });
    std::string r;
    r.reserve(texto.size());
    std::size_t feito = 0;
    for (std::size_t k = 0; k < trechos.size();) {
        std::size_t fim = trechos[k].fim;
        std::size_t j = k + 1;
        // Spans that overlap the current one are merged into it and widen its end; spans that
        // merely touch stay apart and get masks of their own.
        while (j < trechos.size() && trechos[j].ini < fim)
            fim = std::max(fim, trechos[j++].fim);
        r.append(texto, feito, trechos[k].ini - feito);
        // A merged group gets one mask, that of its first span's value, whatever other values it
        // covered.
        r += mascara(valores[trechos[k].valor].valor);
        feito = fim;
        k = j;
    }
    r.append(texto, feito, std::string::npos);
    return r;
}

// Any byte outside the alphabet, '=' and line breaks included, is skipped, so padding is optional;
// leftover bits at the end, fewer than eight, are dropped.
std::string DecodeBase64(const std::string& s) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string r;
    unsigned acc = 0;
    int bits = 0;
    for (char c : s) {
        int v = val(c);
        if (v < 0)
            continue;
        // acc keeps growing, but unsigned shifts drop its high bits and the & 0xFF below reads
        // only the newest eight.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            r += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return r;
}

namespace {
enum class Inflado { ok, invalido, grande };

// windowBits picks the format as zlib defines it: 16 + MAX_WBITS for gzip, MAX_WBITS for a zlib
// header, -MAX_WBITS for raw deflate. Output passes through a 16 KiB buffer and the limit is
// checked before each append, so no more than limite bytes are ever held.
Inflado Inflar(const std::string& s, int windowBits, std::size_t limite, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return Inflado::invalido;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    std::string r;
    char buf[16384];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return Inflado::invalido;
        }
        const std::size_t n = sizeof buf - z.avail_out;
        if (r.size() + n > limite) {
            inflateEnd(&z);
            return Inflado::grande;
        }
        r.append(buf, n);
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return Inflado::invalido;
    out = std::move(r);
    return Inflado::ok;
}
} // namespace

// Tries gzip when the magic bytes start the body, zlib when the first two bytes form a valid zlib
// header (method 8, value divisible by 31), and raw deflate when those fail or do not apply. A
// body under 2 bytes, too long for zlib's 32-bit length, or failing all three comes back
// unchanged; output over limite from any attempt raises.
std::string DecompressBody(const std::string& s, std::size_t limite) {
    if (s.size() < 2 || s.size() > UINT32_MAX)
        return s;
    const auto b0 = static_cast<unsigned char>(s[0]), b1 = static_cast<unsigned char>(s[1]);
    std::string out;
    Inflado r = Inflado::invalido;
    if (b0 == 0x1F && b1 == 0x8B)
        r = Inflar(s, 16 + MAX_WBITS, limite, out);
    if (r == Inflado::invalido && (b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0)
        r = Inflar(s, MAX_WBITS, limite, out);
    if (r == Inflado::invalido)
        r = Inflar(s, -MAX_WBITS, limite, out);
    if (r == Inflado::grande)
        throw EPixException("Resposta descompactada excede o limite de " + std::to_string(limite) + " bytes");
    return r == Inflado::ok ? out : s;
}

std::string TextoUtf8(const std::string& s) { return rtl::ValidUtf8(s); }

} // namespace pixpack
