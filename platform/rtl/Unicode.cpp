#include "platform/rtl/Unicode.h"

#include "platform/rtl/Exceptions.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace rtl {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t n = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

namespace {
// Whether the 32 bytes at p are all below 0x80.
bool AsciiRun32(const char* p) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    return ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) == 0;
}
} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, thirty-two bytes at a time, then eight.
        while (i + 32 <= bytes.size() && AsciiRun32(bytes.data() + i))
            i += 32;
        while (i + 8 <= bytes.size()) {
            uint64_t w = 0;
            std::memcpy(&w, bytes.data() + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (i >= bytes.size()) break;
        char32_t cp = 0;
        const size_t n = DecodeUtf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool IsAscii(std::string_view s) {
    const char* p = s.data();
    size_t n = s.size();
    // Thirty-two bytes at a time, then eight.
    for (; n >= 32; p += 32, n -= 32)
        if (!AsciiRun32(p)) return false;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; n; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

size_t Utf8Fit(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s.size();
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

size_t Utf8Prefix(std::string_view s, size_t chars) {
    size_t seen = 0, i = 0;
    // Runs of ASCII, a character a byte, eight bytes at a time.
    while (seen + 8 <= chars && i + 8 <= s.size()) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ULL) break;
        seen += 8;
        i += 8;
    }
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == chars) return i;
    return s.size();
}

char32_t SimpleUpperCase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

char32_t SimpleLowerCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// ---- folding ------------------------------------------------------------------------------------------

namespace {

// The signs TTextFold::Signs writes in ASCII, as ICU sets. Latin-ASCII writes letters only here: it would
// write the quotes as '"' and the guillemets as "<<", where a BR Code has always had '\''.
struct TSinal {
    const char16_t* Conjunto;
    char Ascii;
};
constexpr TSinal kSinais[] = {
    // apostrophes, primes, single and double quotes and guillemets, the acute and grave accents written alone
    {u"[\u00AB\u00B4\u00BB\u02B9\u02BB\u02BC\u02BD\u02CA\u02CB\u2018-\u201F\u2032-\u2037\u2039\u203A\uFF07]",
     '\''},
    {u"[\u2010-\u2015\u2212\uFE58\uFE63\uFF0D]", '-'}, // hyphens, dashes and the minus sign
    {u"[\u00AA]", 'a'},                                // the ordinal indicators
    {u"[\u00BA]", 'o'},
    {u"[:Zs:]", ' '},
};

struct TUnicode {
    const icu::Normalizer2* Nfd = nullptr;
    const icu::Normalizer2* Nfc = nullptr;
    icu::UnicodeSet Sinais[std::size(kSinais)];
    // ICU's transliterators are not to be used by two threads at once; few texts need one (letters that
    // lose no mark and are still outside ASCII), so they take turns.
    std::unique_ptr<icu::Transliterator> Ascii;
    mutable std::mutex AsciiEmUso;

    TUnicode() {
        UErrorCode e = U_ZERO_ERROR;
        Nfd = icu::Normalizer2::getNFDInstance(e);
        Nfc = icu::Normalizer2::getNFCInstance(e);
        for (std::size_t k = 0; k < std::size(kSinais); ++k)
            Sinais[k].applyPattern(icu::UnicodeString(kSinais[k].Conjunto), e).freeze();
        Ascii.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, e));
        // Only letters are transliterated: the other characters are each folding's own to write.
        if (U_SUCCESS(e)) Ascii->adoptFilter(new icu::UnicodeSet(icu::UnicodeString(u"[:L:]"), e));
        if (U_FAILURE(e) || !Nfd || !Nfc || !Ascii)
            throw Exception(std::string("Não foi possível iniciar a biblioteca ICU: ") + u_errorName(e));
    }
};

const TUnicode& Unicode() {
    static const TUnicode u;
    return u;
}

// A mark set aside: a nonspacing or enclosing mark of the script Inherited (the combining diacritical
// marks and their supplements, the marks for symbols, the half marks, the variation selectors).
bool MarcaComum(UChar32 c) {
    const int8_t tipo = u_charType(c);
    if (tipo != U_NON_SPACING_MARK && tipo != U_ENCLOSING_MARK) return false;
    UErrorCode e = U_ZERO_ERROR;
    return uscript_getScript(c, &e) == USCRIPT_INHERITED;
}

// Writes the folded characters, each as TTextFold::Other and TTextFold::Blanks say.
class TSaida {
public:
    TSaida(const TTextFold& como, std::size_t tamanho) : como_(como) { r_.reserve(tamanho); }
    void Caractere(char32_t c) {
        if (c < 0x20 || c >= 0x7F) {
            if (como_.Other == TTextFold::Drop) return;
            if (como_.Other == TTextFold::Blank) c = ' ';
        }
        const bool branco = c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) // no ICU call for ASCII
                                     : u_isUWhiteSpace(static_cast<UChar32>(c));
        if (como_.Blanks && branco) {
            branco_ = true;
            return;
        }
        Separar();
        AppendUtf8(r_, c);
    }
    void ByteInvalido(char b) { // a byte that is not UTF-8
        if (como_.Other == TTextFold::Drop) return;
        Separar();
        r_ += como_.Other == TTextFold::Blank ? ' ' : b;
    }
    std::string Texto() && { return std::move(r_); }

private:
    void Separar() {
        if (branco_ && !r_.empty()) r_ += ' ';
        branco_ = false;
    }
    const TTextFold& como_;
    std::string r_;
    bool branco_ = false;
};

