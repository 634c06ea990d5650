#include "platform/pixpack/PixUtil.h"

#include "platform/rtl/SysUtils.h"

#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace pixpack {

namespace {
// Two-byte UTF-8 sequences of the Latin-1 supplement (C3 xx) and their plain letters.
struct Acento {
    unsigned char b;
    char letra;
};
constexpr Acento kAcentos[] = {
    {0x80, 'A'}, {0x81, 'A'}, {0x82, 'A'}, {0x83, 'A'}, {0x84, 'A'}, {0x85, 'A'}, {0x87, 'C'}, {0x88, 'E'},
    {0x89, 'E'}, {0x8A, 'E'}, {0x8B, 'E'}, {0x8C, 'I'}, {0x8D, 'I'}, {0x8E, 'I'}, {0x8F, 'I'}, {0x91, 'N'},
    {0x92, 'O'}, {0x93, 'O'}, {0x94, 'O'}, {0x95, 'O'}, {0x96, 'O'}, {0x99, 'U'}, {0x9A, 'U'}, {0x9B, 'U'},
    {0x9C, 'U'}, {0x9D, 'Y'}, {0xA0, 'a'}, {0xA1, 'a'}, {0xA2, 'a'}, {0xA3, 'a'}, {0xA4, 'a'}, {0xA5, 'a'},
    {0xA7, 'c'}, {0xA8, 'e'}, {0xA9, 'e'}, {0xAA, 'e'}, {0xAB, 'e'}, {0xAC, 'i'}, {0xAD, 'i'}, {0xAE, 'i'},
    {0xAF, 'i'}, {0xB1, 'n'}, {0xB2, 'o'}, {0xB3, 'o'}, {0xB4, 'o'}, {0xB5, 'o'}, {0xB6, 'o'}, {0xB9, 'u'},
    {0xBA, 'u'}, {0xBB, 'u'}, {0xBC, 'u'}, {0xBD, 'y'}, {0xBF, 'y'}};

// The value of one hex digit, or -1.
int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::string RemoverAcentos(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == 0xC3 && i + 1 < s.size()) {
            auto n = static_cast<unsigned char>(s[i + 1]);
            bool achou = false;
            for (const auto& a : kAcentos)
                if (a.b == n) {
                    r += a.letra;
                    achou = true;
                    break;
                }
            if (achou) {
                ++i;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

std::string CortarUtf8(const std::string& s, std::size_t n) {
    std::size_t pontos = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (pontos == n)
                break;
            ++pontos;
        }
    }
    return s.substr(0, i);
}

void ValidarUF(const std::string& s) {
    static constexpr const char* kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                           "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                           "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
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
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
        return {};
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
    for (; i + 2 < s.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(s[i]) << 16 | static_cast<unsigned char>(s[i + 1]) << 8 |
                           static_cast<unsigned char>(s[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            r += kAlfabeto[(v >> k) & 63];
    }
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
        bytes += static_cast<char>(a << 4 | b);
        return 3;
    }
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

// Every place of agulha in palheiro (Knuth-Morris-Pratt: linear whatever the two hold).
template <class F> void Ocorrencias(const std::string& palheiro, const std::string& agulha, F&& achou) {
    const std::size_t m = agulha.size();
    if (m == 0 || palheiro.size() < m)
        return;
    std::vector<std::size_t> falha(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && agulha[i] != agulha[k])
            k = falha[k - 1];
        if (agulha[i] == agulha[k])
            ++k;
        falha[i] = k;
    }
    for (std::size_t i = 0, k = 0; i < palheiro.size(); ++i) {
        while (k > 0 && palheiro[i] != agulha[k])
            k = falha[k - 1];
        if (palheiro[i] == agulha[k])
            ++k;
        if (k == m) {
            achou(i + 1 - m);
            k = falha[k - 1];
        }
    }
}

// The text with its escapes read; with origem, for each byte read where its unit begins in the text.
// True when any escape was read.
bool Ler(const std::string& texto, std::string& lido, std::vector<uint32_t>* origem) {
    bool temEscape = false;
    lido.clear();
    lido.reserve(texto.size());
    if (origem)
        origem->reserve(texto.size());
    std::string bytes;
    for (std::size_t i = 0; i < texto.size();) {
        std::size_t n = Escape(texto, i, bytes);
        if (n == 0) {
            n = 1;
            bytes.assign(1, texto[i]);
        } else
            temEscape = true;
        lido += bytes;
        if (origem)
            origem->insert(origem->end(), bytes.size(), static_cast<uint32_t>(i));
        i += n;
    }
    return temEscape;
}

} // namespace

std::string LerEscapes(const std::string& texto) {
    if (texto.find_first_of("\\%&") == std::string::npos)
        return texto;
    std::string lido;
    Ler(texto, lido, nullptr);
    return lido;
}

std::string MascararValores(const std::string& texto, const std::vector<std::string>& valores,
                            const std::function<std::string(const std::string&)>& mascara) {
    struct Trecho {
        std::size_t ini, fim, valor;
    };
    std::vector<Trecho> trechos;
    std::string lido;
    std::vector<uint32_t> origem;
    const bool temEscape = texto.find_first_of("\\%&") != std::string::npos && texto.size() < UINT32_MAX &&
                           Ler(texto, lido, &origem);
    for (std::size_t v = 0; v < valores.size(); ++v) {
        if (valores[v].empty())
            continue;
        std::string comMais = valores[v];
        std::replace(comMais.begin(), comMais.end(), ' ', '+');
        const std::string* const agulhas[] = {&valores[v], &comMais};
        for (const std::string* agulha : agulhas) {
            if (agulha == &comMais && comMais == valores[v])
                break;
            Ocorrencias(texto, *agulha, [&](std::size_t p) { trechos.push_back({p, p + agulha->size(), v}); });
            if (temEscape)
                Ocorrencias(lido, *agulha, [&](std::size_t p) {
                    std::size_t ultimo = p + agulha->size() - 1;
                    while (ultimo + 1 < origem.size() && origem[ultimo + 1] == origem[ultimo])
                        ++ultimo; // the rest of a character written as one escape
                    const std::size_t fim = ultimo + 1 < origem.size() ? origem[ultimo + 1] : texto.size();
                    trechos.push_back({origem[p], fim, v});
                });
        }
    }
    if (trechos.empty())
        return texto;
    std::sort(trechos.begin(), trechos.end(), [](const Trecho& a, const Trecho& b) {
        return a.ini != b.ini ? a.ini < b.ini : a.fim > b.fim;
    });
    std::string r;
    r.reserve(texto.size());
    std::size_t feito = 0;
    for (std::size_t k = 0; k < trechos.size();) {
        std::size_t fim = trechos[k].fim;
        std::size_t j = k + 1;
        while (j < trechos.size() && trechos[j].ini < fim)
            fim = std::max(fim, trechos[j++].fim);
        r.append(texto, feito, trechos[k].ini - feito);
        r += mascara(valores[trechos[k].valor]);
        feito = fim;
        k = j;
    }
    r.append(texto, feito, std::string::npos);
    return r;
}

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
