#include "platform/rtl/Unicode.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Utf8.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace rtl {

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
// write the quotes as '"' and the guillemets as "<<", where a BR Code has always had '\''. They are read
// after the decomposition, so that a character whose canonical form is one (U+1FFD, U+00B4) folds as it.
struct TSinal {
    const char16_t* Conjunto;
    char Ascii;
};
constexpr TSinal kSinais[] = {
    // apostrophes, primes, single and double quotes and guillemets, the acute and grave accents written
    // alone, the half rings written as apostrophes ("ẚ" upper-cased is "A" and U+02BE)
    {u"[\u00AB\u00B4\u00BB\u02B9\u02BB-\u02BF\u02CA\u02CB\u2018-\u201F\u2032-\u2037\u2039\u203A\uFF07]", '\''},
    {u"[\u2010-\u2015\u2212\uFE58\uFE63\uFF0D]", '-'}, // hyphens, dashes and the minus sign
    {u"[\u00AA]", 'a'},                                // the ordinal indicators
    {u"[\u00BA]", 'o'},
    {u"[:Zs:]", ' '},
};

std::atomic<unsigned> transliteradoresFeitos{0};

struct TUnicode {
    const icu::Normalizer2* Nfd = nullptr;
    const icu::Normalizer2* Nfc = nullptr;
    icu::UnicodeSet Sinais[std::size(kSinais)];
    // ICU's transliterators are not to be used by two threads at once; few texts need one (letters that
    // lose no mark and are still outside ASCII), so they take turns. It is made the first time a text
    // needs it: making it costs more than folding thousands of names.
    mutable std::unique_ptr<icu::Transliterator> Ascii;
    mutable std::mutex AsciiEmUso;

    TUnicode() {
        UErrorCode e = U_ZERO_ERROR;
        Nfd = icu::Normalizer2::getNFDInstance(e);
        Nfc = icu::Normalizer2::getNFCInstance(e);
        for (std::size_t k = 0; k < std::size(kSinais); ++k)
            Sinais[k].applyPattern(icu::UnicodeString(kSinais[k].Conjunto), e).freeze();
        if (U_FAILURE(e) || !Nfd || !Nfc)
            throw Exception(std::string("Não foi possível iniciar a biblioteca ICU: ") + u_errorName(e));
    }

