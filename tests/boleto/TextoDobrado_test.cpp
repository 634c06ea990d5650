// The remittance field, the BR Code's texts and the comparison of names, folded by the runtime's text unit,
// against the folding written by hand before it (DobraAnterior.h).
#include "tests/boleto/DobraAnterior.h"

#include "boleto/cbCobranca.h"
#include "platform/pixpack/PixUtil.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <utility>

namespace {

namespace anterior = dobra_anterior;

std::string Utf8(char32_t c) {
    std::string s;
    rtl::AppendUtf8(s, c);
    return s;
}

// A letter's ASCII form as ICU writes it by a road of its own (one compound transliterator): the marks
// set aside, then Latin-ASCII; where asked, case folded and upper-cased after it, each followed by the
// transliterator once more (the lower case of "Ɩ", "ɩ", has no ASCII form; "ẚ" folds to "a" and U+02BE).
class AsciiDoICU {
public:
    AsciiDoICU() {
        UErrorCode e = U_ZERO_ERROR;
        t_.reset(icu::Transliterator::createInstance("NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII",
                                                     UTRANS_FORWARD, e));
        if (U_FAILURE(e)) t_.reset();
    }
    bool Pronto() const { return t_ != nullptr; }
    std::string operator()(const std::string& s, bool maiusculas) const {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
        t_->transliterate(u);
        if (maiusculas) {
            u.foldCase();
            t_->transliterate(u);
            u.toUpper();
            t_->transliterate(u);
        }
        std::string r;
        return u.toUTF8String(r);
    }

private:
    std::unique_ptr<icu::Transliterator> t_;
};

bool Ascii(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The ordinal indicators as the BR Code has always written them, which a comparison of names reads alike.
std::string Ordinais(std::string s) {
    for (const auto& [de, para] : {std::pair<std::string, std::string>{"\u00AA", "A"}, {"\u00BA", "O"}})
        for (std::size_t p; (p = s.find(de)) != std::string::npos;)
            s.replace(p, de.size(), para);
    return s;
}

// Printable ASCII alone, as a BR Code keeps it.
std::string SoAscii(const std::string& s) {
    std::string r;
    for (const char c : s)
        if (c >= 0x20 && c < 0x7F) r += c;
    return r;
}

// Every letter of the Latin-1 Supplement and the Latin Extended blocks, alone and in names, through the
// remittance field, the BR Code's name and the comparison of names: as before wherever that gave an ASCII
// letter; where it gave a blank or left the letter out (or kept it outside ASCII, in a comparison), the
// letter's ASCII form; and where ICU knows none, as before (the comparison in Unicode upper case).
TEST(TextoDobrado, LatinLettersAsBeforeOrInTheirAsciiForm) {
    const AsciiDoICU icu;
    ASSERT_TRUE(icu.Pronto());
    const std::pair<char32_t, char32_t> blocos[] = {{0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x0180, 0x024F},
                                                    {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F}, {0xA720, 0xA7FF},
                                                    {0xAB30, 0xAB6F}};
    int letras = 0, emAscii = 0;
    for (const auto& [de, ate] : blocos)
        for (char32_t c = de; c <= ate; ++c) {
            if (!u_isalpha(static_cast<UChar32>(c))) continue;
            const std::string l = Utf8(c);
            const bool campoAntes = anterior::FormatarCampo(l, 1, true, ' ') != " ";
            const bool brAntes = !anterior::TextoASCII(l).empty();
            const bool comparacaoAntes = Ascii(anterior::TextoComparavel(l));
            ++letras;
            emAscii += !campoAntes && Ascii(icu(l, true));
            for (const std::string& texto : {l, l + "lvaro Sant'Anna", "Jo" + l + "o da Silva"}) {
                const std::string campo =
                    campoAntes ? anterior::FormatarCampo(texto, 40, true, ' ')
                               : boleto::FormatarCampo(icu(texto, true), 40, true, ' ');
                EXPECT_EQ(boleto::FormatarCampo(texto, 40, true, ' '), campo) << texto;
                EXPECT_EQ(boleto::FormatarCampo(texto, 40, false, '0'),
                          campoAntes ? anterior::FormatarCampo(texto, 40, false, '0')
                                     : boleto::FormatarCampo(icu(texto, true), 40, false, '0'))
                    << texto;
                EXPECT_EQ(pixpack::TextoASCII(texto),
                          brAntes ? anterior::TextoASCII(texto) : SoAscii(icu(texto, false)))
                    << texto;
                EXPECT_EQ(pixpack::TextoComparavel(texto),
                          comparacaoAntes ? anterior::TextoComparavel(texto) : Ordinais(icu(texto, true)))
                    << texto;
            }
        }
    EXPECT_GT(letras, 900);
    EXPECT_GT(emAscii, 500); // letters a field left blank, now in ASCII
    // the letters a field left blank or a BR Code left out
    const struct {
        const char* letra;
        const char* campo;
    } casos[] = {{"Ł", "L"}, {"ł", "L"}, {"ß", "SS"}, {"Ø", "O"}, {"ø", "O"}, {"Æ", "AE"}, {"Å", "A"},
                 {"Þ", "TH"}, {"Đ", "D"}, {"ı", "I"}, {"Œ", "OE"}, {"ÿ", "Y"}, {"ŉ", "'N"}, {"ǅ", "DZ"}};
    for (const auto& c : casos) {
        EXPECT_EQ(boleto::FormatarCampo(c.letra, 4, true, 'x'), (c.campo + std::string("XXXX")).substr(0, 4))
            << c.letra;
        EXPECT_EQ(rtl::UpperCase(pixpack::TextoASCII(c.letra)), c.campo) << c.letra;
        EXPECT_EQ(pixpack::TextoComparavel(c.letra), c.campo) << c.letra;
    }
}

// What the field and the BR Code wrote for other characters stays: signs, symbols and letters of other
// scripts are blanks in a field; a BR Code keeps its signs and leaves the rest out.
TEST(TextoDobrado, OtherCharactersAsBefore) {
    const char* const textos[] = {
        "Rua 7 de Setembro, nº 12 - 2ª sala", "R$ 10,00 € £ © ® ½ ¼ × ÷ ¿ ¡ § ¶ ° ± µ",
        "“Fazenda” ‘Boa’ – — ‐ − « » ‹ › ´ ″", "Москва 東京 Ελλάδα", "a\tb\r\nc\x7F", "A\u00A0B\u202FC\u3000D",
        "Jose\u0301 Conceic\u0327a\u0303o", "a\xFF\xC3(b", "", "   ",
    };
    for (const char* t : textos) {
        EXPECT_EQ(pixpack::TextoASCII(t), anterior::TextoASCII(t)) << t;
        for (const bool esquerda : {true, false})
            EXPECT_EQ(boleto::FormatarCampo(t, 60, esquerda, '0'), anterior::FormatarCampo(t, 60, esquerda, '0'))
                << t;
    }
}

} // namespace
