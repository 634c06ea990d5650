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
#include <unicode/uvernum.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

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
std::atomic<unsigned> passesDoIcu{0};

struct TUnicode {
    const icu::Normalizer2* Nfd = nullptr;
    const icu::Normalizer2* Nfc = nullptr;
    icu::UnicodeSet Sinais[std::size(kSinais)];
    // ICU's transliterators are not to be used by two threads at once; few texts need one (letters it
    // writes otherwise that the tables do not fold), so they take turns. It is made the first time a text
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

// ---- the tables ---------------------------------------------------------------------------------------

// The fold of the characters most texts hold outside ASCII, made from ICU when the module is built
// (rtl_foldtables writes detail::FoldTablesSource): the Latin-1 Supplement, Latin Extended-A and B, the IPA
// extensions, the modifier letters and the combining marks (U+0080..U+036F), and General Punctuation
// (U+2000..U+206F). For each character and each of the eight foldings of case, letters and signs
// (TTextFold::Upper, Ascii and Signs: its column), the characters ICU folds it to wherever it stands, or
// none where only ICU folding the run writes it rightly. Beside them, the letters the transliterator
// writes otherwise, so that a text that holds none is not given to it.
struct TFaixa {
    char32_t Primeiro, Ultimo;
};
constexpr TFaixa kFaixasDaTabela[] = {{0x80, 0x36F}, {0x2000, 0x206F}};
constexpr std::size_t kLugaresNaTabela = (0x36F - 0x80 + 1) + (0x206F - 0x2000 + 1);
// A fold the table holds is where its characters start among kDobrasFeitas, times eight, plus how many
// they are (at most seven); this one is a fold it does not hold.
constexpr uint16_t kForaDaTabela = 0xFFFF;

#ifdef ZP_FOLD_TABLES_MAKER
// rtl_foldtables makes the tables by the folding of ICU alone: it reads none.
constexpr bool kComTabelas = false;
constexpr char32_t kDobrasFeitas[1] = {};
constexpr uint16_t kTabelaFeita[kLugaresNaTabela][8] = {};
constexpr TFaixa kTransliteraveisFeitas[1] = {{1, 0}};
#else
constexpr bool kComTabelas = true;
#include "platform/rtl/FoldTables.inc"
#endif

// Where cp stands in the tables, or -1 outside them.
int LugarNaTabela(char32_t cp) {
    int antes = 0;
    for (const TFaixa& f : kFaixasDaTabela) {
        if (cp >= f.Primeiro && cp <= f.Ultimo) return antes + static_cast<int>(cp - f.Primeiro);
        antes += static_cast<int>(f.Ultimo - f.Primeiro + 1);
    }
    return -1;
}

std::size_t Coluna(const TTextFold& como) {
    return (como.Upper ? 1u : 0u) | (como.Ascii ? 2u : 0u) | (como.Signs ? 4u : 0u);
}

// Whether c is a letter the transliterator writes otherwise.
bool Transliteravel(UChar32 c) {
    const auto depois = std::upper_bound(std::begin(kTransliteraveisFeitas), std::end(kTransliteraveisFeitas),
                                         static_cast<char32_t>(c),
                                         [](char32_t x, const TFaixa& f) { return x < f.Primeiro; });
    return depois != std::begin(kTransliteraveisFeitas) && static_cast<char32_t>(c) <= (depois - 1)->Ultimo;
}

bool AlgumaTransliteravel(const icu::UnicodeString& t) {
    for (int32_t i = 0; i < t.length();) {
        const UChar32 c = t.char32At(i);
        i += U16_LENGTH(c);
        if (c >= 0x80 && Transliteravel(c)) return true;
    }
    return false;
}

// ---- folding by ICU -----------------------------------------------------------------------------------

// Decomposes t, sets its marks aside, writes its signs in ASCII where asked, composes it again and, where
// asked, writes its letters in ASCII: by the transliterator, where a letter outside ASCII is left and, with
// `atalhos`, only where one is left that it writes otherwise.
void Limpar(icu::UnicodeString& t, const TTextFold& como, bool atalhos) {
    const TUnicode& u = Unicode();
    passesDoIcu.fetch_add(1, std::memory_order_relaxed);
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
        if (como.Ascii && letra && (!atalhos || AlgumaTransliteravel(d))) u.Transliterar(d);
    }
    if (U_FAILURE(e)) throw Exception(std::string("Não foi possível converter o texto: ") + u_errorName(e));
    t = std::move(d);
}

// Whether Limpar leaves t as it is: t in both normal forms (nothing to decompose or compose), no mark to
// set aside, no sign to write in ASCII and no letter the transliterator writes otherwise where asked.
bool Limpo(const icu::UnicodeString& t, const TTextFold& como) {
    const TUnicode& u = Unicode();
    for (int32_t i = 0; i < t.length();) {
        const UChar32 c = t.char32At(i);
        i += U16_LENGTH(c);
        if (c < 0x80) continue;
        if (MarcaComum(c) || (como.Ascii && Transliteravel(c))) return false;
        for (std::size_t k = 0; como.Signs && k < std::size(kSinais); ++k)
            if (u.Sinais[k].contains(c)) return false;
    }
    UErrorCode e = U_ZERO_ERROR;
    const bool normal = u.Nfd->isNormalized(t, e) && u.Nfc->isNormalized(t, e);
    return normal && U_SUCCESS(e);
}

