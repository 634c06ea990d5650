#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/rtl/Utf8.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace rtl;

namespace {

TEST(Text, TrimRemovesControlsAndBlanksButNotHighBytes) {
    EXPECT_EQ(Trim(" \t\r\n abc \x01\x1f"), "abc");
    EXPECT_EQ(Trim("\xC3\xA7\xC3\xA3"), "\xC3\xA7\xC3\xA3"); // "çã": UTF-8 bytes are above the blank
    EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(TrimLeft("  a  "), "a  ");
    EXPECT_EQ(TrimRight("  a  "), "  a");
    EXPECT_EQ(TrimRight("\xA0"), "\xA0");
}

TEST(Text, CopyIsOneBasedAndClamped) {
    const struct {
        int64_t index, count;
        const char* expected;
    } cases[] = {
        {1, 3, "abc"},
        {2, 2, "bc"},
        {4, 10, "def"},
        {6, 1, "f"},
        {7, 1, ""},
        {100, 5, ""},
        {0, 2, "ab"},
        {-5, 2, "ab"},
        {3, 0, ""},
        {3, -1, ""},
        {1, INT64_MAX, "abcdef"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
    }
    EXPECT_EQ(Pos("cd", "abcdef"), 3);
    EXPECT_EQ(Pos("x", "abcdef"), 0);
    EXPECT_EQ(Pos("", "abcdef"), 0);
}

TEST(Text, CaseConversion) {
    EXPECT_EQ(UpperCase("ação Zz"), "AçãO ZZ"); // a..z only
    EXPECT_EQ(LowerCase("AÇÃO Zz"), "aÇÃo zz");
    EXPECT_EQ(AnsiUpperCase("ação àéîõü ñ ÿ ß ÷"), "AÇÃO ÀÉÎÕÜ Ñ Ÿ ß ÷");
    EXPECT_EQ(AnsiLowerCase("AÇÃO ÀÉÎÕÜ Ñ Ÿ ×"), "ação àéîõü ñ ÿ ×");
    EXPECT_EQ(AnsiUpperCase("a\xE7"
                            "b"),
              "A\xE7"
              "B"); // a stray Latin-1 byte stays
    EXPECT_TRUE(SameText("Expedição", "EXPEDIção"));
    EXPECT_FALSE(SameText("ação", "AÇÃO"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_TRUE(StartsText("*bde*", "*BDE*USER NAME"));
}

TEST(Text, StringReplace) {
    EXPECT_EQ(StringReplace("a.b.c", ".", "", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("a.b.c", ".", "-", 0), "a-b.c");
    EXPECT_EQ(StringReplace("*BDE*x*bde*", "*bde*", "", rfReplaceAll | rfIgnoreCase), "x");
    EXPECT_EQ(StringReplace("Ação AÇÃO", "ação", "x", rfReplaceAll | rfIgnoreCase), "x x");
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa"); // no re-scan of replaced text
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    EXPECT_EQ(StringOfChar('0', 3), "000");
    EXPECT_EQ(StringOfChar('0', -1), "");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
}

TEST(FormatMaskText, MasksOfTheModule) {
    const struct {
        const char* mask;
        const char* value;
        const char* expected;
    } cases[] = {
        {"!000\\.000\\.000\\-00;0; ", "12345678901", "123.456.789-01"},
        {"!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195", "12.345.678/0001-95"},
        {"00000-000;0; ", "12345678", "12345-678"},
        // A short value: with "!" it fills the last positions, without it the first ones.
        {"!000\\.000\\.000\\-00;0; ", "123", "   .   .  1-23"},
        {"00000-000;0; ", "123", "123  -   "},
        {"00000-000;0;_", "123", "123__-___"},
        // A long value keeps its extra characters: at the end, or with "!" at the start.
        {"00000-000;0; ", "1234567890", "12345-67890"},
        {"!000\\.000\\.000\\-00;0; ", "012345678901", "0123.456.789-01"},
        {"", "abc", "abc"},
        {">LL<ll;0;_", "abCD", "abCD"},
        {"(00) 0000-0000;1;_", "(11) 2345-6789", "(11) 2345-6789"},
        {"99/99;0;_", "1231", "12/31"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMaskText(c.mask, c.value), c.expected) << c.mask << " / " << c.value;
    }
}

TEST(Encoding, Windows1252AndLatin1) {
    EXPECT_EQ(Windows1252ToUtf8("a\xE7\xE3o \x80 \x93x\x94"), "ação € “x”");
    EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");
    EXPECT_EQ(Utf8ToWindows1252("ação € “x” 中"), "a\xE7\xE3o \x80 \x93x\x94 ?");
    EXPECT_EQ(Utf8ToWindows1252("\xFF"), "?"); // not UTF-8
    EXPECT_EQ(Latin1ToUtf8("\xE9\x80"), "é\xC2\x80");
}

TEST(Encoding, TextsForFilesAreUtf8WithoutTheControlsXmlCannotHold) {
    using namespace std::string_literals;
    const struct {
        std::string in, utf8, file;
    } cases[] = {
        {"JOSÉ ação €", "JOSÉ ação €", "JOSÉ ação €"},                     // UTF-8 stays
        {"JOS\xC9 \x93" "A\xC7\xC3O\x94", "JOSÉ “AÇÃO”", "JOSÉ “AÇÃO”"},    // Windows-1252 read as such
        {"A\0B"s, "A\0B"s, "A B"},                                         // NUL cuts nothing
        {"a\x01\x1F\x7F\t\r\nb", "a\x01\x1F\x7F\t\r\nb", "a  \x7F\t\r\nb"}, // tab and line breaks stay
        {"x\xEF\xBF\xBEy\xEF\xBF\xBF", "x\xEF\xBF\xBEy\xEF\xBF\xBF", "x y "}, // U+FFFE, U+FFFF
        {"S\xC3O\0\x02"s, "SÃO\0\x02"s, "SÃO  "},                          // both at once
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate is no UTF-8
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.utf8) << c.in;
        EXPECT_EQ(FileText(c.in), c.file) << c.in;
        EXPECT_TRUE(IsValidUtf8(FileText(c.in)));
    }
}

TEST(Encoding, IsAsciiFindsAHighByteAnywhereInTheWordsAndTheTail) {
    EXPECT_TRUE(IsAscii(""));
    EXPECT_TRUE(IsAscii(std::string("\0\x7F abcdefghijklmnopq", 20)));
    // A high byte at each place of a 17-byte text: in the first word, at its last byte, in the second
    // word, and alone in the tail.
    for (size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{15}, size_t{16}}) {
        std::string s(17, 'a');
        s[at] = '\x80';
        EXPECT_FALSE(IsAscii(s)) << at;
        s[at] = '\xFF';
        EXPECT_FALSE(IsAscii(s)) << at;
    }
    EXPECT_FALSE(IsAscii("ação"));
    // The same at every place of a text read 32 bytes at a time, then a word, then its tail.
    for (size_t at = 0; at < 77; ++at) {
        std::string s(77, 'a');
        s[at] = '\x80';
        EXPECT_FALSE(IsAscii(s)) << at;
    }
    EXPECT_TRUE(IsAscii(std::string(77, '\x7F')));
}

// A character of two bytes is UTF-8 and a byte of no character is not, at every place of a text of ASCII
// read in runs of 32 bytes, then of a word, then byte by byte.
TEST(Encoding, IsValidUtf8FindsEveryByteOutsideTheAsciiRuns) {
    for (size_t at = 0; at < 77; ++at) {
        std::string s(77, 'a');
        s.replace(at, 2, "\xC3\xA7");
        EXPECT_TRUE(IsValidUtf8(s)) << at;
        s.replace(at, 2, "\xFF!");
        EXPECT_FALSE(IsValidUtf8(s)) << at;
        s.replace(at, 2, "\xC3!");
        EXPECT_FALSE(IsValidUtf8(s)) << at;
    }
}

TEST(Encoding, Utf8LengthCountsCharactersNotBytes) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("abc"), 3u);
    EXPECT_EQ(Utf8Length("ação €"), 6u);           // two- and three-byte characters
    EXPECT_EQ(Utf8Length("\xF0\x9F\x90\x82"), 1u); // four bytes
    EXPECT_EQ(Utf8Length("\xE7\xE3"), 2u);         // stray Windows-1252 bytes count as characters
}

// A text cut to a number of bytes keeps whole characters only.
TEST(Encoding, Utf8FitCutsWhereACharacterStarts) {
    const struct {
        const char* text;
        size_t max, fit;
    } cases[] = {
        {"abc", 5, 3}, {"abc", 2, 2}, {"a\u00E7\u00E3o", 2, 1}, {"a\u00E7\u00E3o", 3, 3},
        {"\u20AC\u20AC", 5, 3}, {"\xF0\x9F\x90\x82x", 3, 0}, {"\xE7\xE3", 1, 1}, {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Fit(c.text, c.max), c.fit) << c.text << " in " << c.max;
}

// A text cut to a number of characters: whole characters, stray bytes 10xxxxxx with the character before
// them, any other byte not UTF-8 (a lead byte cut short, Windows-1252) a character of its own.
TEST(Encoding, Utf8PrefixKeepsTheFirstCharacters) {
    const struct {
        std::string_view text;
        size_t chars, bytes;
    } cases[] = {
        {"", 0, 0},
        {"", 3, 0},
        {"abc", 0, 0},
        {"abc", 2, 2},
        {"abc", 9, 3},
        {"a\u00E7\u00E3o", 2, 3},           // never a cut inside "ç"
        {"a\u00E7\u00E3o", 3, 5},
        {"\u20AC\u20AC", 1, 3},
        {"\xF0\x9F\x90\x82x", 1, 4},
        {"\xE7\xE3z", 1, 1},                // Windows-1252 bytes
        {"\xE7\xE3z", 2, 2},
        {"a\xC3", 1, 1},                    // a lead byte with nothing after it
        {"a\xC3z", 2, 2},
        {"\xE2\x82z", 1, 2},                // a three-byte character cut short
        {"a\x80\x80z", 1, 3},               // stray bytes stay with the character before them
        {"\x80\x80z", 0, 2},                // ... and at the start with none
        {"\x80\x80z", 1, 3},
        {"abcdefghij", 8, 8},               // runs of ASCII, eight bytes at a time
        {"abcdefghij", 9, 9},
        {"abcdefg\u00E7hij", 8, 9},
        {"abcdefgh\u00E7ij", 9, 10},
        {"abcdefghijklmnop\u00E7", 16, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Prefix(c.text, c.chars), c.bytes) << c.text << ", " << c.chars << " characters";

    // The eight-byte steps against the plain rule, at every count: the longest start of no more
    // characters than asked.
    const std::string mixed = "abcdefghij\u00E7\u00E3o\xFF"
                              "0123456789\x80\u20AC"
                              "ABCDEFGHIJKLMNOPQRSTU\xC3";
    for (size_t n = 0; n <= Utf8Length(mixed) + 1; ++n) {
        size_t longest = 0;
        for (size_t k = 0; k <= mixed.size(); ++k)
            if (Utf8Length(std::string_view(mixed).substr(0, k)) <= n) longest = k;
        EXPECT_EQ(Utf8Prefix(mixed, n), longest) << n << " characters";
    }
}

// The module's four foldings, over ASCII alone (no ICU) and over other text alike: bytes that are not UTF-8
// kept, blanked or left out as each says, controls, blanks and marks as each says.
TEST(Folding, EachFoldingKeepsBlanksOrDropsWhatItDoesNotWrite) {
    const struct {
        std::string texto, marcas, comparavel, ascii, campo;
    } casos[] = {
        {"  Ab\tc  ", "  Ab\tc  ", "AB C", "  Abc  ", "  AB C  "},
        {" A\u0301b\u00A0\u2003c\u0327 ", " Ab\u00A0\u2003c ", "AB C", " Ab  c ", " AB  C "},
        {"a\xFF\xC3(b", "a\xFF\xC3(b", "A\xFF\xC3(B", "a(b", "A  (B"},
        {"\u0301\u20D7", "", "", "", ""},
        {"x\u00ADy\u200Bz", "x\u00ADy\u200Bz", "X\u00ADY\u200BZ", "xyz", "X Y Z"},
        {"\u00DF\u00C6\u2019", "\u00DF\u00C6\u2019", "SSAE'", "ssAE'", "SSAE "},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(StripMarks(c.texto), c.marcas) << c.texto;
        EXPECT_EQ(ComparableText(c.texto), c.comparavel) << c.texto;
        EXPECT_EQ(AsciiText(c.texto), c.ascii) << c.texto;
        EXPECT_EQ(FieldText(c.texto), c.campo) << c.texto;
    }
}

namespace {
std::string Utf8(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}
} // namespace

// A character whose canonical form is a sign folds as that sign; the signs that Latin-ASCII would write
// otherwise (U+02CB, the half rings) fold as the sign table says; Latin-ASCII comes before case folding and
// after it, and the marks are set aside before case folding makes a letter of U+0345.
TEST(Folding, SignsAfterTheDecompositionAndLettersInAsciiWhateverTheirCase) {
    const struct {
        std::string texto, comparavel, ascii;
    } casos[] = {
        {"D\u1FFDAlmeida", "D'ALMEIDA", "D'Almeida"}, // canonically U+00B4
        {"D\u00B4Almeida", "D'ALMEIDA", "D'Almeida"},
        {"D\u02CBAlmeida", "D'ALMEIDA", "D'Almeida"},
        {"D\u02BEAlmeida", "D'ALMEIDA", "D'Almeida"},
        {"\u0196lda", "ILDA", "Ilda"},     // Latin-ASCII writes "Ɩ" as "I", its lower case "ɩ" not
        {"\u0269lda", "ILDA", "lda"},
        {"Ma\u1E9Ara", "MAARA", "Maara"}, // folds to "a" and U+02BE
        {"Jo\u0345ao", "JOAO", "Joao"},
        {"\u1F80", "\u0391", ""},         // an alpha with a mark that is U+0345
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ComparableText(c.texto), c.comparavel) << c.texto;
        EXPECT_EQ(AsciiText(c.texto), c.ascii) << c.texto;
    }
}

// A name with any assigned code point compares alike as written, upper-cased by Unicode (its marks set
// aside first: upper case makes a letter of U+0345) and with its letters written in ASCII by ICU's own
// compound transliterator.
TEST(Folding, NamesOfEveryCodePointCompareAlikeInUpperCaseAndInAscii) {
    UErrorCode e = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> ascii(icu::Transliterator::createInstance(
        "NFD; [[[:Mn:][:Me:]]&[:Script=Inherited:]] Remove; NFC; [:L:] Latin-ASCII", UTRANS_FORWARD, e));
    const std::unique_ptr<icu::Transliterator> semMarcas(icu::Transliterator::createInstance(
        "NFD; [[[:Mn:][:Me:]]&[:Script=Inherited:]] Remove; NFC", UTRANS_FORWARD, e));
    ASSERT_TRUE(U_SUCCESS(e));
    const auto escrito = [](const icu::UnicodeString& u) {
        std::string r;
        return u.toUTF8String(r);
    };
    int falhas = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF && falhas < 20; ++c) {
        const int8_t tipo = u_charType(c);
        if (tipo == U_UNASSIGNED || tipo == U_SURROGATE || tipo == U_PRIVATE_USE_CHAR) continue;
        const std::string nome = "Jo" + Utf8(static_cast<char32_t>(c)) + "ao";
        icu::UnicodeString maiusculas = icu::UnicodeString::fromUTF8(nome), emAscii = maiusculas;
        semMarcas->transliterate(maiusculas);
        maiusculas.toUpper(icu::Locale::getRoot());
        ascii->transliterate(emAscii);
        const std::string n = ComparableName(nome);
        for (const std::string& outro : {escrito(maiusculas), escrito(emAscii)})
            if (ComparableName(outro) != n) {
                ADD_FAILURE() << std::hex << "U+" << c << ": " << nome << " -> " << n << " / " << outro << " -> "
                              << ComparableName(outro);
                ++falhas;
            }
    }
}

// Every folding: each of case, ASCII, signs, blanks and letters alone on or off, with each way of writing
// what is left outside printable ASCII.
std::vector<TTextFold> EveryFolding() {
    std::vector<TTextFold> todas;
    for (int k = 0; k < 32 * 3; ++k)
        todas.push_back({.Upper = (k & 1) != 0,
                         .Ascii = (k & 2) != 0,
                         .Signs = (k & 4) != 0,
                         .Blanks = (k & 8) != 0,
                         .Letters = (k & 16) != 0,
                         .Other = static_cast<TTextFold::TOther>(k / 32)});
    return todas;
}

// The tables FoldText reads before ICU (the Latin-1 Supplement up to the combining marks, and General
// Punctuation) fold every character of theirs as ICU folds it, alone and among letters of either case,
// marks, signs, blanks, bytes that are not UTF-8 and characters only ICU folds, by every folding.
TEST(Folding, TablesFoldAsIcu) {
    const char* const contextos[][2] = {{"", ""},           {"a", "b"},           {"A", "B"},
                                        {"Jo", "\u0301o"},   {"\u00C6", "\u00DFc"}, {"x ", "\u00A0Y"},
                                        {"D\u2019", "\u2013z"}, {"\xFF", "\u0416"},    {"a\xC3", " \u4E00"}};
    const std::vector<TTextFold> foldings = EveryFolding();
    int falhas = 0;
    for (const auto& [primeiro, ultimo] : {std::pair<char32_t, char32_t>{0x80, 0x36F}, {0x2000, 0x206F}})
        for (char32_t c = primeiro; c <= ultimo && falhas < 20; ++c)
            for (const auto& [antes, depois] : contextos)
                for (std::size_t k = 0; k < foldings.size(); ++k) {
                    const std::string t = antes + Utf8(c) + depois;
                    const std::string tabela = FoldText(t, foldings[k]);
                    const std::string icu = detail::FoldTextByIcu(t, foldings[k]);
                    if (tabela != icu) {
                        ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " in " << t
                                      << ", folding " << std::dec << k << ": " << tabela << " / " << icu;
                        ++falhas;
                    }
                }
}

// The passes of ICU that FoldText leaves out (after case folding and after upper case, where they would
// leave the text as it is) and the transliterator where no letter is one it writes otherwise change
// nothing: every code point folds as the folding by ICU with all its passes folds it, each letter alone and
// every code point among its neighbours (runs of them), by every folding of case, letters and signs.
TEST(Folding, IcuInOnePassFoldsAsInEveryPass) {
    std::vector<TTextFold> foldings;
    for (int k = 0; k < 8; ++k)
        foldings.push_back({.Upper = (k & 1) != 0, .Ascii = (k & 2) != 0, .Signs = (k & 4) != 0});
    int falhas = 0;
    const auto comparar = [&](const std::string& t, const TTextFold& como) {
        const std::string um = FoldText(t, como), todos = detail::FoldTextByIcu(t, como);
        if (um == todos) return;
        ADD_FAILURE() << t << " (upper " << como.Upper << ", ascii " << como.Ascii << ", signs " << como.Signs
                      << "): " << um << " / " << todos;
        ++falhas;
    };
    std::string vizinhos;
    int n = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF && falhas < 20; ++c) {
        const int8_t tipo = u_charType(c);
        if (tipo == U_UNASSIGNED || tipo == U_SURROGATE || tipo == U_PRIVATE_USE_CHAR) continue;
        const std::string s = Utf8(static_cast<char32_t>(c));
        if (U_GET_GC_MASK(c) & U_GC_L_MASK) {
            comparar(s, {.Ascii = true});
            comparar(s, {.Upper = true, .Ascii = true});
        }
        vizinhos += s;
        if (++n % 24 == 0) {
            for (const TTextFold& como : foldings)
                comparar(vizinhos, como);
            vizinhos.clear();
        }
    }
    for (const TTextFold& como : foldings)
        comparar(vizinhos, como);
}

