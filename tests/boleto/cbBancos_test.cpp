// The 32 bank classes as a set: registration order, names, free-field width, the remittance and return
// answers of banks without files, and the rules that reach outside the title (clock, bar-code side effect,
// Julian date).
#include "boleto/cbCob237.h"
#include "boleto/cbCob399.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/boleto/BancosTeste.h"

#include <cctype>
#include <limits>
#include <variant>

namespace {

using namespace bancos_teste;

enum class Arquivos {
    Recusa,
    RecusaRetornoRemessa,
    Declina,
    Proprios
}; // Proprios: tested with the file layouts

struct Banco {
    const char* Codigo;
    const char* Nome;
    Arquivos Resposta;
};

// In registration order.
const std::vector<Banco> bancos{
    {"707", "DAYCOVAL", Arquivos::Declina},
    {"237", "BRADESCO S.A.", Arquivos::Declina},
    {"001", "Banco do Brasil SA", Arquivos::Recusa},
    {"004", "BANCO DO NORDESTE", Arquivos::Recusa},
    {"275", "Banco Real S.A.", Arquivos::Recusa},
    {"356", "Banco Real ABN AMRO", Arquivos::Recusa},
    {"033", "Santander", Arquivos::Recusa},
    {"341", "Banco Itaú S.A.", Arquivos::Proprios},
    {"453", "BANCO RURAL", Arquivos::Recusa},
    {"422", "Banco Safra", Arquivos::Recusa},
    {"399", "HSBC", Arquivos::Recusa},
    {"479", "Bank Boston", Arquivos::Recusa},
    {"409", "UNIBANCO", Arquivos::Recusa},
    {"347", "SUDAMERIS", Arquivos::RecusaRetornoRemessa},
    {"653", "Banco Indusval S. A. - Voiter", Arquivos::Proprios},
    {"745", "CITIBANK", Arquivos::Recusa},
    {"748", "SICREDI", Arquivos::Declina},
    {"756", "SICOOB", Arquivos::Declina},
    {"104", "Caixa Econ. Federal", Arquivos::Proprios},
    {"246", "ABC do Brasil", Arquivos::Recusa},
    {"212", " Banco Original S/A", Arquivos::Recusa},
    {"643", "Banco Pine S/A", Arquivos::Recusa},
    {"224", "BANCO FIBRA", Arquivos::Declina},
    {"021", "BANESTES", Arquivos::Recusa},
    {"604", "BANCO INDUSTRIAL DO BRASIL", Arquivos::RecusaRetornoRemessa},
    {"329", "QI SCD", Arquivos::Declina},
    {"457", "UY3", Arquivos::Declina},
    {"094", "Banco FINAXIS", Arquivos::Declina},
    {"274", "Banco BMP", Arquivos::Declina},
    {"594", "ASA SCD.", Arquivos::Recusa},
    {"133", "CRESOL", Arquivos::Declina},
    {"336", "C6 BANK", Arquivos::Declina},
};

std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message;
    }
    return "(nothing raised)";
}

TEST_F(Bancos, TodosRegistradosNaOrdemComNomeECampoLivreDe25Digitos) {
    const auto& unidades = boleto::UnidadesBancos();
    ASSERT_EQ(unidades.size(), bancos.size());
    for (std::size_t i = 0; i < bancos.size(); ++i) {
        const Banco& b = bancos[i];
        SCOPED_TRACE(b.Codigo);
        EXPECT_EQ(std::string(unidades[i]->Name), std::string("cbCob") + b.Codigo);
        EXPECT_TRUE(rtl::IsClassRegistered(std::string("TcbBanco") + b.Codigo));

        boleto::TcbBanco conta;
        conta.SetCodigo(b.Codigo);
        EXPECT_EQ(conta.Nome(), b.Nome);

        // Numbers that fit the narrowest field of every bank.
        auto t = Titulo(b.Codigo, {{"NossoNumero", "2345678"},
                                   {"CodigoCedente", "23456"},
                                   {"CodigoAgencia", "234"},
                                   {"Carteira", "7"}});
        const std::string livre = boleto::despacho::GetCampoLivreCodigoBarra(b.Codigo, *t);
        EXPECT_EQ(livre.size(), 25u) << livre;
        for (char c : livre)
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << livre;
        EXPECT_EQ(t->CodigoBarra()->Codigo.size(), 44u);
    }
}

