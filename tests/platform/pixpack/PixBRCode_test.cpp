#include "platform/pixpack/PixBRCode.h"
#include "platform/pixpack/PixJSON.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <limits>

using namespace pixpack;

namespace {
// The fields p closed by the CRC field.
std::string ComCrc(std::string p) {
    p += "6304";
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", Crc16CcittFalse(p));
    return p + crc;
}
} // namespace

TEST(PixCrc, CheckValueOfTheAlgorithm) {
    EXPECT_EQ(Crc16CcittFalse("123456789"), 0x29B1);
    EXPECT_EQ(Crc16CcittFalse(""), 0xFFFF);
}

TEST(PixBRCode, StaticPayloadMatchesThePublishedExample) {
    TPIXQRCodeEstatico q;
    q.ChavePix = "123e4567-e12b-12d1-a456-426655440000";
    q.MerchantName = "Fulano de Tal";
    q.MerchantCity = "BRASILIA";
    EXPECT_EQ(q.AsString(), "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                            "5913Fulano de Tal6008BRASILIA62070503***63041D3D");
}

TEST(PixBRCode, DynamicPayloadCarriesUrlAmountTxidAndPlainCutNames) {
    TPIXQRCodeDinamico q;
    q.URL = "pix.example.com/qr/v2/abc";
    q.MerchantName = "Frigorífico São João da Boa Vista Ltda";
    q.MerchantCity = "São José do Rio Preto";
    q.PostalCode = "15.010-100";
    q.TransactionAmount = 10.5;
    q.TxId = "TX1"; // a payload with a location writes "***" as its label
    const std::string s = q.AsString();
    EXPECT_EQ(s.substr(0, 12), "000201010212");
    EXPECT_NE(s.find("26470014br.gov.bcb.pix2525pix.example.com/qr/v2/abc"), std::string::npos);
    EXPECT_NE(s.find("540510.50"), std::string::npos);
    EXPECT_NE(s.find("5925Frigorifico Sao Joao da B"), std::string::npos);
    EXPECT_NE(s.find("6015Sao Jose do Rio"), std::string::npos);
    EXPECT_NE(s.find("610815010100"), std::string::npos);
    EXPECT_NE(s.find("62070503***6304"), std::string::npos);
    // the CRC closes the payload and covers everything before it, its own id and length included
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", Crc16CcittFalse(s.substr(0, s.size() - 4)));
    EXPECT_EQ(s.substr(s.size() - 8), std::string("6304") + crc);
}

// Name and city as payer apps read them: printable ASCII only, their lengths in bytes, the CRC over the bytes
// written; a text in the ERP's single-byte code page reads the same.
TEST(PixBRCode, NameAndCityInPrintableAscii) {
    struct Caso {
        const char *nome, *cidade, *campos;
    } casos[] = {
        {"Açougue D’Ávila Nº 1 ª", "São José–PR", "5922Acougue D'Avila No 1 a6011Sao Jose-PR"},
        {"“Boi” — Gado ‘Bom’ ‒ MT", "Cuiabá", "5923'Boi' - Gado 'Bom' - MT6006Cuiaba"},
        {"€ 5 Frigorífico ✓ Ltda\t\x7f", "Três\xc2\xa0Lagoas", "59195 Frigorifico  Ltda6011Tres Lagoas"},
        {"ÁÉÍÓÚÂÊÔÃÕÇÀÜÁÉÍÓÚÂÊÔÃÕÇÀÜ", "Øster Æ Lagoa Grande",
         "5925AEIOUAEOAOCAUAEIOUAEOAOCA6014Oster AE Lagoa"}, // letters without marks in their ASCII form
        {"A\xe7ougue D\x92\xc1vila N\xba 1", "S\xe3o Jos\xe9\x96PR",
         "5920Acougue D'Avila No 16011Sao Jose-PR"},
        // a cut that ends on a blank leaves it out
        {"Frigorifico Sao Joao Bom Gado", "Nova Xavantina Sul", "5924Frigorifico Sao Joao Bom6014Nova Xavantina"},
    };
    for (const auto& c : casos) {
        TPIXQRCodeDinamico q;
        q.URL = "pix.example.com/qr/v2/abc";
        q.MerchantName = c.nome;
        q.MerchantCity = c.cidade;
        const std::string s = q.AsString();
        EXPECT_NE(s.find(c.campos), std::string::npos) << s;
        for (unsigned char b : s)
            EXPECT_TRUE(b >= 0x20 && b < 0x7F) << c.nome << ": byte " << int(b);
        char crc[5];
        std::snprintf(crc, sizeof crc, "%04X", Crc16CcittFalse(s.substr(0, s.size() - 4)));
        EXPECT_EQ(s.substr(s.size() - 4), crc);
    }
}

// A name or a city that writes no text once taken to printable ASCII is refused as a missing one, both
// named at once.
TEST(PixBRCode, NameOrCityWithoutTextRefused) {
    struct Caso {
        const char *nome, *cidade, *erro;
    } casos[] = {
        {"\u2713\u2605", "Cuiaba", "Nome do Recebedor não informado\n"},
        {"Frigorifico", " \t\xc2\xa0", "Cidade do Recebedor não informada\n"},
        {"", "\u20ac", "Nome do Recebedor não informado\nCidade do Recebedor não informada\n"},
    };
    for (const auto& c : casos) {
        TPIXQRCodeDinamico q;
        q.URL = "pix.example.com/qr/v2/abc";
        q.MerchantName = c.nome;
        q.MerchantCity = c.cidade;
        try {
            q.AsString();
            ADD_FAILURE() << c.nome;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Message, c.erro) << c.nome;
        }
    }
}

