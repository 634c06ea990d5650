// The secrets a client knows and the one entry that masks what leaves it.
#include "pix/PixSegredos.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pix;

// Values that are empty or only blanks are no secret, however they are told; a value told again under its
// name replaces the one before.
TEST(PixSegredos, BlanksAreNoSecretAndANamedValueIsReplaced) {
    TSegredos s{"", " ", "\t\r\n "};
    s.Definir("proxy", "   ");
    s.Definir("basic", std::vector<std::string>{"", "  "});
    EXPECT_TRUE(s.Vazio());
    EXPECT_EQ(s.Mascarar(R"({"a":" ","b":"x  y"})"), R"({"a":" ","b":"x  y"})");
    s.Definir("token", "TOKEN-ANTIGO-QWERTY");
    s.Definir("token", "TOKEN-NOVO-QWERTY");
    s.Lembrar("TEMPORARIO-QWERTY");
    EXPECT_TRUE(s.Contem("eco TOKEN-NOVO-QWERTY"));
    EXPECT_EQ(s.Mascarar("a TOKEN-NOVO-QWERTY b TEMPORARIO-QWERTY"), "a TOKE*** b TEMP***");
    EXPECT_FALSE(s.Contem("a TOKE*** b TEMP***"));
}

// A text shown short is cut after it is masked: no piece of a secret is left by the cut.
TEST(PixSegredos, ShownShortAfterMasking) {
    const TSegredos s{"SEGREDO-LONGO-DO-CLIENTE"};
    const std::string x(30, 'x');
    EXPECT_EQ(s.Mascarar("  " + x + " SEGREDO-LONGO-DO-CLIENTE fim", kTextoMostrado), x + " SEGR*** f");
}

// A JSON document stays one, whatever the secrets: a short secret standing as a number or a name is masked
// in its member; one written across two members is masked in the text, never left.
TEST(PixSegredos, JsonDocumentStaysOne) {
    const TSegredos curto{"1234"};
    const std::string r =
        curto.Mascarar(R"({"loc":{"id":1234},"valor":"1234.56","senha":"1234","1234":true})");
    EXPECT_EQ(nlohmann::json::parse(r),
              nlohmann::json::parse(R"({"loc":{"id":"1***"},"valor":"1234.56","senha":"1***","1***":true})"));
    const TSegredos longo{R"(12345,"b":67890)"};
    EXPECT_EQ(longo.Mascarar(R"({"a":12345,"b":67890})").find("67890"), std::string::npos);
}