TEST_F(Bancos, OperacoesPublicadasNaOrdemDasClassesDeBanco) {
    for (const Banco& b : bancos) {
        SCOPED_TRACE(b.Codigo);
        auto classe = boleto::CriarClasseBanco(b.Codigo);
        ASSERT_NE(classe, nullptr);
        std::vector<std::string> nomes;
        for (const auto& m : classe->Metodos())
            nomes.push_back(m.Nome);
        std::vector<std::string> esperados{"GetNomeBanco",
                                           "GetCampoLivreCodigoBarra",
                                           "CalcularDigitoNossoNumero",
                                           "FormatarBoleto",
                                           "LerRetorno",
                                           "GerarRemessa"};
        if (std::string(b.Codigo) == "399") esperados.insert(esperados.begin() + 1, "DataJuliano");
        EXPECT_EQ(nomes, esperados);
    }
}

TEST_F(Bancos, RemessaERetornoRecusadosOuDeclinados) {
    for (const Banco& b : bancos) {
        SCOPED_TRACE(b.Codigo);
        boleto::TcbCobranca cobranca;
        cobranca.NomeArquivo = "arquivo.rem";
        rtl::TStringList linhas{"linha 1"};
        const std::string sufixo = std::string(b.Codigo) + " - " + b.Nome;
        if (b.Resposta == Arquivos::Proprios) continue;
        if (b.Resposta == Arquivos::Declina) {
            EXPECT_FALSE(boleto::despacho::GerarRemessa(b.Codigo, cobranca, linhas));
            EXPECT_FALSE(boleto::despacho::LerRetorno(b.Codigo, cobranca, linhas));
            EXPECT_EQ(linhas.Count(), 1);
            EXPECT_EQ(linhas[0], "linha 1");
            EXPECT_EQ(cobranca.NomeArquivo, "arquivo.rem");
            EXPECT_EQ(cobranca.Titulos.Count(), 0);
            continue;
        }
        EXPECT_EQ(Mensagem([&] { boleto::despacho::GerarRemessa(b.Codigo, cobranca, linhas); }),
                  "Geração de arquivo remessa não está disponível para o banco " + sufixo);
        const char* arquivo = b.Resposta == Arquivos::RecusaRetornoRemessa ? "remessa" : "retorno";
        EXPECT_EQ(Mensagem([&] { boleto::despacho::LerRetorno(b.Codigo, cobranca, linhas); }),
                  std::string("Processamento de arquivo ") + arquivo + " não está disponível para o banco " +
                      sufixo);
        EXPECT_EQ(linhas.Count(), 1);
    }
}

// A letter in the nosso número stops the digit with the conversion error, and no bar code comes out of it
// (the banks that copy the number into the free field without a digit over it are stopped by the bar code's
// own check).
// A bank with files of its own publishes its own remittance and return operations.
class TcbBanco990 final : public boleto::regras::TcbRegrasBanco<TcbBanco990> {
public:
    static constexpr const char* Codigo = "990";
    static constexpr boleto::regras::TArquivos Arquivos = boleto::regras::TArquivos::Proprios;
    std::string GetNomeBanco() const { return "PROPRIO"; }
    std::string GetCampoLivreCodigoBarra(const boleto::TcbTitulo&) const { return std::string(25, '0'); }
    std::string CalcularDigitoNossoNumero(const boleto::TcbTitulo&) const { return "0"; }
    void FormatarBoleto(const boleto::TcbTitulo&, std::string&, std::string&, std::string&, std::string&,
                        std::string&) const {}
    bool LerRetorno(boleto::TcbCobranca&, rtl::TStringList& Retorno) { return Retorno.Count() == 1; }
    bool GerarRemessa(boleto::TcbCobranca&, rtl::TStringList& Remessa) {
        Remessa.Add("REMESSA");
        return true;
    }
};

TEST_F(Bancos, BancoComArquivosPropriosPublicaOsSeus) {
    TcbBanco990::Registrar();
    boleto::TcbCobranca cobranca;
    rtl::TStringList linhas;
    EXPECT_TRUE(boleto::despacho::GerarRemessa("990", cobranca, linhas));
    ASSERT_EQ(linhas.Count(), 1);
    EXPECT_EQ(linhas[0], "REMESSA");
    EXPECT_TRUE(boleto::despacho::LerRetorno("990", cobranca, linhas));
}