// Folds a run of well-formed UTF-8 that holds nothing but ASCII, marks set aside and letters that are an
// ASCII letter with marks ("José", "Conceic\u0327a\u0303o": most names), a character at a time, into r,
// without converting the text; false, r as it was, for any other run.
bool DobrarLetrasComMarcas(std::string_view trecho, bool maiusculas, std::string& r) {
    const TUnicode& u = Unicode();
    const std::size_t antes = r.size();
    const auto desistir = [&] {
        r.resize(antes);
        return false;
    };
    // A mark the folding sets aside here as it would on the whole text: case folding makes a letter of
    // one (U+0345).
    const auto marca = [&](UChar32 c) {
        return MarcaComum(c) && !(maiusculas && u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED));
    };
    icu::UnicodeString d;
    for (std::size_t i = 0; i < trecho.size();) {
        char32_t cp = 0;
        i += std::max<std::size_t>(DecodeUtf8(trecho, i, cp), 1);
        UChar32 c = static_cast<UChar32>(cp);
        if (c >= 0x80) {
            if (marca(c)) continue;
            if (!u.Nfd->getDecomposition(c, d) || d.char32At(0) >= 0x80) return desistir();
            for (int32_t k = U16_LENGTH(d.char32At(0)); k < d.length(); k += U16_LENGTH(d.char32At(k)))
                if (!marca(d.char32At(k))) return desistir();
            c = d.char32At(0);
        }
        r += static_cast<char>(maiusculas && c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return true;
}

// Folds one run of well-formed UTF-8 into s.
void DobrarTrecho(std::string_view trecho, const TTextFold& como, TSaida& s) {
    const TUnicode& u = Unicode();
    if (std::string simples; DobrarLetrasComMarcas(trecho, como.Upper, simples)) {
        for (const char ch : simples)
            s.Caractere(static_cast<unsigned char>(ch));
        return;
    }
    UErrorCode e = U_ZERO_ERROR;
    icu::UnicodeString t = icu::UnicodeString::fromUTF8(icu::StringPiece(trecho.data(), static_cast<int32_t>(trecho.size())));
    if (como.Signs) {
        icu::UnicodeString r;
        for (int32_t i = 0; i < t.length();) {
            const UChar32 c = t.char32At(i);
            i += U16_LENGTH(c);
            const TSinal* sinal = nullptr;
            for (std::size_t k = 0; c > 0x7F && !sinal && k < std::size(kSinais); ++k)
                if (u.Sinais[k].contains(c)) sinal = &kSinais[k];
            if (sinal)
                r.append(static_cast<char16_t>(sinal->Ascii));
            else
                r.append(c);
        }
        t = std::move(r);
    }
    if (como.Upper) t.foldCase();
    icu::UnicodeString d = u.Nfd->normalize(t, e);
    bool ascii = true, letra = false; // whether what is left is ASCII; whether a letter outside it is
    int32_t w = 0;
    for (int32_t i = 0; i < d.length();) {
        const UChar32 c = d.char32At(i);
        const int32_t n = U16_LENGTH(c);
        i += n;
        if (c < 0x80) {
            d.setCharAt(w++, static_cast<char16_t>(c));
            continue;
        }
        if (MarcaComum(c)) continue;
        ascii = false;
        letra = letra || u_isalpha(c);
        if (n == 1) {
            d.setCharAt(w++, static_cast<char16_t>(c));
        } else {
            d.setCharAt(w++, U16_LEAD(c));
            d.setCharAt(w++, U16_TRAIL(c));
        }
    }
    d.truncate(w);
    if (!ascii) {
        d = u.Nfc->normalize(d, e);
        if (como.Ascii && letra) {
            const std::lock_guard<std::mutex> vez(u.AsciiEmUso);
            u.Ascii->transliterate(d);
        }
    }
    if (como.Upper) d.toUpper(icu::Locale::getRoot());
    if (U_FAILURE(e)) throw Exception(std::string("Não foi possível converter o texto: ") + u_errorName(e));
    for (int32_t i = 0; i < d.length();) {
        const UChar32 c = d.char32At(i);
        i += U16_LENGTH(c);
        s.Caractere(static_cast<char32_t>(c));
    }
}

} // namespace

std::string FoldText(std::string_view s, const TTextFold& how) {
    TSaida saida(how, s.size());
    if (IsAscii(s)) { // no ICU for ASCII: case and blanks alone
        for (const char ch : s)
            saida.Caractere(how.Upper && ch >= 'a' && ch <= 'z' ? static_cast<char32_t>(ch - 32)
                                                                : static_cast<char32_t>(ch));
        return std::move(saida).Texto();
    }
    for (std::size_t i = 0; i < s.size();) {
        std::size_t fim = i;
        char32_t cp = 0;
        for (std::size_t n; fim < s.size() && (n = DecodeUtf8(s, fim, cp)) != 0;)
            fim += n;
        if (fim > i) DobrarTrecho(s.substr(i, fim - i), how, saida);
        if (fim < s.size()) saida.ByteInvalido(s[fim++]);
        i = fim;
    }
    return std::move(saida).Texto();
}

std::string StripMarks(std::string_view s) {
    return FoldText(s, {});
}

std::string ComparableText(std::string_view s) {
    return FoldText(s, {.Upper = true, .Ascii = true, .Signs = true, .Blanks = true});
}

std::string AsciiText(std::string_view s) {
    return FoldText(s, {.Ascii = true, .Signs = true, .Other = TTextFold::Drop});
}

std::string FieldText(std::string_view s) {
    return FoldText(s, {.Upper = true, .Ascii = true, .Other = TTextFold::Blank});
}

} // namespace rtl