// Texts with the signs and blanks of General Punctuation, and in upper-case ASCII with any letter of the
// Latin-1 Supplement and Latin Extended-A, fold from the tables without a pass of ICU; a text in another
// script folds in one pass, case folding and upper case included.
TEST(Folding, TypographicSignsFoldWithoutIcuAndOtherScriptsInOnePass) {
    const struct {
        std::string texto, campo, comparavel;
        unsigned passes;
    } casos[] = {
        {"Maria D\u2019\u00C1vila", "MARIA D AVILA", "MARIA D'AVILA", 0},
        {"Santa B\u00E1rbara d\u2019Oeste", "SANTA BARBARA D OESTE", "SANTA BARBARA D'OESTE", 0},
        {"Rua 7 \u2013 Centro\u2009\u201Cs/n\u201D\u2026", "RUA 7   CENTRO  S/N  ",
         "RUA 7 - CENTRO 'S/N'\u2026", 0},
        {"Strau\u00DF \u00D8ster \u00C6gir \u0141\u00F3d\u017A \u0149", "STRAUSS OSTER AEGIR LODZ 'N",
         "STRAUSS OSTER AEGIR LODZ 'N", 0},
        {"\u0391\u03B8\u03AE\u03BD\u03B1", "     ", "\u0391\u0398\u0397\u039D\u0391", 1},
        {"\u041C\u043E\u0441\u043A\u0432\u0430", "      ", "\u041C\u041E\u0421\u041A\u0412\u0410", 1},
    };
    for (const auto& c : casos) {
        unsigned antes = detail::IcuPasses();
        EXPECT_EQ(FieldText(c.texto), c.campo) << c.texto;
        EXPECT_EQ(detail::IcuPasses() - antes, c.passes) << c.texto << " as a field";
        antes = detail::IcuPasses();
        EXPECT_EQ(ComparableText(c.texto), c.comparavel) << c.texto;
        EXPECT_EQ(detail::IcuPasses() - antes, c.passes) << c.texto << " for comparing";
    }
}