TEST_F(Bancos, NossoNumeroNaoNumericoNaoGeraBoleto) {
    for (const char* banco : {"341", "001", "104", "237", "756", "021"}) {
        SCOPED_TRACE(banco);
        auto t = Titulo(banco, {{"NossoNumero", "12A45"}});
        EXPECT_THROW(t->DigitoNossoNumero(), rtl::EConvertError);
        EXPECT_THROW(t->CodigoBarra(), rtl::Exception);
    }
    // Unregistered slips of bank 399 take the nosso número as stored: a blank in it is not a digit.
    auto t = Titulo("399", {{"CobrancaRegistrada", "0"}, {"NossoNumero", " 1234"}});
    EXPECT_THROW(t->DigitoNossoNumero(), rtl::EConvertError);
}

TEST_F(Bancos, ChaveASBACEAcompanhaOCodigoDeBarras) {
    auto t = Titulo("021");
    t->ChaveASBACE = "antiga";
    auto barras = t->CodigoBarra();
    EXPECT_EQ(t->ChaveASBACE, barras->Codigo.substr(19));
    EXPECT_EQ(t->ChaveASBACE, "1234567800000123456402158");

    t->Cedente->ContaBancaria->Banco.SetCodigo("341");
    t->CodigoBarra();
    EXPECT_EQ(t->ChaveASBACE, "");
}

// Through correspondent 422 the year of the clock enters digit, free field and slip: the same title gives
// other values in another year.
TEST_F(Bancos, Bradesco422SegueOAnoDoRelogio) {
    auto t = Titulo("237", {{"BancoCorrespondente", "422"}});
    const std::string digito2026 = t->DigitoNossoNumero();
    const std::string livre2026 = boleto::despacho::GetCampoLivreCodigoBarra("237", *t);
    EXPECT_EQ(livre2026.substr(6, 2), "26");

    rtl::SetClock([] { return rtl::EncodeDate(2027, 1, 2); });
    const std::string livre2027 = boleto::despacho::GetCampoLivreCodigoBarra("237", *t);
    EXPECT_EQ(livre2027.substr(6, 2), "27");
    EXPECT_NE(livre2027, livre2026);
    EXPECT_NE(t->DigitoNossoNumero(), digito2026);
    EXPECT_EQ(Formatar(*t, "237")[1].substr(3, 2), "27");
}

// The nosso número text through correspondent 422 carries the digits of the bar code, also for a number
// longer than its eight positions or with blanks around it.
TEST_F(Bancos, Bradesco422TextoIgualAoCodigoDeBarras) {
    for (const char* numero : {"1234567890", " 45678 "}) {
        SCOPED_TRACE(numero);
        auto t = Titulo("237", {{"BancoCorrespondente", "422"}, {"NossoNumero", numero}});
        const std::string livre = boleto::despacho::GetCampoLivreCodigoBarra("237", *t);
        const auto textos = Formatar(*t, "237");
        EXPECT_EQ(textos[1], "17/" + livre.substr(6, 11) + "-" + t->DigitoNossoNumero());
    }
}

TEST_F(Bancos, DataJulianaDoHSBC) {
    auto classe = boleto::CriarClasseBanco("399");
    const auto* metodo = classe->MethodAddress("DataJuliano");
    ASSERT_NE(metodo, nullptr);
    const auto& juliano = std::get<boleto::TcbMetodoData>(*metodo);
    struct {
        int ano, mes, dia, esperado;
    } datas[]{
        {2026, 3, 10, 696},   // day 069 of 2026
        {2025, 1, 1, 15},     // day 001 of 2025
        {2024, 12, 31, 3664}, // leap year: day 366
        {2030, 7, 4, 1850},   // day 185 of 2030
    };
    for (const auto& d : datas) {
        SCOPED_TRACE(d.esperado);
        EXPECT_EQ(juliano(*classe, rtl::EncodeDate(d.ano, d.mes, d.dia) + 0.75), d.esperado);
    }

    // Filling DataJuliana of an unregistered slip from its due date.
    auto t = Titulo("399", {{"CobrancaRegistrada", "0"}, {"NossoNumero", "1234567890123456"}});
    t->DataJuliana = rtl::IntToStr(boleto::TcbBanco399().DataJuliano(t->DataVencimento));
    EXPECT_EQ(boleto::despacho::GetCampoLivreCodigoBarra("399", *t).substr(20, 4), "0696");
}