// One run of well-formed UTF-8 folded by ICU, as code points before TSaida writes them. Latin-ASCII comes
// before case folding and again after it and after upper case, as either may make a character it writes
// ("Ɩ" is "I" in ASCII, its lower case "ɩ" none; "ẚ" folds to "a" and U+02BE). With `atalhos`, the passes
// after case folding and after upper case are left out where they would leave the text as it is, and the
// transliterator where no letter is one it writes otherwise: most texts then take one pass, without it.
icu::UnicodeString DobrarPeloIcu(std::string_view trecho, const TTextFold& como, bool atalhos) {
    icu::UnicodeString t =
        icu::UnicodeString::fromUTF8(icu::StringPiece(trecho.data(), static_cast<int32_t>(trecho.size())));
    Limpar(t, como, atalhos);
    if (como.Upper) {
        t.foldCase();
        if (!atalhos || !Limpo(t, como)) Limpar(t, como, atalhos);
        t.toUpper(icu::Locale::getRoot());
        if (!atalhos || !Limpo(t, como)) Limpar(t, como, atalhos);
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

// The text folded by ICU a run of well-formed UTF-8 at a time, each byte that is not UTF-8 as
// TTextFold::Other says.
std::string DobrarPorTrechos(std::string_view s, const TTextFold& how, bool atalhos) {
    TSaida saida(how, s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t fim = i;
        char32_t cp = 0;
        for (std::size_t n; fim < s.size() && (n = DecodeUtf8(s, fim, cp)) != 0;)
            fim += n;
        if (fim > i) Escrever(DobrarPeloIcu(s.substr(i, fim - i), how, atalhos), saida);
        if (fim < s.size()) saida.ByteInvalido(s[fim++]);
        i = fim;
    }
    return std::move(saida).Texto();
}

// ---- folding by the tables ----------------------------------------------------------------------------

// Folds a text a character at a time, without ICU for the characters the tables hold: ASCII, marks set
// aside and letters that are an ASCII letter with marks ("José", "Conceic\u0327a\u0303o": most names), the
// signs and blanks of General Punctuation ("D’Ávila", "Rua 7 – Centro") and, in a folding into upper-case
// ASCII, every character of the Latin-1 Supplement and Latin Extended-A ("Strauß", "Łódź"); beyond the
// tables, marks and letters that are an ASCII letter with marks by ICU's properties, a character alone.
// False, with nothing written, for a text that holds one that only a run folded whole by ICU writes rightly.
bool DobrarPelaTabela(std::string_view texto, const TTextFold& como, TSaida& s) {
    const std::size_t coluna = Coluna(como);
    const TSaida::TPonto inicio = s.Ponto();
    const auto ascii = [&](char32_t c) { s.Caractere(como.Upper && c >= 'a' && c <= 'z' ? c - 32 : c); };
    const auto desistir = [&] {
        s.Voltar(inicio);
        return false;
    };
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
        if (const int lugar = LugarNaTabela(cp); lugar >= 0) {
            const uint16_t dobra = kTabelaFeita[lugar][coluna];
            if (dobra == kForaDaTabela) return desistir();
            for (std::size_t k = dobra >> 3, fim = k + (dobra & 7u); k < fim; ++k)
                s.Caractere(kDobrasFeitas[k]);
            continue;
        }
        const auto c = static_cast<UChar32>(cp);
        if (MarcaComum(c)) continue;
        bool base = Unicode().Nfd->getDecomposition(c, d) && d.char32At(0) < 0x80;
        for (int32_t k = 1; base && k < d.length(); k += U16_LENGTH(d.char32At(k)))
            base = MarcaComum(d.char32At(k));
        if (!base) return desistir();
        ascii(static_cast<char32_t>(d.char32At(0)));
    }
    return true;
}

// ---- making the tables --------------------------------------------------------------------------------

// What the tables hold for cp folded as `como` says (its Upper, Ascii and Signs; the rest is TSaida's): the
// code points ICU folds cp alone to, where ICU writes the same for cp wherever it stands; nothing elsewhere.
// That is so for
// - the marks set aside and the letters that are an ASCII character with marks: the marks are set aside
//   before anything else, and what is left is ASCII, which only case changes;
// - in a folding into upper-case ASCII, every character of the Latin-1 Supplement and Latin Extended-A,
//   whose letters Latin-ASCII writes one at a time;
// - a character whose decomposition is one character that is no letter (the transliterator reads letters
//   alone), has no case, is no mark set aside and never composes with another: signs, blanks, symbols and
//   controls.
std::optional<std::u32string> DobraSozinha(char32_t cp, const TTextFold& como) {
    const TUnicode& u = Unicode();
    icu::UnicodeString d;
    if (!u.Nfd->getDecomposition(static_cast<UChar32>(cp), d)) d.setTo(static_cast<UChar32>(cp));
    const UChar32 primeiro = d.char32At(0);
    bool fixa = primeiro < 0x80 || MarcaComum(primeiro);
    for (int32_t k = U16_LENGTH(primeiro); fixa && k < d.length(); k += U16_LENGTH(d.char32At(k)))
        fixa = MarcaComum(d.char32At(k));
    fixa = fixa || (como.Upper && como.Ascii && cp < 0x180);
    if (!fixa && d.countChar32() == 1)
        fixa = (U_GET_GC_MASK(primeiro) & U_GC_L_MASK) == 0 &&
               !u_hasBinaryProperty(primeiro, UCHAR_CHANGES_WHEN_CASEMAPPED) &&
               !u_hasBinaryProperty(primeiro, UCHAR_CHANGES_WHEN_CASEFOLDED) && !MarcaComum(primeiro) &&
               u.Nfc->isInert(primeiro);
    if (!fixa) return std::nullopt;
    std::string texto;
    AppendUtf8(texto, cp);
    const icu::UnicodeString f =
        DobrarPeloIcu(texto, {.Upper = como.Upper, .Ascii = como.Ascii, .Signs = como.Signs}, false);
    std::u32string r;
    for (int32_t i = 0; i < f.length(); i += U16_LENGTH(f.char32At(i)))
        r += static_cast<char32_t>(f.char32At(i));
    return r;
}

// Whether the transliterator writes the letter c alone otherwise.
bool TransliteradorMuda(UChar32 c) {
    icu::UnicodeString t(c);
    Unicode().Transliterar(t);
    return t != icu::UnicodeString(c);
}

std::string Hexadecimal(unsigned v, int algarismos) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*X", algarismos, v);
    return b;
}

} // namespace