// What a PSP hands as a copy-and-paste text is taken only when a payer's app reads it as a BR Code.
TEST(PixBRCode, OnlyPayloadsWithTheirCrcReadAsBRCodes) {
    TPIXQRCodeDinamico q;
    q.URL = "pix.example.com/qr/v2/abc";
    q.MerchantName = "Frigorifico";
    q.MerchantCity = "Cuiaba";
    const std::string s = q.AsString();
    std::string minusculo = s, crcErrado = s, outraConta = s.substr(0, s.size() - 4);
    for (std::size_t i = s.size() - 4; i < s.size(); ++i)
        minusculo[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    crcErrado.back() = s.back() == '0' ? '1' : '0';
    outraConta.replace(outraConta.find("br.gov.bcb.pix"), 14, "br.gov.bcb.xyz");
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", Crc16CcittFalse(outraConta));
    outraConta += crc; // its CRC checks, but it names no PIX account
    EXPECT_TRUE(EhBRCode(s));
    EXPECT_TRUE(EhBRCode(minusculo));
    for (const std::string& t : {std::string("N/A"), std::string("123"), std::string("<html>erro</html>"),
                                 std::string(), crcErrado, s.substr(0, s.size() - 1), s + "0",
                                 s.substr(4), outraConta})
        EXPECT_FALSE(EhBRCode(t)) << t;
}

// A BR Code is read for what it pays: the location or the key of its PIX account, in whichever field that
// account stands, and the amount as written; what is no BR Code is not read.
TEST(PixBRCode, ReadForWhatItPays) {
    const std::string outra = EmvCampo("00", "br.com.outro") + EmvCampo("25", "outro.example.com/x");
    const std::string pix = EmvCampo("00", "BR.GOV.BCB.PIX") + EmvCampo("25", "pix.example.com/qr/v2/abc");
    const std::string dinamico =
        ComCrc(EmvCampo("00", "01") + EmvCampo("26", outra) + EmvCampo("27", pix) + EmvCampo("52", "0000") +
               EmvCampo("53", "986") + EmvCampo("54", "10.010") + EmvCampo("58", "BR") + EmvCampo("59", "F") +
               EmvCampo("60", "C"));
    TBRCodeLido r;
    ASSERT_TRUE(LerBRCode(dinamico, r));
    EXPECT_EQ(r.URL, "pix.example.com/qr/v2/abc");
    EXPECT_EQ(r.Valor, "10.010");
    EXPECT_EQ(r.Chave, "");

    TPIXQRCodeEstatico q;
    q.ChavePix = "fulano@example.com.br";
    q.MerchantName = "Frigorifico";
    q.MerchantCity = "Cuiaba";
    ASSERT_TRUE(LerBRCode(q.AsString(), r));
    EXPECT_EQ(r.Chave, "fulano@example.com.br");
    EXPECT_EQ(r.URL, "");
    EXPECT_EQ(r.Valor, "");

    r.URL = "antes";
    EXPECT_FALSE(LerBRCode(dinamico.substr(0, dinamico.size() - 1) + "X", r));
    EXPECT_EQ(r.URL, "antes");
}

// A payer's app may read either of two fields with one id: a code that writes an id twice at any level, or a
// template that is no chain of fields, is no BR Code, and the reason names the field. The same id at
// different levels (00 at the top and in each template) is no repetition.
TEST(PixBRCode, RepeatedFieldAtAnyLevelIsNoBRCode) {
    const std::string conta = EmvCampo("00", "br.gov.bcb.pix") + EmvCampo("25", "pix.example.com/qr/v2/abc");
    auto codigo = [&](const std::string& contas, const std::string& valor, const std::string& adicional) {
        return ComCrc(EmvCampo("00", "01") + EmvCampo("01", "12") + contas + EmvCampo("52", "0000") +
                      EmvCampo("53", "986") + valor + EmvCampo("58", "BR") + EmvCampo("59", "F") +
                      EmvCampo("60", "C") + EmvCampo("62", adicional));
    };
    const std::string um = EmvCampo("26", conta), valor = EmvCampo("54", "10.50"),
                      rotulo = EmvCampo("05", "***");
    const std::string modelo = EmvCampo("50", EmvCampo("00", "br.com.x") + EmvCampo("01", "a"));
    const std::string outraConta = EmvCampo("00", "br.com.outro") + EmvCampo("25", "outro.example.com/x");
    const std::string bom = codigo(um + EmvCampo("27", outraConta), valor, rotulo + modelo);
    TBRCodeLido lido;
    ASSERT_TRUE(LerBRCode(bom, lido)) << MotivoNaoBRCode(bom);
    EXPECT_EQ(MotivoNaoBRCode(bom), "");
    EXPECT_EQ(lido.Valor, "10.50");

    const std::string quebrada = EmvCampo("26", EmvCampo("00", "br.gov.bcb.pix") + "2507h/x");
    struct Caso {
        const char* nome;
        std::string codigo, motivo;
    } casos[] = {
        {"two amounts", codigo(um, EmvCampo("54", "999.99") + valor, rotulo), "o campo 54 aparece duas vezes"},
        {"two accounts", codigo(um + um, valor, rotulo), "o campo 26 aparece duas vezes"},
        {"two keys in an account",
         codigo(EmvCampo("26", conta + EmvCampo("01", "a@b.com.br") + EmvCampo("01", "c@d.com.br")), valor, rotulo),
         "o campo 26-01 aparece duas vezes"},
        {"two labels", codigo(um, valor, rotulo + EmvCampo("05", "TX1")), "o campo 62-05 aparece duas vezes"},
        {"twice in a template of the additional data",
         codigo(um, valor, rotulo + EmvCampo("50", EmvCampo("00", "br.com.x") + EmvCampo("00", "br.com.y"))),
         "o campo 62-50-00 aparece duas vezes"},
        {"two CRC fields", codigo(um + EmvCampo("63", "0000"), valor, rotulo), "o campo 63 aparece duas vezes"},
        {"an account that is no chain", codigo(quebrada, valor, rotulo), "o campo 26 se rompe na posição 35"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(MotivoNaoBRCode(c.codigo), c.motivo) << c.nome;
        EXPECT_FALSE(EhBRCode(c.codigo)) << c.nome;
        lido.Valor = "antes";
        EXPECT_FALSE(LerBRCode(c.codigo, lido)) << c.nome;
        EXPECT_EQ(lido.Valor, "antes") << c.nome;
    }
}

// A payer's app may pay either of two PIX accounts: a code with more than one (any of the fields 26 to 51
// whose 00 is "br.gov.bcb.pix", in any case) is no BR Code, and the reason names the first two. Accounts of
// other arrangements beside the one PIX account are no second one.
TEST(PixBRCode, OnlyOnePixAccount) {
    auto conta = [](const char* gui, const char* location) {
        return EmvCampo("00", gui) + EmvCampo("25", location);
    };
    auto codigo = [](const std::string& contas) {
        return ComCrc(EmvCampo("00", "01") + EmvCampo("01", "12") + contas + EmvCampo("52", "0000") +
                      EmvCampo("53", "986") + EmvCampo("58", "BR") + EmvCampo("59", "F") + EmvCampo("60", "C") +
                      EmvCampo("62", EmvCampo("05", "***")));
    };
    const std::string propria = EmvCampo("26", conta("br.gov.bcb.pix", "psp.example.com/cob/77"));
    const std::string outra = conta("br.gov.bcb.pix", "outro.example.com/cob/1");
    const struct {
        const char* nome;
        std::string codigo, motivo;
    } casos[] = {
        {"a second PIX account", codigo(propria + EmvCampo("27", outra)),
         "os campos 26 e 27 são ambos contas PIX (00 \"br.gov.bcb.pix\")"},
        {"a second one in upper case", codigo(propria + EmvCampo("51", conta("BR.GOV.BCB.PIX", "x.example.com/1"))),
         "os campos 26 e 51 são ambos contas PIX (00 \"br.gov.bcb.pix\")"},
        {"three", codigo(EmvCampo("30", outra) + EmvCampo("31", outra) + propria),
         "os campos 30 e 31 são ambos contas PIX (00 \"br.gov.bcb.pix\")"},
        {"another arrangement beside it", codigo(propria + EmvCampo("27", conta("br.com.outro", "o.example.com/1"))),
         ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(MotivoNaoBRCode(c.codigo), c.motivo) << c.nome;
        TBRCodeLido lido;
        EXPECT_EQ(LerBRCode(c.codigo, lido), c.motivo.empty()) << c.nome;
        if (c.motivo.empty()) {
            EXPECT_EQ(lido.URL, "psp.example.com/cob/77") << c.nome;
        }
    }
}

// Field 54 holds at most 13 characters ("9999999999.99"), written with a point whatever the locale; an
// amount that is not finite, negative, rounds to zero or does not fit is refused before anything is built.
TEST(PixBRCode, AmountIsCheckedBeforeThePayloadIsBuilt) {
    struct Caso {
        double valor;
        const char* campo; // nullptr: refused
    } casos[] = {
        {10.5, "540510.50"},
        {0.005, "54040.01"},
        {9999999999.99, "54139999999999.99"},
        {9999999999.994, "54139999999999.99"},
        {9999999999.995, nullptr},
        {1e300, nullptr},
        {-10, nullptr},
        {0.004, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {std::numeric_limits<double>::infinity(), nullptr},
        {-std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const auto& c : casos) {
        TPIXQRCodeEstatico q;
        q.ChavePix = "123e4567-e12b-12d1-a456-426655440000";
        q.MerchantName = "A";
        q.MerchantCity = "B";
        q.TransactionAmount = c.valor;
        if (c.campo) {
            EXPECT_NE(q.AsString().find(std::string("5303986") + c.campo + "5802BR"), std::string::npos) << c.valor;
        } else {
            try {
                q.AsString();
                ADD_FAILURE() << c.valor;
            } catch (const EPixException& e) {
                EXPECT_EQ(e.Message.rfind("Valor inválido para o BR Code: ", 0), 0u) << e.Message;
            }
        }
    }
}

// 62-05 of a static payload: at most 25 letters and digits, "***" when empty.
TEST(PixBRCode, StaticReferenceLabelWithinItsLimit) {
    TPIXQRCodeEstatico q;
    q.ChavePix = "123e4567-e12b-12d1-a456-426655440000";
    q.MerchantName = "A";
    q.MerchantCity = "B";
    q.TxId = std::string(25, 'a');
    EXPECT_NE(q.AsString().find("6229" "0525" + std::string(25, 'a') + "6304"), std::string::npos);
    for (const std::string& tx : {std::string(26, 'a'), std::string("PEDIDO-1"), std::string("ação")}) {
        q.TxId = tx;
        EXPECT_THROW(q.AsString(), EPixException) << tx;
    }
}

TEST(PixBRCode, OverlongFieldRaises) {
    TPIXQRCodeDinamico q;
    q.URL = std::string(120, 'a');
    q.MerchantName = "A";
    q.MerchantCity = "B";
    EXPECT_THROW(q.AsString(), EPixException);
}

TEST(PixChave, TypesDetected) {
    struct Caso {
        const char* chave;
        TPIXTipoChave tipo;
    } casos[] = {
        {"fulano@example.com.br", tchEmail}, {"fulano@@example.com", tchNenhuma}, {"fulano@example", tchNenhuma},
        {"52998224725", tchCPF},             {"52998224724", tchNenhuma},         {"11111111111", tchNenhuma},
        {"11222333000181", tchCNPJ},         {"11222333000182", tchNenhuma},      {"+5511987654321", tchCelular},
        {"+551198765432", tchCelular},       {"+1198765432100", tchNenhuma},      {"", tchNenhuma},
        {"123e4567-e12b-12d1-a456-426655440000", tchAleatoria}, {"123e4567e12b12d1a456426655440000", tchNenhuma},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DetectarTipoChave(c.chave), c.tipo) << c.chave;
}

// A name as people and PSPs write it: precomposed or decomposed (the letter, then its combining marks), with
// any Unicode blank between its words or none, in either case; it still differs by a letter.
TEST(PixUtil, NamesCompareAlikeInAnyUnicodeFormAndBlank) {
    const std::string jose = NomeComparavel("JOSE DA CONCEICAO");
    const struct {
        const char* escrito;
        bool igual;
    } casos[] = {
        {"José da Conceição", true},
        {"Jose\u0301 da Conceic\u0327a\u0303o", true},          // decomposed
        {"JOSE\u0301 DA CONCEIC\u0327A\u0303O", true},          // decomposed, upper case
        {"Jose\u0301\u0323 da Conceic\u0327a\u0303o", true},    // two marks on one letter
        {"José\u202Fda\u00A0Conceição", true},                 // narrow and ordinary no-break spaces
        {"\u3000José\u2003da\u2009\u200AConceição\u205F", true},
        {"José\u1680da\u2028Conceição\u2029", true},
        {"José\u0085da\tConceição\r\n", true},
        {"Jos\u1EBD da Conceic\u0327a\u0303o", true},            // a letter of Latin Extended Additional
        {"Jos\u0113 da \u0108onceic\u0327\u0101o", true},        // of Latin Extended-A
        {"Jose da Conceicao\u20D7", true},                      // a mark for symbols
        {"Josa\u0301 da Conceição", false},
        {"José\u200Bda Conceição", true},                       // a zero-width space is no letter
        {"Joséda Conceição", true},                             // blanks are set aside
        {"José da Conceição Filho", false},
        {"José da Conceiç\u00E3o 2", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NomeComparavel(c.escrito) == jose, c.igual) << c.escrito << " -> " << NomeComparavel(c.escrito);
    EXPECT_EQ(RemoverAcentos("Jose\u0301 \u015Etefan \u00D8ster \u00DF"), "Jose Stefan \u00D8ster \u00DF");
    EXPECT_EQ(RemoverAcentos("a\xC3"), "a\xC3"); // a byte that is not UTF-8 stays
    // the texts of a BR Code read the same way
    EXPECT_EQ(TextoASCII("Jose\u0301\u202Fda\u1680Conceic\u0327a\u0303o \u015Eer"), "Jose da Conceicao Ser");
}

// A name with any apostrophe, prime or single-quote form, or with a blank or nothing in its place, a hyphen as
// a blank, upper-cased by Unicode or with its letters written in ASCII ("ß" as "SS", "ł" as "l", "Ø" as "O",
// "Æ" as "AE") is the same name; another person's (a letter changed, a word added or left out) is not. A
// status word is read whole: its underscores are no blanks.
TEST(PixUtil, NamesCompareAlikeWithAnyApostropheCaseOrAsciiForm) {
    const struct {
        const char *a, *b;
        bool igual;
    } casos[] = {
        {"Maria D\u2019\u00C1vila", "MARIA D'AVILA", true}, // the typographic apostrophe, as phones type it
        {"Maria D'\u00C1vila", "Maria D\u2019\u00C1vila", true},
        {"Sant\u2018Anna", "SANT'ANNA", true},
        {"D\u201BAlmeida", "d'almeida", true},
        {"D\u2032Almeida", "D'ALMEIDA", true}, // a prime
        {"D\u02BCAlmeida", "D'ALMEIDA", true}, // the modifier letter apostrophe
        {"D\u00B4Almeida", "D'ALMEIDA", true}, // the acute accent written alone
        {"D\uFF07Almeida", "D'ALMEIDA", true}, // fullwidth
        {"Hans Strau\u00DF", "HANS STRAUSS", true},
        {"Hans Strau\u00DF", "Hans Strauss", true},
        {"STRAU\u1E9E", "strauss", true},
        {"Pawe\u0142 Micha\u0142owski", "PAWE\u0141 MICHA\u0141OWSKI", true},
        {"Pawe\u0142 Micha\u0142owski", "PAWEL MICHALOWSKI", true},
        {"S\u00F8ren \u00C6r\u00F8", "SOREN AERO", true},
        {"\u00DE\u00F3runn", "Thorunn", true},
        {"\u0130lker Il\u0131ca", "ILKER ILICA", true},
        {"\u0416\u0435\u043D\u044F", "\u0416\u0415\u041D\u042F", true}, // Cyrillic, upper-cased by Unicode
        {"Maria D'\u00C1vila", "MARIA D AVILA", true}, // the apostrophe as a blank
        {"Maria D\u2019\u00C1vila", "MARIA DAVILA", true}, // or left out
        {"Maria D\"\u00C1vila", "Maria D'\u00C1vila", true}, // ASCII quote and grave accent as apostrophes
        {"Maria D`\u00C1vila", "Maria D'\u00C1vila", true},
        {"Ana Souza-Lima", "ANA SOUZA LIMA", true},
        {"Ana Souza\u2010Lima", "Ana Souza Lima", true},
        {"O'Neil & Filhos Ltda.", "ONEIL FILHOS LTDA", true},
        {"Maria D'\u00C1vila", "Maria D'\u00C1vila Filho", false},
        {"Maria D'\u00C1vila", "Mario D'\u00C1vila", false},
        {"Ana Souza-Lima", "Ana Lima", false},
        {"Ana Souza-Lima", "Ana Souza-Lima 2", false},
        {"Joao", "Joaquim", false},
        {"Maria D'\u00C1vila", "Maria D\u00C1vila", true},
        {"Maria D'\u00C1vila", "Maria D \u00C1vila", true},
        {"Strau\u00DF", "Straus", false},
        {"Pawe\u0142", "Pawet", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NomeComparavel(c.a) == NomeComparavel(c.b), c.igual)
            << c.a << " -> " << NomeComparavel(c.a) << " / " << c.b << " -> " << NomeComparavel(c.b);
    EXPECT_EQ(TextoComparavel("removida_pelo_psp"), "REMOVIDA_PELO_PSP");
    EXPECT_NE(TextoComparavel("REMOVIDA PELO PSP"), TextoComparavel("REMOVIDA_PELO_PSP"));
    // the BR Code writes the same ASCII forms
    EXPECT_EQ(TextoASCII("Maria D\u2019\u00C1vila Pawe\u0142 Strau\u00DF \u00C6r\u00F8 N\u00BA"),
              "Maria D'Avila Pawel Strauss AEro No");
}

TEST(PixUtil, UrlCodingRoundTripsAndScrambleIsReversible) {
    EXPECT_EQ(EncodeURLElement("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(DecodeURL("a%20b%26c+d%2"), "a b&c d%2");
    const std::string s = "segredo-123";
    const std::string x = StrCrypt(s, "120000123");
    EXPECT_NE(x, s);
    EXPECT_EQ(StrCrypt(x, "120000123"), s);
    EXPECT_NE(StrCrypt(s, "120000124"), x);
}

TEST(PixUtil, GuidAndBase64AndStates) {
    const std::string g1 = CriarGUID(), g2 = CriarGUID();
    ASSERT_EQ(g1.size(), 38u);
    EXPECT_EQ(g1.front(), '{');
    EXPECT_NE(g1, g2);
    EXPECT_EQ(DecodeBase64("TWFu\nTWE="), "ManMa");
    EXPECT_NO_THROW(ValidarUF("SP"));
    EXPECT_NO_THROW(ValidarUF("sp"));
    EXPECT_THROW(ValidarUF("XX"), EPixException);
}

// A secret value found wherever it stands in a text, however it was escaped; M marks where it was.
TEST(PixUtil, ValuesMaskedRawOrEscaped) {
    const auto m = [](const std::string&) { return std::string("M"); };
    const std::vector<TValorSecreto> v = {"Ab/1 é+\U0001F600"};
    struct Caso {
        const char* texto;
        const char* esperado;
    } casos[] = {
        {"x Ab/1 é+\U0001F600 y", "x M y"},
        {R"({"d":"Ab\/1 \u00e9+\ud83d\ude00"})", R"({"d":"M"})"}, // JSON escapes
        {R"({"d":"\u0041\u0062\u002F\u0031\u0020\u00E9\u002b\uD83D\uDE00"})",
         R"({"d":"M"})"},                                                  // every one escaped
        {"q=Ab%2F1%20%C3%A9%2B%F0%9F%98%80&z", "q=M&z"},                   // percent-encoding
        {"q=Ab%2f1+%c3%a9%2b%f0%9f%98%80&z", "q=M&z"},                     // lower case, '+' for the blank
        {"<s>Ab&#x2F;1&#32;&#233;&#43;\U0001F600</s>", "<s>M</s>"},        // character references
        {"Ab/1 é+\U0001F600Ab%2F1 é+\U0001F600", "MM"},                    // back to back
        {"Ab/1 é+", "Ab/1 é+"},                                            // a part only
        {R"(\u00 %4 &#; &amp; %2F \/)", R"(\u00 %4 &#; &amp; %2F \/)"},    // escapes, no secret
        {"q=Ab%252F1%2520%25C3%25A9%252B%25F0%259F%2598%2580&z", "q=M&z"}, // percent-encoded twice
        {R"({"d":"{\"e\":\"Ab\\/1 \\u00e9+)"
         "\U0001F600"
         R"(\"}"})",
         R"({"d":"{\"e\":\"M\"}"})"},                          // JSON in JSON
        {"eco: Ab/1 é\r\n  +\U0001F600 fim", "eco: M fim"},    // broken across two lines
        {"q=Ab%2F1%20%C3%A9%2B%F0%9F%98%80%0A&z", "q=M%0A&z"}, // the rest kept as it was
    };
    for (const auto& c : casos)
        EXPECT_EQ(MascararValores(c.texto, v, m), c.esperado) << c.texto;

    // overlapping places of two values are masked once; empty values are ignored
    EXPECT_EQ(MascararValores("..abcdefghijkl..", {"abcdefgh", "efghijkl", ""}, m), "..M..");
    // a value of repeated letters in a long run of them: linear, every letter masked
    const std::string longo(200000, 'a');
    EXPECT_EQ(MascararValores(longo, {std::string(1000, 'a')}, m).find('a'), std::string::npos);
    EXPECT_EQ(EncodeBase64("cid:sec"), "Y2lkOnNlYw==");
    EXPECT_EQ(EncodeBase64("ab"), "YWI=");
    const std::string bytes("\xff\x00\x10x", 4);
    EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
}

// A short value (a password "1234", a proxy password "x") is masked only where it stands as a whole value:
// the same digits inside an amount or a key stay as they are. Blanks written as '+' beside "%20", and a
// Base64 form only on its own.
TEST(PixUtil, ShortValuesMaskedOnlyWholeAndBlanksOfBothWritings) {
    const auto m = [](const std::string&) { return std::string("M"); };
    struct Caso {
        std::vector<TValorSecreto> valores;
        const char *texto, *esperado;
    } casos[] = {
        {{"1234"},
         R"({"valor":1234.56,"chave":"12345678000190","senha":"1234","n": 1234})",
         R"({"valor":1234.56,"chave":"12345678000190","senha":"M","n": M})"},
        {{"1234"}, "senha=1234&valor=1234.56&k=01234", "senha=M&valor=1234.56&k=01234"},
        {{"1234"}, "X-Senha: 1234\r\nX-Valor: 1234.56\r\n", "X-Senha: M\r\nX-Valor: 1234.56\r\n"},
        {{"1234"}, "<senha>1234</senha><v>R$ 1234,00</v>", "<senha>M</senha><v>R$ 1234,00</v>"},
        {{"1234"}, R"({"senha":"12\u00334","v":"1\u00323456"})", R"({"senha":"M","v":"1\u00323456"})"},
        {{"1234"}, "senha=12%334&v=12%334.5", "senha=M&v=12%334.5"},
        {{"x"}, "proxy x: a x b, max=x", "proxy x: a x b, max=M"},
        {{"TK"},
         "Authorization: Bearer TK; auth=\"Basic TK\", TKO Bearer TK2",
         "Authorization: Bearer M; auth=\"Basic M\", TKO Bearer TK2"},
        {{"uma senha longa"}, "s=uma+senha%20longa&t=uma%20senha+longa&u=uma senha longa", "s=M&t=M&u=M"},
        {{TValorSecreto("MTIzNA==", true)}, "Basic MTIzNA==\r\nx=QMTIzNA==", "Basic M\r\nx=QMTIzNA=="},
        {{TValorSecreto("MTIzNA==", true)}, "b=MTIzNA%3D%3D&c=1", "b=M&c=1"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MascararValores(c.texto, c.valores, m), c.esperado) << c.texto;
}

TEST(PixUtil, DecompressByLeadingBytes) {
    const std::string plain(500, 'x');
    for (int wbits : {16 + MAX_WBITS, MAX_WBITS}) {
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, wbits, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string out(1024, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        z.avail_in = static_cast<uInt>(plain.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        EXPECT_EQ(DecompressBody(out), plain);
    }
    EXPECT_EQ(DecompressBody("{\"a\":1}"), "{\"a\":1}");
    // inflating stops at the limit
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string gz(8192, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(gz.data());
    z.avail_out = static_cast<uInt>(gz.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gz.resize(gz.size() - z.avail_out);
    deflateEnd(&z);
    EXPECT_EQ(DecompressBody(gz, 1 << 20).size(), zeros.size());
    EXPECT_THROW(DecompressBody(gz, (1 << 20) - 1), EPixException);
}

// A reply with a NUL byte in it is no JSON document: what follows the byte is never left unread.
TEST(PixJSON, NulByteRefusedWhereItStands) {
    const std::string corpo("{\"status\":\"ATIVA\"}\0,\"status\":\"CONCLUIDA\"}", 41);
    for (auto ler : {+[](const std::string& s) { LerJSON(s); },
                     +[](const std::string& s) { std::string r; LerJSON(s, r); }}) {
        try {
            ler(corpo);
            ADD_FAILURE();
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Message, "JSON inválido na posição 18");
        }
    }
}
