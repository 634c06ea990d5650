// Bank-class registry and dispatch, due-date factor, bar code, digitable line and bar picture, proven with
// bank classes that exist only in this test.
#include "boleto/cbCobranca.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace boleto;

namespace {

// Live instances of the fake bank classes: the dispatcher must free every instance it creates.
int gInstancias = 0;

// Counts live instances in gInstancias: the constructor adds one and the destructor takes one
// away, so TearDown can tell whether the dispatcher freed every bank object it built.
struct Contado : TcbClasseBanco {
    Contado() { ++gInstancias; }
    ~Contado() override { --gInstancias; }
};

// A complete bank: the free field is whatever the title's NumeroDocumento holds, the digit is the modulo 10
// of the nosso número (raising the conversion error for a non-numeric one).
class TcbBancoFake : public Contado {
public:
    // GetNomeBanco and FormatarBoleto are non-const members, GetCampoLivreCodigoBarra is const,
    // and LerRetorno is static, so the method table is exercised with each kind of callable.
    std::string GetNomeBanco() { return "BANCO DE TESTE"; }
    // Returning NumeroDocumento unchanged lets each test choose the exact 25-character free field
    // that the bar code builder receives.
    std::string GetCampoLivreCodigoBarra(const TcbTitulo& t) const { return t.NumeroDocumento; }
    std::string CalcularDigitoNossoNumero(const TcbTitulo& t) { return Modulo10(t.NossoNumero); }
    void FormatarBoleto(const TcbTitulo& t, std::string& agencia, std::string& nosso, std::string& carteira,
                        std::string& especie, std::string&) {
        agencia = "AG";
        nosso = t.NossoNumero;
        carteira = "CT";
        especie = "DM";
    }
    // Stores the line count in NumeroArquivo, so the test can see that the static operation ran on
    // the caller's TcbCobranca and list.
    static bool LerRetorno(TcbCobranca& c, rtl::TStringList& linhas) {
        c.NumeroArquivo = linhas.Count();
        return true;
    }
    bool GerarRemessa(TcbCobranca&, rtl::TStringList& linhas) {
        linhas.Add("REMESSA");
        return true;
    }
    // The dispatcher finds operations by name in this table; the function-local static builds it
    // once and returns the same reference on every call.
    const TcbTabelaMetodos& Metodos() const override {
        static const TcbTabelaMetodos t{
            Publicar("GetNomeBanco", &TcbBancoFake::GetNomeBanco),
            Publicar("GetCampoLivreCodigoBarra", &TcbBancoFake::GetCampoLivreCodigoBarra),
            Publicar("CalcularDigitoNossoNumero", &TcbBancoFake::CalcularDigitoNossoNumero),
            Publicar("FormatarBoleto", &TcbBancoFake::FormatarBoleto),
            Publicar("LerRetorno", &TcbBancoFake::LerRetorno),
            Publicar("GerarRemessa", &TcbBancoFake::GerarRemessa),
        };
        return t;
    }
};

// A bank with no operation but a wrongly typed "GetNomeBanco": it counts as missing.
class TcbBancoVazio : public Contado {
public:
    // The name matches but the signature does not, so the dispatch tests expect "O nome do banco
    // 902 não está disponível" rather than a call.
    static int GetNomeBanco(rtl::TDateTime) { return 0; }
    const TcbTabelaMetodos& Metodos() const override {
        static const TcbTabelaMetodos t{Publicar("GetNomeBanco", &TcbBancoVazio::GetNomeBanco)};
        return t;
    }
};

// A class registered under a bank name that is no bank class.
struct NaoBanco : rtl::TObject {};

// SetUpTestSuite registers the classes once for all Despacho tests; TearDown runs after each test
// and requires gInstancias back at 0.
class Despacho : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegistrarBanco<TcbBancoFake>("TcbBanco901");
        RegistrarBanco<TcbBancoFake>("TcbBanco229"); // served as 237 on the slip
        RegistrarBanco<TcbBancoFake>("TcbBanco021");
        RegistrarBanco<TcbBancoVazio>("TcbBanco902");
        // The factory gives an object that is not a TcbClasseBanco, so code 903 is registered but
        // yields no bank: the tests expect Nome() to report it as unavailable and
        // CriarClasseBanco("903") to return null.
        rtl::RegisterClass("TcbBanco903", [] { return std::unique_ptr<rtl::TObject>(new NaoBanco); });
    }
    void TearDown() override { EXPECT_EQ(gInstancias, 0) << "a bank instance was not freed"; }

    // Builds a title for the given bank code with nosso número "123", due 2025-03-01 and a value
    // of 100. campoLivre goes into NumeroDocumento, which the fake bank hands back as the free
    // field.
    static std::unique_ptr<TcbTitulo> Titulo(const std::string& banco, const std::string& campoLivre) {
        auto t = std::make_unique<TcbTitulo>();
        t->Cedente->ContaBancaria->Banco.SetCodigo(banco);
        t->NumeroDocumento = campoLivre;
        t->NossoNumero = "123";
        t->DataVencimento = rtl::EncodeDate(2025, 3, 1);
        t->ValorDocumento = rtl::Currency::FromInt(100);
        return t;
    }
};