// Names of Latin letters with marks (most names), ASCII, signs and, in upper-case ASCII, every letter of the
// Latin-1 Supplement and Latin Extended-A fold without a transliterator, and so do the letters of other
// scripts that it leaves as they are: it is made the first time a text holds a letter that it writes
// otherwise and that the tables do not fold.
TEST(Folding, TransliteratorMadeOnlyWhenALetterNeedsIt) {
    const unsigned feitos = detail::TransliteratorsMade();
    detail::ForgetTransliterator();
    EXPECT_EQ(FieldText("Jos\u00E9 da Concei\u00E7\u00E3o Pecu\u00E1ria"), "JOSE DA CONCEICAO PECUARIA");
    EXPECT_EQ(ComparableText("Conceic\u0327a\u0303o \u00C2ngela N\u00BA 2"), "CONCEICAO ANGELA NO 2");
    EXPECT_EQ(AsciiText("A\u00E7\u00E3o \u2019 \u1EC7 \u00D7"), "Acao ' e ");
    EXPECT_EQ(StripMarks("\u00D8ster\u00E9"), "\u00D8stere");
    EXPECT_EQ(FieldText("Strau\u00DF \u00D8ster \u00C6gir \u0141\u00F3d\u017A"), "STRAUSS OSTER AEGIR LODZ");
    EXPECT_EQ(ComparableName("Pawe\u0142 D\u2019\u00C6lfric \u0110or\u0111e"), "PAWELDAELFRICDORDE");
    EXPECT_EQ(ComparableText("\u0391\u03B8\u03AE\u03BD\u03B1 \u041C\u043E\u0441\u043A\u0432\u0430"),
              "\u0391\u0398\u0397\u039D\u0391 \u041C\u041E\u0421\u041A\u0412\u0410");
    EXPECT_EQ(detail::TransliteratorsMade(), feitos);
    EXPECT_EQ(AsciiText("\u0141\u00F3d\u017A"), "Lodz");
    EXPECT_EQ(detail::TransliteratorsMade(), feitos + 1);
    EXPECT_EQ(AsciiText("Strau\u00DF"), "Strauss");
    EXPECT_EQ(detail::TransliteratorsMade(), feitos + 1);
}

TEST(Encoding, CLocaleScopeFormatsNumbersWithADotOnThisThreadOnly) {
    struct Restore {
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore;
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8")) GTEST_SKIP() << "pt_BR.UTF-8 is not installed";
    auto printed = [] {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.16G", 123262.81);
        return std::string(buf);
    };
    ASSERT_EQ(printed(), "123262,81");
    {
        TCLocaleScope c;
        EXPECT_EQ(printed(), "123262.81");
        {
            TCLocaleScope nested;
            EXPECT_EQ(printed(), "123262.81");
        }
        EXPECT_EQ(printed(), "123262.81");
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "pt_BR.UTF-8") << "the process keeps its locale";
    }
    EXPECT_EQ(printed(), "123262,81") << "the thread's locale is back";
}

} // namespace