namespace detail {
unsigned TransliteratorsMade() {
    return transliteradoresFeitos.load();
}
unsigned IcuPasses() {
    return passesDoIcu.load();
}
void ForgetTransliterator() {
    const TUnicode& u = Unicode();
    const std::lock_guard<std::mutex> vez(u.AsciiEmUso);
    u.Ascii.reset();
}
std::string FoldTextByIcu(std::string_view s, const TTextFold& how) {
    return DobrarPorTrechos(s, how, false);
}

std::string FoldTablesSource() {
    // The characters of every fold the table holds, one after the other: a fold found among those written
    // before is read there.
    std::u32string dobras;
    std::string tabela;
    for (const TFaixa& f : kFaixasDaTabela)
        for (char32_t cp = f.Primeiro; cp <= f.Ultimo; ++cp) {
            tabela += "    {";
            for (std::size_t coluna = 0; coluna < 8; ++coluna) {
                const TTextFold como{
                    .Upper = (coluna & 1) != 0, .Ascii = (coluna & 2) != 0, .Signs = (coluna & 4) != 0};
                const std::optional<std::u32string> d = DobraSozinha(cp, como);
                unsigned v = kForaDaTabela;
                if (d && d->size() <= 7) {
                    std::size_t onde = dobras.find(*d);
                    if (onde == std::u32string::npos) {
                        onde = dobras.size();
                        dobras += *d;
                    }
                    if (onde >= kForaDaTabela >> 3)
                        throw Exception("As dobras da tabela de caracteres não cabem nos seus índices");
                    v = static_cast<unsigned>(onde << 3 | d->size());
                }
                tabela += Hexadecimal(v, 4) + (coluna < 7 ? ", " : "},");
            }
            tabela += " // U+" + Hexadecimal(cp, 4).substr(2) + "\n";
        }
    std::string fonte =
        "// The fold tables of platform/rtl/Unicode.cpp, made by rtl_foldtables from ICU " U_ICU_VERSION
        ".\n// Not to be edited: the build makes them again.\n\n"
        "constexpr char32_t kDobrasFeitas[] = {";
    for (std::size_t k = 0; k < dobras.size(); ++k)
        fonte += (k % 12 ? " " : "\n    ") + Hexadecimal(dobras[k], 4) + ",";
    fonte += "\n};\n\nconstexpr uint16_t kTabelaFeita[kLugaresNaTabela][8] = {\n" + tabela + "};\n\n";
    // The letters the transliterator writes otherwise, as ranges.
    fonte += "constexpr TFaixa kTransliteraveisFeitas[] = {\n";
    UChar32 primeiro = -1, ultimo = -1;
    const auto faixa = [&] {
        if (primeiro >= 0)
            fonte += "    {" + Hexadecimal(primeiro, 4) + ", " + Hexadecimal(ultimo, 4) + "},\n";
    };
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if ((U_GET_GC_MASK(c) & U_GC_L_MASK) == 0 || !TransliteradorMuda(c)) continue;
        if (c != ultimo + 1) {
            faixa();
            primeiro = c;
        }
        ultimo = c;
    }
    faixa();
    return fonte + "};\n";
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
    if (kComTabelas && DobrarPelaTabela(s, how, saida)) return std::move(saida).Texto();
    return DobrarPorTrechos(s, how, kComTabelas);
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
