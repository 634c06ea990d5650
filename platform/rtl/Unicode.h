#pragma once
// Texts folded for comparing them or for writing them where only ASCII goes (a remittance field, a BR
// Code), over ICU: its normalizer, its case folding and its Latin-ASCII transliterator. Every folding of
// the module goes through here; UTF-8 itself is read and written by Utf8.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// A character in upper or lower case by Unicode's simple case mapping (one character for one: "ß" stays,
// "ÿ" is "Ÿ", "ı" is "I", "µ" is "Μ").
char32_t SimpleUpperCase(char32_t c);
char32_t SimpleLowerCase(char32_t c);

// How FoldText folds a text. Every folding sets the marks aside: the text is decomposed (NFD), the
// combining marks that belong to no script of their own (accents written apart or within a precomposed
// letter: "é", "e" followed by U+0301, U+20D7 after a letter) are left out and the rest composed again
// (NFC), so that a text written precomposed and the same text decomposed fold alike; that comes before
// case is folded, which would make a letter of U+0345.
struct TTextFold {
    // What comes of each character outside printable ASCII (controls among them) once folded, and of each
    // byte that is not UTF-8.
    enum TOther : uint8_t {
        Keep,  // kept as it is
        Blank, // one blank for each
        Drop,  // left out
    };
    bool Upper = false;  // Unicode case folding, the result in upper case: "Strauß", "STRAUSS" alike
    bool Ascii = false;  // letters transliterated to ASCII (ICU's Latin-ASCII): "Ø" "O", "Æ" "AE", "ł" "l"
    bool Signs = false;  // the apostrophe, quote and prime forms as '\'', dashes and the minus sign as '-',
                         // the ordinal indicators as 'a' and 'o', the space separators (Zs) as ' '
    bool Blanks = false; // each run of blanks (White_Space) as one ' ', none at the ends
    bool Letters = false; // letters, marks and digits (Unicode's L, M and N) alone, once folded: blanks,
                          // punctuation, symbols and controls left out (bytes that are not UTF-8 as Other
                          // says)
    TOther Other = Keep;
};

// The text folded as `how` says. A text of ASCII alone is folded without ICU, and so is a text whose other
// characters are in the tables the build makes from ICU: Latin letters with marks, the signs and blanks
// of General Punctuation and, folded into upper-case ASCII, every character of the Latin-1 Supplement and
// Latin Extended-A. ICU folds any other text in one pass where case makes nothing for it to fold again.
std::string FoldText(std::string_view s, const TTextFold& how);

// The marks set aside alone: "Jose\u0301 \u015Etefan \u00D8ster" is "Jose Stefan \u00D8ster".
std::string StripMarks(std::string_view s);
// A word as a person or a PSP may write it, for comparing two spellings: marks set aside, case
// folded, letters in ASCII where they have an ASCII form, apostrophes, quotes, primes and dashes as their
// ASCII sign, runs of blanks as one and none at the ends; the result in upper case. "Maria D’Ávila",
// "MARIA D'AVILA" and "Maria\u00A0D'A\u0301vila" compare alike; "Paweł" and "PAWEL", "Strauß" and
// "STRAUSS" too.
std::string ComparableText(std::string_view s);
// A person's name as a person or a PSP may write it, for telling whether two spellings name the same
// person: its letters and digits folded as ComparableText folds them, in their order, blanks, apostrophes,
// hyphens and every other sign set aside. "Maria D'Ávila", "MARIA D AVILA" and "MARIA DAVILA" compare alike,
// and so do "Ana Souza-Lima" and "ANA SOUZA LIMA"; "Maria D'Ávila Filho" does not.
std::string ComparableName(std::string_view s);
// A UTF-8 text in printable ASCII only, as payer apps read a BR Code's texts: marks set aside, letters in
// ASCII, the signs as TTextFold::Signs says, anything else left out.
std::string AsciiText(std::string_view s);
// A text for a field of a remittance record or a bar code: marks set aside, letters in upper-case ASCII,
// one blank for each other character outside printable ASCII (and for each byte that is not UTF-8).
std::string FieldText(std::string_view s);

// What the tests of the folding look at, and what the build makes the folding's tables from.
namespace detail {
unsigned TransliteratorsMade();      // Latin-ASCII transliterators made so far by this process
void ForgetTransliterator();         // the next text that needs one makes it again
// Passes of ICU over a text so far by this process (each its normal forms, and its transliterator where
// a letter needs it).
unsigned IcuPasses();
// The folding by ICU alone, a run of UTF-8 at a time: without the tables FoldText reads first, and each
// run through all its passes, the transliterator wherever a letter outside ASCII is left. What FoldText
// writes is what this writes.
std::string FoldTextByIcu(std::string_view s, const TTextFold& how);
// The tables FoldText reads before ICU, made from ICU by FoldTextByIcu: the C++ source the build compiles
// into the text unit.
std::string FoldTablesSource();
} // namespace detail

} // namespace rtl