// Returns the message of a thrown rtl::Exception, or "(nenhuma)" when f returns normally; other
// exception types are not caught and propagate.
std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "(nenhuma)";
}

TEST_F(Despacho, MessagesPerCallSite) {
    TcbCobranca cob;
    rtl::TStringList linhas;
    std::string a, b, c, d, e;
    const auto titulo999 = Titulo("999", "");
    const auto titulo902 = Titulo("902", "");
    TcbBanco vazio, b999, b902, b903;
    b999.SetCodigo("999");
    b902.SetCodigo("902");
    b903.SetCodigo("903");

    // Each entry pairs one call site with its expected text. A code with no class gives a generic
    // "not available" message for that caller (999, 903, or 000 for a bank with no code set). A
    // registered class lacking the operation (902) gives a message naming that operation.
    const std::pair<std::function<void()>, const char*> casos[] = {
        {[&] { (void)vazio.Nome(); }, "O banco 000 não está disponível"},
        {[&] { (void)b999.Nome(); }, "O banco 999 não está disponível"},
        {[&] { (void)b903.Nome(); }, "O banco 903 não está disponível"},
        {[&] { (void)b902.Nome(); }, "O nome do banco 902 não está disponível"},
        {[&] { (void)titulo999->DigitoNossoNumero(); }, "Os boletos para o banco 999 não estão disponíveis"},
        {[&] { (void)titulo902->CalcularDigitoNossoNumero(); },
         "O cálculo do dígito do nosso número para o banco 902 não está disponível"},
        {[&] { (void)titulo999->CodigoBarra(); }, "Os boletos para o banco 999 não estão disponíveis"},
        {[&] { (void)titulo902->CodigoBarra(); },
         "A geração de código de barras para títulos do banco 902 não está disponível"},
        {[&] { despacho::GerarRemessa("999", cob, linhas); },
         "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
        {[&] { despacho::GerarRemessa("902", cob, linhas); },
         "A geração de arquivo remessa para o banco 902 não está disponível"},
        {[&] { despacho::LerRetorno("999", cob, linhas); },
         "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
        {[&] { despacho::LerRetorno("902", cob, linhas); },
         "O processamento de arquivo retorno do banco 902 não está disponível"},
        {[&] { RecusarRemessa("275", "Banco Real S.A."); },
         "Geração de arquivo remessa não está disponível para o banco 275 - Banco Real S.A."},
        {[&] { RecusarRetorno("275", "Banco Real S.A."); },
         "Processamento de arquivo retorno não está disponível para o banco 275 - Banco Real S.A."},
        {[&] { RecusarRetorno("347", "SUDAMERIS", true); },
         "Processamento de arquivo remessa não está disponível para o banco 347 - SUDAMERIS"},
    };
    for (const auto& [f, msg] : casos)
        EXPECT_EQ(Mensagem(f), msg);

    // The slip layouts' call is skipped without a message and the texts keep their values.
    a = "x";
    // Unlike the other call sites, FormatarBoleto returns false for both an unknown bank and a
    // missing operation, and it leaves the output strings untouched.
    EXPECT_FALSE(despacho::FormatarBoleto("999", *titulo999, a, b, c, d, e));
    EXPECT_FALSE(despacho::FormatarBoleto("902", *titulo902, a, b, c, d, e));
    EXPECT_EQ(a, "x");
}

TEST_F(Despacho, Bank229IsLookedUpAs229AndShownAs237) {
    // With a class for 229 registered the bar code carries 237.
    auto t = Titulo("229", "1234567890123456789012003");
    // Only class 229 is registered, yet the first three bar code digits read 237: the lookup uses
    // 229 while the printed bank code is 237.
    EXPECT_EQ(t->CodigoBarra()->Codigo.substr(0, 3), "237");
    EXPECT_EQ(t->DigitoNossoNumero(), Modulo10("123"));
}

TEST_F(Despacho, RegisteredBankOperations) {
    TcbBanco b;
    b.SetCodigo("901");
    EXPECT_EQ(b.Nome(), "BANCO DE TESTE");

    auto t = Titulo("901", "");
    std::string ag = "?", nn = "?", ct = "?", es = "?", uso = "keep";
    EXPECT_TRUE(despacho::FormatarBoleto("901", *t, ag, nn, ct, es, uso));
    EXPECT_EQ(ag + nn + ct + es + uso, "AG123CTDMkeep");

    TcbCobranca cob;
    rtl::TStringList linhas{"a", "b"};
    EXPECT_TRUE(despacho::LerRetorno("901", cob, linhas)); // a static operation
    EXPECT_EQ(cob.NumeroArquivo, 2);
    EXPECT_TRUE(despacho::GerarRemessa("901", cob, linhas));
    EXPECT_EQ(linhas.Count(), 3);

    // A code of the wrong length ("9010") or a class that is not a bank ("903") makes
    // CriarClasseBanco return null instead of raising.
    ASSERT_NE(CriarClasseBanco("901"), nullptr);
    EXPECT_EQ(CriarClasseBanco("9010"), nullptr);
    EXPECT_EQ(CriarClasseBanco("903"), nullptr); // registered, but no bank class
}

TEST_F(Despacho, InstanceFreedWhenTheOperationRaises) {
    auto t = Titulo("901", "");
    // The 'A' makes Modulo10 raise EConvertError inside the dispatched call; gInstancias back at 0
    // shows the bank instance is destroyed while the exception propagates.
    t->NossoNumero = "12A";
    EXPECT_THROW((void)t->DigitoNossoNumero(), rtl::EConvertError);
    EXPECT_EQ(gInstancias, 0);
}

TEST(FatorVencimento, AroundBothRestarts) {
    using rtl::EncodeDate;
    // Day 1997-10-07 is factor 0 and 2025-02-21 reaches 9999. The next day restarts at 1000, and
    // each later cycle lasts 9000 days (2049-10-14, 2074-06-05). A time of day never changes the
    // factor, and dates below 1 (0, 0.5) count as unset and give "0000".
    const std::pair<rtl::TDateTime, const char*> casos[] = {
        {EncodeDate(1997, 10, 7), "0"},
        {EncodeDate(2000, 7, 3), "1000"}, // the old count
        {EncodeDate(2025, 2, 21), "9999"},
        {EncodeDate(2025, 2, 21) + rtl::EncodeTime(23, 59, 59, 999), "9999"},
        {EncodeDate(2025, 2, 22), "1000"},
        {EncodeDate(2025, 2, 22) + 0.75, "1000"},
        {EncodeDate(2025, 2, 23), "1001"},
        {EncodeDate(2049, 10, 13), "9999"},
        {EncodeDate(2049, 10, 14), "1000"}, // starts again, 9000 days on
        {EncodeDate(2049, 10, 15), "1001"},
        {EncodeDate(2074, 6, 4), "9999"},
        {EncodeDate(2074, 6, 5), "1000"},
        {0, "0000"}, // no due date
        {0.5, "0000"},
    };
    for (const auto& [data, fator] : casos)
        EXPECT_EQ(CalcularFatorVencimento(data), fator) << data;

    // Before the base date, or no date at all: no factor, and no number that a bank would read as one.
    const std::pair<rtl::TDateTime, const char*> recusadas[] = {
        {EncodeDate(1997, 10, 1),
         "A data de vencimento, 01/10/1997, é anterior a 07/10/1997, a data-base do fator de vencimento do "
         "código de barras"},
        {std::numeric_limits<double>::quiet_NaN(), "A data de vencimento não é uma data válida (NAN)"},
        {1e300, "A data de vencimento não é uma data válida (1E300)"},
    };
    // Each refused input must raise EFatorVencimento, checked by its Message; if no exception is
    // raised, ADD_FAILURE marks the case.
    for (const auto& [data, mensagem] : recusadas) {
        try {
            CalcularFatorVencimento(data);
            ADD_FAILURE() << "no error for " << data;
        } catch (const EFatorVencimento& e) {
            EXPECT_EQ(e.Message, mensagem);
        }
    }
}

// The due date 2025-03-01 is 7 days after 2025-02-22 (factor 1000), hence 1007; 100.00 becomes
// 0000010000. A remainder r of 0, 1 or 10 yields general digit 1, other remainders yield 11 - r: r
// = 2 gives 9 and the last case gives 8, so there r = 3.
TEST_F(Despacho, BarCodeAndDigitableLineOfAWorkedTitle) {
    // Bank 901, due 2025-03-01 (factor 1007), 100.00; the last digits of the free field choose the general
    // check digit's remainder r.
    struct Caso {
        const char* campoLivre;
        const char* codigo;
        const char* linha;
    } casos[] = {
        {"1234567890123456789012003", "90191100700000100001234567890123456789012003",
         "90191.23455 67890.123457 67890.120032 1 10070000010000"}, // r = 0
        {"1234567890123456789012009", "90191100700000100001234567890123456789012009",
         "90191.23455 67890.123457 67890.120099 1 10070000010000"}, // r = 1
        {"1234567890123456789012008", "90191100700000100001234567890123456789012008",
         "90191.23455 67890.123457 67890.120081 1 10070000010000"}, // r = 10
        {"1234567890123456789012004", "90199100700000100001234567890123456789012004",
         "90191.23455 67890.123457 67890.120040 9 10070000010000"}, // r = 2
        {"1234567890123456789012013", "90198100700000100001234567890123456789012013",
         "90191.23455 67890.123457 67890.120131 8 10070000010000"},
    };
    // Each field of the digitable line keeps its own modulo 10 digit. The general check digit is
    // at bar code position 4 and appears alone as the fourth group, followed by factor and value.
    // All five lines are 54 characters long.
    for (const auto& c : casos) {
        auto t = Titulo("901", c.campoLivre);
        const auto cb = t->CodigoBarra();
        EXPECT_EQ(cb->Codigo, c.codigo);
        EXPECT_EQ(cb->LinhaDigitavel(), c.linha);
        EXPECT_EQ(cb->LinhaDigitavel().size(), 54u);
    }
}

TEST(CodigoBarras, PublishedDigitableLine) {
    TcbCobCodBar cb;
    cb.Codigo = "00193373700000001000500940144816060680935031";
    EXPECT_EQ(cb.LinhaDigitavel(), "00190.50095 40144.816069 06809.350314 3 37370000000100");
}

// Raw currency counts ten-thousandths: 12345600 is 1,234.56, shown as 123456 cents. Rounding to
// the cent sends 50 up and 49 down, and the field is 10 digits at bar code offset 9.
TEST_F(Despacho, AmountFieldAndItsLimits) {
    const std::pair<int64_t, const char*> valores[] = {
        {12345600, "0000123456"}, // 1,234.56
        {0, "0000000000"},
        {50, "0000000001"}, // half a cent rounds up
        {49, "0000000000"},
        {999999999900LL, "9999999999"}, // 99,999,999.99
        {999999999949LL, "9999999999"},
    };
    for (const auto& [raw, campo] : valores) {
        auto t = Titulo("901", "1234567890123456789012003");
        t->ValorDocumento = rtl::Currency::FromRaw(raw);
        EXPECT_EQ(t->CodigoBarra()->Codigo.substr(9, 10), campo) << raw;
    }

    // A negative amount and anything rounding above 99,999,999.99 raise errors. -49 rounds to zero
    // and passes without one. A free field that is not exactly 25 digits, by being too short, too
    // long or containing a space, is refused with the bank code and the text quoted.
    const std::pair<std::function<void(TcbTitulo&)>, const char*> erros[] = {
        {[](TcbTitulo& t) { t.ValorDocumento = rtl::Currency::FromRaw(-100); },
         "O valor do documento não pode ser negativo no código de barras do boleto"},
        {[](TcbTitulo& t) { t.ValorDocumento = rtl::Currency::FromRaw(999999999950LL); },
         "O valor do documento excede o limite do código de barras do boleto (R$ 99.999.999,99)"},
        {[](TcbTitulo& t) { t.ValorDocumento = rtl::Currency::FromRaw(INT64_MAX); },
         "O valor do documento excede o limite do código de barras do boleto (R$ 99.999.999,99)"},
        {[](TcbTitulo& t) { t.ValorDocumento = rtl::Currency::FromRaw(-49); }, // rounds to 0
         nullptr},
        {[](TcbTitulo& t) { t.NumeroDocumento = "123456789012345678901200"; },
         "O campo livre do código de barras do banco 901 deve ter 25 dígitos numéricos (recebido "
         "\"123456789012345678901200\")"},
        {[](TcbTitulo& t) { t.NumeroDocumento = "12345678901234567890120034"; },
         "O campo livre do código de barras do banco 901 deve ter 25 dígitos numéricos (recebido "
         "\"12345678901234567890120034\")"},
        {[](TcbTitulo& t) { t.NumeroDocumento = "12345678901234567890120 3"; },
         "O campo livre do código de barras do banco 901 deve ter 25 dígitos numéricos (recebido "
         "\"12345678901234567890120 3\")"},
    };
    for (const auto& [prepara, msg] : erros) {
        auto t = Titulo("901", "1234567890123456789012003");
        prepara(*t);
        EXPECT_EQ(Mensagem([&] { (void)t->CodigoBarra(); }), msg ? msg : "(nenhuma)");
    }
}

// An unset due date puts "0000" at offset 5. Building the bar code also rewrites ChaveASBACE: it
// is cleared for bank 901 but set to the free field for bank 021.
TEST_F(Despacho, UnsetDueDateAndAsbaceKey) {
    auto t = Titulo("901", "1234567890123456789012003");
    t->DataVencimento = 0;
    t->ChaveASBACE = "old";
    EXPECT_EQ(t->CodigoBarra()->Codigo.substr(5, 4), "0000");
    EXPECT_EQ(t->ChaveASBACE, ""); // cleared for any bank but 021

    auto b = Titulo("021", "0000000123456789012340210");
    EXPECT_EQ(b->CodigoBarra()->Codigo.substr(0, 3), "021");
    EXPECT_EQ(b->ChaveASBACE, "0000000123456789012340210");
}

// An empty code still gives start "0000" and stop "100". Digits are taken in pairs: the first
// digit of a pair sets the bars and the second the spaces between them, each written as narrow 0
// or wide 1.
TEST(CodigoBarras, InterleavedTwoOfFive) {
    TcbCobCodBar cb;
    EXPECT_EQ(cb.CodificarBarras(), "0000100");
    cb.Codigo = "12";
    // 1 = 10001, 2 = 01001 interleaved: 1 0, 0 1, 0 0, 0 0, 1 1
    EXPECT_EQ(cb.CodificarBarras(), "0000"
                                    "1001000011"
                                    "100");
    // An odd number of digits is padded with a leading zero, so "123" encodes exactly as "0123";
    // any non-digit turns the whole pattern into "Erro".
    cb.Codigo = "123"; // odd length: a leading zero
    TcbCobCodBar par;
    par.Codigo = "0123";
    EXPECT_EQ(cb.CodificarBarras(), par.CodificarBarras());
    cb.Codigo = "12a4";
    EXPECT_EQ(cb.CodificarBarras(), "Erro");
}

// In the picture, a '1' element is 3 pixels wide and a '0' is 1 pixel, and elements alternate
// black bar and white space starting with black. The pattern for "12" has 12 narrow and 5 wide
// elements, so its width is 27.
TEST(CodigoBarras, Picture) {
    TcbCobCodBar cb;
    cb.Codigo = "12";
    const TImage imagem = cb.Imagem();
    const QImage& img = imagem.Picture;
    // pattern 0000 1001000011 100: 17 elements, 5 of them wide
    ASSERT_EQ(imagem.Width, 12 * 1 + 5 * 3);
    ASSERT_EQ(imagem.Height, 50);
    ASSERT_EQ(img.size(), QSize(imagem.Width, imagem.Height));
    EXPECT_EQ(imagem.Texto, "");
    const std::string padrao = cb.CodificarBarras();
    int x = 0;
    for (std::size_t i = 0; i < padrao.size(); ++i) {
        const int w = padrao[i] == '1' ? 3 : 1;
        const QRgb esperado = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int dx = 0; dx < w; ++dx) {
            EXPECT_EQ(img.pixel(x + dx, 0), esperado) << "element " << i;
            EXPECT_EQ(img.pixel(x + dx, 49), esperado) << "element " << i;
        }
        x += w;
    }
    // Not all digits: a picture 0 wide and 50 high with "Erro" written on it.
    cb.Codigo = "9x";
    const TImage erro = cb.Imagem();
    EXPECT_EQ(erro.Width, 0);
    EXPECT_EQ(erro.Height, 50);
    EXPECT_EQ(erro.Texto, "Erro");
    EXPECT_TRUE(erro.Picture.isNull());

    // 44 digits: start, 220 elements with two wide ones per digit, stop with one wide
    cb.Codigo = "00193373700000001000500940144816060680935031";
    EXPECT_EQ(cb.Imagem().Width, 4 + (220 - 88) + 88 * 3 + 2 + 3);
}

} // namespace