    // The letters of t in ASCII where Latin-ASCII has a form for them.
    void Transliterar(icu::UnicodeString& t) const {
        const std::lock_guard<std::mutex> vez(AsciiEmUso);
        if (!Ascii) {
            UErrorCode e = U_ZERO_ERROR;
            std::unique_ptr<icu::Transliterator> a(
                icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, e));
            // Only letters are transliterated: the other characters are each folding's own to write.
            if (U_SUCCESS(e)) a->adoptFilter(new icu::UnicodeSet(icu::UnicodeString(u"[:L:]"), e));
            if (U_FAILURE(e) || !a)
                throw Exception(std::string("Não foi possível iniciar a biblioteca ICU: ") + u_errorName(e));
            Ascii = std::move(a);
            ++transliteradoresFeitos;
        }
        Ascii->transliterate(t);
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

// What is kept of a character where TTextFold::Letters asks for letters and digits alone.
bool LetraOuAlgarismo(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Writes the folded characters, each as TTextFold::Other, TTextFold::Letters and TTextFold::Blanks say.
class TSaida {
public:
    TSaida(const TTextFold& como, std::size_t tamanho) : como_(como) { r_.reserve(tamanho); }
    void Caractere(char32_t c) {
        if (como_.Letters && !LetraOuAlgarismo(c)) return;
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
    // Where the text written stands, to go back to.
    struct TPonto {
        std::size_t Tamanho;
        bool Branco;
    };
    TPonto Ponto() const { return {r_.size(), branco_}; }
    void Voltar(const TPonto& p) {
        r_.resize(p.Tamanho);
        branco_ = p.Branco;
    }

private:
    void Separar() {
        if (branco_ && !r_.empty()) r_ += ' ';
        branco_ = false;
    }
    const TTextFold& como_;
    std::string r_;
    bool branco_ = false;
};

// Decomposes t, sets its marks aside, writes its signs in ASCII where asked, composes it again and, where
// asked, writes its letters in ASCII (the transliterator only where a letter outside ASCII is left).
void Limpar(icu::UnicodeString& t, const TTextFold& como) {
    const TUnicode& u = Unicode();
    UErrorCode e = U_ZERO_ERROR;
    icu::UnicodeString d = u.Nfd->normalize(t, e);
    bool ascii = true, letra = false; // whether what is left is ASCII; whether a letter outside it is
    int32_t w = 0;
    for (int32_t i = 0; i < d.length();) {
        UChar32 c = d.char32At(i);
        i += U16_LENGTH(c);
        if (c >= 0x80 && MarcaComum(c)) continue;
        for (std::size_t k = 0; como.Signs && c >= 0x80 && k < std::size(kSinais); ++k)
            if (u.Sinais[k].contains(c)) c = static_cast<unsigned char>(kSinais[k].Ascii);
        if (c < 0x80) {
            d.setCharAt(w++, static_cast<char16_t>(c));
            continue;
        }
        ascii = false;
        letra = letra || u_isalpha(c);
        if (U16_LENGTH(c) == 1) {
            d.setCharAt(w++, static_cast<char16_t>(c));
        } else {
            d.setCharAt(w++, U16_LEAD(c));
            d.setCharAt(w++, U16_TRAIL(c));
        }
    }
    d.truncate(w);
    if (!ascii) {
        d = u.Nfc->normalize(d, e);
        if (como.Ascii && letra) u.Transliterar(d);
    }
    if (U_FAILURE(e)) throw Exception(std::string("Não foi possível converter o texto: ") + u_errorName(e));
    t = std::move(d);
}

// One run of well-formed UTF-8 folded by ICU, as code points before TSaida writes them. Latin-ASCII comes
// before case folding and again after it and after upper case, as either may make a character it writes
// ("Ɩ" is "I" in ASCII, its lower case "ɩ" none; "ẚ" folds to "a" and U+02BE).
icu::UnicodeString DobrarPeloIcu(std::string_view trecho, const TTextFold& como) {
    icu::UnicodeString t =
        icu::UnicodeString::fromUTF8(icu::StringPiece(trecho.data(), static_cast<int32_t>(trecho.size())));
    Limpar(t, como);
    if (como.Upper) {
        t.foldCase();
        Limpar(t, como);
        t.toUpper(icu::Locale::getRoot());
        Limpar(t, como);
    }
    return t;
}

// Writes the code points ICU folded.
void Escrever(const icu::UnicodeString& d, TSaida& s) {
    for (int32_t i = 0; i < d.length();) {
        const UChar32 c = d.char32At(i);
        i += U16_LENGTH(c);
        s.Caractere(static_cast<char32_t>(c));
    }
}

// The fold of the characters most texts hold outside ASCII, made once from ICU and kept: the Latin-1
// Supplement, Latin Extended-A and B, the IPA extensions, the modifier letters and the combining marks
// (U+0080..U+036F). For each, what the marks set aside leave of it, for any folding: nothing (a mark),
// an ASCII character ("é" "e", "Ç" "C") or a character the table does not fold. And, for the foldings into
// upper-case ASCII, its whole fold ("ß" "SS", "Ø" "O", "ª" "A" with the signs).
constexpr char32_t kFimDaTabela = 0x370;
constexpr char kMarca = 1, kNenhuma = 0;

struct TTabela {
    char Base[kFimDaTabela - 0x80]; // kMarca, kNenhuma or the ASCII character

    TTabela() {
        const TUnicode& u = Unicode();
        icu::UnicodeString d;
        for (char32_t cp = 0x80; cp < kFimDaTabela; ++cp) {
            const auto c = static_cast<UChar32>(cp);
            char& b = Base[cp - 0x80];
            b = kNenhuma;
            if (MarcaComum(c)) {
                b = kMarca;
            } else if (u.Nfd->getDecomposition(c, d) && d.char32At(0) < 0x80) {
                bool marcas = true;
                for (int32_t k = 1; k < d.length(); k += U16_LENGTH(d.char32At(k)))
                    marcas = marcas && MarcaComum(d.char32At(k));
                if (marcas) b = static_cast<char>(d.char32At(0));
            }
        }
    }
};

const TTabela& Tabela() {
    static const TTabela t;
    return t;
}

// The whole folds into upper-case ASCII, with the signs and without, each made the first time it is read
// (a letter's may need the transliterator, which no other letter must make).
class TMaiusculas {
public:
    static constexpr char32_t kFim = 0x180; // the Latin-1 Supplement and Latin Extended-A

    const std::u32string& Dobra(bool sinais, char32_t cp) {
        const std::size_t k = cp - 0x80;
        if (!feita_[sinais][k].load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> vez(fazendo_);
            if (!feita_[sinais][k].load(std::memory_order_relaxed)) {
                std::string l;
                AppendUtf8(l, cp);
                const icu::UnicodeString d = DobrarPeloIcu(l, {.Upper = true, .Ascii = true, .Signs = sinais});
                for (int32_t i = 0; i < d.length(); i += U16_LENGTH(d.char32At(i)))
                    dobra_[sinais][k] += static_cast<char32_t>(d.char32At(i));
                feita_[sinais][k].store(true, std::memory_order_release);
            }
        }
        return dobra_[sinais][k];
    }

private:
    std::atomic<bool> feita_[2][kFim - 0x80] = {};
    std::u32string dobra_[2][kFim - 0x80];
    std::mutex fazendo_;
};

TMaiusculas& Maiusculas() {
    static TMaiusculas m;
    return m;
}

// Folds a text a character at a time, without ICU for the characters the tables hold: ASCII, marks set
// aside and letters that are an ASCII letter with marks ("José", "Conceic\u0327a\u0303o": most names), and
// in a folding into upper-case ASCII every character of the Latin-1 Supplement and Latin Extended-A; other
// characters by ICU's properties, a character alone. False, with nothing written, for a text that holds
// one that only a run folded whole by ICU writes rightly.
bool DobrarPelaTabela(std::string_view texto, const TTextFold& como, TSaida& s) {
    const TTabela& tabela = Tabela();
    const bool maiusculasAscii = como.Upper && como.Ascii;
    const TSaida::TPonto inicio = s.Ponto();
    const auto ascii = [&](char32_t c) { s.Caractere(como.Upper && c >= 'a' && c <= 'z' ? c - 32 : c); };
    icu::UnicodeString d;
    for (std::size_t i = 0; i < texto.size();) {
        const auto b0 = static_cast<unsigned char>(texto[i]);
        if (b0 < 0x80) {
            ascii(b0);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(texto, i, cp);
        if (n == 0) {
            s.ByteInvalido(texto[i++]);
            continue;
        }
        i += n;
        if (cp < kFimDaTabela && tabela.Base[cp - 0x80] != kNenhuma) {
            if (tabela.Base[cp - 0x80] != kMarca) ascii(static_cast<unsigned char>(tabela.Base[cp - 0x80]));
            continue;
        }
        if (maiusculasAscii && cp < TMaiusculas::kFim) {
            for (const char32_t c : Maiusculas().Dobra(como.Signs, cp))
                ascii(c);
            continue;
        }
        const auto c = static_cast<UChar32>(cp);
        if (cp >= kFimDaTabela && MarcaComum(c)) continue;
        bool base = cp >= kFimDaTabela && Unicode().Nfd->getDecomposition(c, d) && d.char32At(0) < 0x80;
        for (int32_t k = 1; base && k < d.length(); k += U16_LENGTH(d.char32At(k)))
            base = MarcaComum(d.char32At(k));
        if (!base) {
            s.Voltar(inicio);
            return false;
        }
        ascii(static_cast<char32_t>(d.char32At(0)));
    }
    return true;
}

// The text folded by ICU a run of well-formed UTF-8 at a time, each byte that is not UTF-8 as
// TTextFold::Other says.
std::string DobrarPorTrechos(std::string_view s, const TTextFold& how) {
    TSaida saida(how, s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t fim = i;
        char32_t cp = 0;
        for (std::size_t n; fim < s.size() && (n = DecodeUtf8(s, fim, cp)) != 0;)
            fim += n;
        if (fim > i) Escrever(DobrarPeloIcu(s.substr(i, fim - i), how), saida);
        if (fim < s.size()) saida.ByteInvalido(s[fim++]);
        i = fim;
    }
    return std::move(saida).Texto();
}

} // namespace

namespace detail {
unsigned TransliteratorsMade() {
    return transliteradoresFeitos.load();
}
void ForgetTransliterator() {
    const TUnicode& u = Unicode();
    const std::lock_guard<std::mutex> vez(u.AsciiEmUso);
    u.Ascii.reset();
}
std::string FoldTextByIcu(std::string_view s, const TTextFold& how) {
    return DobrarPorTrechos(s, how);
}
} // namespace detail

std::string FoldText(std::string_view s, const TTextFold& how) {
    TSaida saida(how, s.size());
    if (IsAscii(s)) { // no ICU for ASCII: case and blanks alone
        for (const char ch : s)
            saida.Caractere(how.Upper && ch >= 'a' && ch <= 'z' ? static_cast<char32_t>(ch - 32)
                                                                : static_cast<char32_t>(ch));
        return std::move(saida).Texto();
    }
    if (DobrarPelaTabela(s, how, saida)) return std::move(saida).Texto();
    return DobrarPorTrechos(s, how);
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

std::string ComparableName(std::string_view s) {
    return FoldText(s, {.Upper = true, .Ascii = true, .Signs = true, .Blanks = true, .Letters = true});
}

std::string FieldText(std::string_view s) {
    return FoldText(s, {.Upper = true, .Ascii = true, .Other = TTextFold::Blank});
}

} // namespace rtl