// Through correspondent 637 the account digit is taken as stored: its length decides the free field's.
TEST_F(Bancos, HSBC637ContaComoGravada) {
    auto t = Titulo("399", {{"BancoCorrespondente", "637"}, {"DigitoConta", "612"}});
    EXPECT_EQ(boleto::TcbBanco399().GetCampoLivreCodigoBarra(*t), "00123456785123412345612001");
}

// A bar-code field never loses a significant digit: two titles whose numbers differ only in what a cut
// would drop must not share a bar code. Leading zeros are cut silently.
TEST_F(Bancos, CampoDoCodigoDeBarrasNuncaPerdeUmDigito) {
    struct Corte {
        std::string Banco;
        Dados Mudancas;
        std::string Campo, Valor, Tamanho;
    };
    const std::vector<Corte> cortes{
        {"341", {{"NossoNumero", "123456789012"}}, "Nosso Número", "123456789012", "8"},
        {"341", {{"NumeroConta", "123456"}}, "Conta", "123456", "5"},
        {"001", {{"CodigoConvenio", "123456"}, {"CodigoAgencia", "12345"}}, "Agência", "12345", "4"},
        {"212", {{"CodigoConvenio", "12345678"}}, "Convênio", "12345678", "7"},
        {"033", {{"CodigoCedente", "12345678"}}, "Código do Beneficiário", "12345678", "7"},
        // a code whose last five digits are zeros does not pass for "no code" and take the account's place
        {"748", {{"Carteira", "1"}, {"CodigoCedente", "100000"}}, "Código do Beneficiário", "100000", "5"},
        {"653", {{"CodigoEmpresaBanco", "987654321"}}, "Código da Empresa", "987654321", "8"},
    };
    for (const Corte& c : cortes) {
        SCOPED_TRACE(Descrever({c.Banco, c.Mudancas, {}, {}, {}, {}, {}}));
        auto t = Titulo(c.Banco, c.Mudancas);
        const std::string esperada = "O campo " + c.Campo + " (\"" + c.Valor + "\") não cabe nas " +
                                     c.Tamanho + " posições do código de barras do banco " + c.Banco + " - " +
                                     t->Cedente->ContaBancaria->Banco.Nome();
        EXPECT_EQ(Mensagem([&] { t->CodigoBarra(); }), esperada);
        EXPECT_EQ(Mensagem([&] { boleto::despacho::GetCampoLivreCodigoBarra(c.Banco, *t); }), esperada);
    }
    auto curto = Titulo("341", {{"NossoNumero", "56789012"}});
    auto zeros = Titulo("341", {{"NossoNumero", "000056789012"}});
    EXPECT_EQ(zeros->CodigoBarra()->Codigo, curto->CodigoBarra()->Codigo);
}

