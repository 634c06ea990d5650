// Field formatting, text helpers and check-digit routines.
#include "boleto/cbCobranca.h"

#include <gtest/gtest.h>

using namespace boleto;

namespace {

struct CasoCampo {
    const char* texto;
    int tamanho;
    bool esquerda;
    char fill;
    const char* esperado;
};

TEST(FormatarCampo, CutsPadsAndCleans) {
    const CasoCampo casos[] = {
        {"12", 5, false, '0', "00012"},
        {"123456", 4, false, '0', "3456"},   // right-aligned keeps the rightmost
        {"abcdef", 3, true, ' ', "ABC"},     // left-aligned keeps the leftmost
        {"ação", 6, true, ' ', "ACAO  "},    // accented small letters upper-cased then folded
        {"a?b", 3, true, ' ', "A B"},        // no question mark in the field set
        {"7", 3, false, '-', "  7"},         // a sign as fill becomes a blank
        {"7", 3, false, 'x', "XX7"},         // the fill is upper-cased with the rest
        {"  341 ", 3, false, '0', "341"},    // trimmed first
        {"\t12\r\n", 4, false, '0', "0012"}, // control characters trimmed
        {"ÀÉÎÕÜÇÑ", 7, true, ' ', "AEIOUCN"},
        {"ÅÆØ×ßŁ", 8, true, '*', "AAEO SSL"}, // other letters in their ASCII form, a sign a blank
        {"x€y", 3, true, ' ', "X Y"},     // any other character, one blank per character
        {"!@#$%^&*()_-+=|/\\{}[]:;,.<>`~'\"", 31, true, ' ', "!@#$%^&*()_-+=|/\\{}[]:;,.<>`~'\""},
        {"", 3, false, '0', "000"},
        {"", 0, true, ' ', ""},
        {"abc", 0, false, '0', ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FormatarCampo(c.texto, c.tamanho, c.esquerda, c.fill), c.esperado)
            << c.texto << " / " << c.tamanho;
}

// A text typed with its accents apart (a letter, then combining marks) is formatted as its composed form.
TEST(FormatarCampo, DecomposedTextAsComposed) {
    const std::pair<const char*, const char*> pares[] = {
        {"Jose\u0301 Conceic\u0327a\u0303o", "José Conceição"},
        {"JOSE\u0301", "JOSÉ"},
        {"u\u0308e\u0300i\u0302n\u0303", "üèîñ"},
        {"A\u030A", "Å"},             // both "A"
        {"n\u0301", "ń"},             // outside Latin-1: both "N"
        {"a\u0323\u0302", "ậ"},       // two marks, composed in turn
        {"a\u0302\u0323", "ậ"},       // the same marks typed in the other order
        {"q\u0301x", "qx"},           // no such letter: the mark is set aside all the same
        {"c\u0327\u0327", "ç\u0327"}, // a second cedilla is blocked by the first
        {"\u0301a", "\u0301a"},       // a mark with no letter before it
    };
    for (const auto& [decomposto, composto] : pares)
        for (const bool esquerda : {true, false})
            EXPECT_EQ(FormatarCampo(decomposto, 16, esquerda, ' '),
                      FormatarCampo(composto, 16, esquerda, ' '))
                << decomposto;
    EXPECT_EQ(FormatarCampo("Jose\u0301 Conceic\u0327a\u0303o", 14, true, ' '), "JOSE CONCEICAO");
}

TEST(TextHelpers, RemoverZerosEsquerdaAndMasks) {
    const std::pair<const char*, const char*> zeros[] = {
        {"000120", "120"}, {"0000", ""}, {"00-5", "-5"}, {"  0 7a", "7a"}, {"", ""}, {"abc", ""}, {"9", "9"}};
    for (const auto& [in, out] : zeros)
        EXPECT_EQ(RemoverZerosEsquerda(in), out) << in;

    EXPECT_EQ(FormatarComMascara("!000\\.000\\.000\\-00;0; ", "12345678901"), "123.456.789-01");
    EXPECT_EQ(FormatarComMascara("!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(FormatarComMascara("00000-000;0; ", "01310100"), "01310-100");
}

struct CasoDigito {
    const char* rotina;
    std::string (*f)(const std::string&);
    const char* texto;
    const char* esperado;
};

std::string M11b9(const std::string& s) {
    return Modulo11(s, 9, false);
}
std::string M11b9r(const std::string& s) {
    return Modulo11(s, 9, true);
}
std::string M11b7(const std::string& s) {
    return Modulo11(s, 7, false);
}
std::string Brad9(const std::string& s) {
    return Modulo11Bradesco(s, 9, false);
}
std::string Brad9r(const std::string& s) {
    return Modulo11Bradesco(s, 9, true);
}

TEST(DigitRoutines, Table) {
    const CasoDigito casos[] = {
        {"Modulo10", Modulo10, "0019", "0"}, // products 18, 1, 0, 0 -> 1 + 8 + 1 = 10
        {"Modulo10", Modulo10, "123456789", "7"},
        {"Modulo10", Modulo10, "", "0"},
        {"Modulo11/9", M11b9, "001", "9"},
        {"Modulo11/9", M11b9, "104", "0"}, // r = 1
        {"Modulo11/9", M11b9, "341", "7"},
        {"Modulo11/9", M11b9, "237", "2"},
        {"Modulo11/9", M11b9, "", "0"},
        {"Modulo11/9", M11b9, "0000000001", "9"},
        {"Modulo11/9r", M11b9r, "5", "10"}, // the raw remainder may have two characters
        {"Modulo11/9r", M11b9r, "0123456789", "4"},
        {"Modulo11/7", M11b7, "12345", "5"},                      // weights cycle 2..7
        {"Modulo11Peso2a9", Modulo11Peso2a9, "12345678901", "0"}, // r = 0
        {"Modulo11Peso2a9", Modulo11Peso2a9, "00000000019", "1"},
        {"Modulo11Peso2a9", Modulo11Peso2a9, "10", "8"},
        {"Modulo11Bradesco", Brad9, "00000000", "1"}, // r = 0 gives 1
        {"Modulo11Bradesco", Brad9, "00000006", "0"}, // r = 1 gives 0
        {"Modulo11Bradesco", Brad9, "1", "9"},
        {"Modulo11Bradesco/r", Brad9r, "00000006", "1"},
        {"Modulo10Pesos", Modulo10Pesos, "000000000000000000001", "3"}, // the 21st weight is 3
        {"Modulo10Pesos", Modulo10Pesos, "1", "0"},                     // the first weight is 0
        {"Modulo10Pesos", Modulo10Pesos, "012345678901234567890", "0"},
        {"DuploDigitoASBACE", DuploDigitoASBACE, "12345678000000123454021", "36"},
        {"DuploDigitoASBACE", DuploDigitoASBACE, "00000002000000123454021",
         "68"}, // first digit raised 5 -> 6
        {"DuploDigitoASBACE", DuploDigitoASBACE, "00000008000000123454021",
         "06"}, // first digit raised 9 -> 0
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.f(c.texto), c.esperado) << c.rotina << "(" << c.texto << ")";
}

TEST(DigitRoutines, AsbaceDigitsAndRaise) {
    EXPECT_EQ(DigitoASBACE1("00000001234567890123404"), 9);
    int d1 = DigitoASBACE1("00000002000000123454021");
    EXPECT_EQ(d1, 5);
    EXPECT_EQ(DigitoASBACE2("00000002000000123454021", d1), 8);
    EXPECT_EQ(d1, 6); // handed back raised
    d1 = 3;
    EXPECT_EQ(DigitoASBACE2("12345678000000123454021", d1), 6);
    EXPECT_EQ(d1, 3);
}

TEST(DigitRoutines, Sicoob) {
    EXPECT_EQ(DigitoNossoNumeroSicoob("4321", "0000123456", "1234567"), "0");
    EXPECT_EQ(DigitoNossoNumeroSicoob("1", "2", "3"), "4"); // each part zero-filled to its width
    EXPECT_EQ(DigitoNossoNumeroSicoob("abc", "x", "."), ".");
}

TEST(DigitRoutines, NonDigitsRaiseTheConversionError) {
    const std::pair<std::function<void()>, const char*> casos[] = {
        {[] { Modulo10("12a4"); }, "'a' is not a valid integer value"},
        {[] { Modulo11("1 2", 9, false); }, "' ' is not a valid integer value"},
        {[] { Modulo11Peso2a9("-1"); }, "'-' is not a valid integer value"},
        {[] { Modulo11Bradesco("1.0", 9, true); }, "'.' is not a valid integer value"},
        {[] { Modulo10Pesos("12é"); }, "'é' is not a valid integer value"},
        {[] { DigitoASBACE1("12X"); }, "'X' is not a valid integer value"},
        {[] { DuploDigitoASBACE("1?"); }, "'?' is not a valid integer value"},
        // FormatarCampo keeps signs, so they reach the digit
        {[] { DigitoNossoNumeroSicoob("12-3", "1", "1"); }, "'-' is not a valid integer value"},
        // 22 digits: there is no weight for the last one
        {[] { Modulo10Pesos("0123456789012345678905"); }, "'5' is not a valid integer value"},
    };
    for (const auto& [f, msg] : casos) {
        try {
            f();
            ADD_FAILURE() << "no error for " << msg;
        } catch (const rtl::EConvertError& e) {
            EXPECT_STREQ(e.what(), msg);
        }
    }
}

TEST(ModuloHsbc, SumsNumericTextsWithTheModuleSeparator) {
    TcbTitulo t;
    EXPECT_EQ(t.ModuloHsbc("1,5", "2", "0,25"), "3,75");
    EXPECT_THROW(t.ModuloHsbc("1", "x", "2"), rtl::EConvertError);
    // Of two texts that are no number, the error names the first.
    try {
        t.ModuloHsbc("x", "2", "y");
        ADD_FAILURE() << "no error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
}

} // namespace