// A title with two fields that do not fit is refused for the one the bar code carries first, under every
// compiler (the checks run in the order the free field is written, not in the order a compiler happens to
// evaluate the operands of one expression).
TEST_F(Bancos, CampoLivreRecusaOPrimeiroCampoQueNaoCabe) {
    const std::string n18 = "123456789012345678";
    struct Caso {
        std::string Banco;
        Dados Mudancas;
        std::string Campo;
    };
    const std::vector<Caso> casos{
        {"001", {{"NossoNumero", n18}, {"Carteira", "123"}}, "Nosso Número"}, // convenio of 7 digits
        {"001", {{"CodigoConvenio", "123456"}, {"NossoNumero", n18}, {"Carteira", "123"}}, "Nosso Número"},
        {"004", {{"CodigoAgencia", "12345"}, {"Carteira", "123"}}, "Agência"},
        {"033", {{"CodigoCedente", "12345678"}, {"NossoNumero", n18}}, "Código do Beneficiário"},
        {"104", {{"CodigoCedente", "1234567"}, {"NossoNumero", n18}}, "Código do Beneficiário"},
        {"237", {{"CodigoAgencia", "12345"}, {"NumeroConta", "12345678"}}, "Agência"},
        {"237",
         {{"BancoCorrespondente", "422"}, {"CodigoAgencia", "12345"}, {"NumeroConta", "12345678"}},
         "Agência"},
        {"275", {{"CodigoAgencia", "12345"}, {"NossoNumero", n18}}, "Agência"},
        {"341", {{"Carteira", "1234"}, {"NumeroConta", "123456"}}, "Carteira"},
        {"347", {{"CodigoAgencia", "12345"}, {"NossoNumero", n18}}, "Agência"},
        {"356", {{"CodigoAgencia", "12345"}, {"NumeroConta", "12345678"}}, "Agência"},
        {"399", {{"CodigoAgencia", "12345"}, {"NumeroConta", "123456"}}, "Agência"},
        {"399",
         {{"CobrancaRegistrada", "0"}, {"CodigoCedente", "12345678"}, {"NossoNumero", n18}},
         "Código do Beneficiário"},
        {"409", {{"CodigoAgencia", "12345"}, {"NossoNumero", n18}}, "Agência"},
        {"422", {{"CodigoAgencia", "123456"}, {"NossoNumero", n18}}, "Agência"},
        {"453", {{"CodigoAgencia", "1234"}, {"NossoNumero", n18}}, "Agência"},
        {"479", {{"CodigoCedente", "1234567890"}, {"NossoNumero", n18}}, "Código do Beneficiário"},
        {"653", {{"NossoNumero", n18}, {"CodigoEmpresaBanco", "987654321"}}, "Nosso Número"},
        {"745", {{"Carteira", "1234"}, {"NossoNumero", n18}}, "Carteira"},
        {"748", {{"Carteira", "17"}, {"CodigoCedente", "100000"}}, "Carteira"},
        {"756", {{"Carteira", "17"}, {"NossoNumero", n18}}, "Carteira"},
        // the shared rules of the agency-wallet, wallet-prefixed and 12-digit payee-code banks
        {"707", {{"CodigoAgencia", "12345"}, {"NossoNumero", n18}}, "Agência"},
        {"329", {{"CodigoAgencia", "12345"}, {"NumeroConta", "12345678"}}, "Agência"},
        {"094", {{"CodigoCedente", "1234567890123"}, {"Carteira", "123"}}, "Código do Beneficiário"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(Descrever({c.Banco, c.Mudancas, {}, {}, {}, {}, {}}));
        auto t = Titulo(c.Banco, c.Mudancas);
        const std::string inicio = "O campo " + c.Campo + " (";
        EXPECT_EQ(Mensagem([&] { t->CodigoBarra(); }).substr(0, inicio.size()), inicio);
    }
}

// A due date the factor cannot carry stops every bank's bar code (and with it the digitable line) with a
// message naming the title and the date; day 0 (no due date) and the last calendar day still give one.
TEST_F(Bancos, VencimentoForaDoFatorRecusadoPorTodoBanco) {
    const std::string titulo = "A data de vencimento do título (Documento: DOC9 / Nosso Número: 2345678)";
    const std::string antes =
        ", é anterior a 07/10/1997, a data-base do fator de vencimento do código de barras";
    const double infinito = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<rtl::TDateTime, std::string>> recusadas{
        {rtl::EncodeDate(1990, 1, 1), titulo + ", 01/01/1990" + antes},
        {rtl::EncodeDate(1997, 10, 6) + 0.9, titulo + ", 06/10/1997" + antes},
        {1, titulo + ", 31/12/1899" + antes},
        {-0.5, titulo + ", 30/12/1899" + antes},
        {std::numeric_limits<double>::quiet_NaN(), titulo + " não é uma data válida (NAN)"},
        {infinito, titulo + " não é uma data válida (INF)"},
        {-infinito, titulo + " não é uma data válida (-INF)"},
        {1e300, titulo + " não é uma data válida (1E300)"},
        {-1e300, titulo + " não é uma data válida (-1E300)"},
        {rtl::EncodeDate(9999, 12, 31) + 1, titulo + " não é uma data válida (2958466)"},
    };
    for (const Banco& b : bancos) {
        SCOPED_TRACE(b.Codigo);
        // Numbers that fit the narrowest field of every bank.
        auto t = Titulo(b.Codigo, {{"NossoNumero", "2345678"},
                                   {"CodigoCedente", "23456"},
                                   {"CodigoAgencia", "234"},
                                   {"Carteira", "7"}});
        t->NumeroDocumento = "DOC9";
        for (const auto& [data, mensagem] : recusadas) {
            t->DataVencimento = data;
            EXPECT_EQ(Mensagem([&] { t->CodigoBarra(); }), mensagem);
            EXPECT_THROW(t->CodigoBarra(), boleto::EFatorVencimento);
        }
        for (const auto& [data, fator] : std::vector<std::pair<rtl::TDateTime, std::string>>{
                 {0, "0000"},
                 {rtl::EncodeDate(1997, 10, 8), "0001"},
                 {rtl::EncodeDate(9999, 12, 31) + 0.99, "6755"}}) {
            t->DataVencimento = data;
            EXPECT_EQ(t->CodigoBarra()->Codigo.substr(5, 4), fator);
        }
    }
}

// The wallet goes into the bar code through the same check as the other numeric fields: a wallet longer
// than its positions raises instead of sharing another wallet's bar code; leading zeros are cut silently.
TEST_F(Bancos, CarteiraLongaNaoEhCortadaEmSilencio) {
    struct Caso {
        std::string Banco;
        Dados Mudancas;
        int Posicoes;
    };
    const std::vector<Caso> casos{
        {"001", {}, 2},
        {"001", {{"CodigoConvenio", "123456"}}, 2},
        {"004", {}, 2},
        {"033", {}, 3},
        {"094", {}, 2},
        {"133", {}, 2},
        {"212", {}, 3},
        {"224", {}, 3},
        {"237", {}, 2},
        {"237", {{"BancoCorrespondente", "422"}}, 2},
        {"237", {{"BancoCorrespondente", "707"}}, 2},
        {"246", {}, 3},
        {"274", {}, 2},
        {"329", {}, 2},
        {"336", {}, 2},
        {"341", {}, 3},
        {"457", {}, 2},
        {"594", {}, 3},
        {"604", {}, 3},
        {"643", {}, 3},
        {"707", {}, 3},
        {"745", {}, 3},
        {"748", {}, 1},
        {"756", {}, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(Descrever({c.Banco, c.Mudancas, {}, {}, {}, {}, {}}));
        Dados d{{"NossoNumero", "2345678"}, {"CodigoCedente", "23456"}, {"CodigoAgencia", "234"}};
        d.insert(d.end(), c.Mudancas.begin(), c.Mudancas.end());
        const std::string cabe(static_cast<std::size_t>(c.Posicoes), '1');
        d.emplace_back("Carteira", "1" + cabe);
        auto longa = Titulo(c.Banco, d);
        EXPECT_EQ(Mensagem([&] { longa->CodigoBarra(); }),
                  "O campo Carteira (\"1" + cabe + "\") não cabe nas " + std::to_string(c.Posicoes) +
                      " posições do código de barras do banco " + c.Banco + " - " +
                      longa->Cedente->ContaBancaria->Banco.Nome());
        d.back().second = "0" + cabe;
        auto zeros = Titulo(c.Banco, d);
        d.back().second = cabe;
        auto curta = Titulo(c.Banco, d);
        EXPECT_EQ(zeros->CodigoBarra()->Codigo, curta->CodigoBarra()->Codigo);
    }
}

// Length rules count characters: a non-ASCII character takes one position like any other and is never cut
// in half.
TEST_F(Bancos, RegrasDeTamanhoContamCaracteres) {
    // A six-character convenio keeps the short layout whatever its bytes.
    EXPECT_EQ(
        boleto::despacho::GetCampoLivreCodigoBarra("001", *Titulo("001", {{"CodigoConvenio", "12345É"}})),
        boleto::despacho::GetCampoLivreCodigoBarra("001", *Titulo("001", {{"CodigoConvenio", "123456"}})));
    // A seven-character payee code is not widened to eight.
    EXPECT_EQ(Formatar(*Titulo("457", {{"CodigoCedente", "123456É"}}), "457")[0], "1234-5/123456E-7");
    // A one-character account digit through correspondent 637.
    EXPECT_EQ(Formatar(*Titulo("399", {{"BancoCorrespondente", "637"}, {"DigitoConta", "Ê"}}), "399")[0],
              "1234/012345-Ê");
    // The unregistered number loses its last three characters, not its last three bytes.
    auto t = Titulo("399", {{"CobrancaRegistrada", "0"}, {"NossoNumero", "1234567890Ã12"}});
    EXPECT_EQ(boleto::despacho::GetCampoLivreCodigoBarra("399", *t), "0123456000123456789006952");
}

} // namespace
