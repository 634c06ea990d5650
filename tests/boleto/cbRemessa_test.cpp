// The record engine and the collection's GerarRemessa / LerRetorno, with a stand-in bank 990 whose answers
// the tests choose.
#include "RemessaTeste.h"

#include "platform/rtl/SysUtils.h"

#include <limits>
#include <tuple>

using namespace boleto;
using namespace boleto::cnab;
using remessa_teste::Linha;
using remessa_teste::Mensagem;

namespace {

struct Resposta {
    bool Remessa = true;
    bool Retorno = true;
    int Lidas = -1; // lines the return handler saw
};
Resposta resposta;

class TcbBanco990 final : public TcbClasseBanco {
public:
    bool GerarRemessa(TcbCobranca&, rtl::TStringList& Remessa) {
        Remessa.Add("CABECALHO");
        Remessa.Add("DETALHE ÁGUA"); // written in the 8-bit code page
        return resposta.Remessa;
    }
    bool LerRetorno(TcbCobranca&, rtl::TStringList& Retorno) {
        resposta.Lidas = Retorno.Count();
        return resposta.Retorno;
    }
    const TcbTabelaMetodos& Metodos() const override {
        static const TcbTabelaMetodos t{Publicar("LerRetorno", &TcbBanco990::LerRetorno),
                                        Publicar("GerarRemessa", &TcbBanco990::GerarRemessa)};
        return t;
    }
};

// Registered without either file operation.
class TcbBanco991 final : public TcbClasseBanco {
public:
    const TcbTabelaMetodos& Metodos() const override {
        static const TcbTabelaMetodos t{};
        return t;
    }
};

class Arquivos : public remessa_teste::Remessa {
protected:
    void SetUp() override {
        Remessa::SetUp();
        RegistrarBanco<TcbBanco990>("TcbBanco990");
        RegistrarBanco<TcbBanco991>("TcbBanco991");
        resposta = {};
    }
    void Titulo(const std::string& banco) { cobranca.Titulos.Add(*remessa_teste::Titulo(banco)); }
    void Retorno(const std::vector<std::string>& linhas) {
        remessa_teste::GravarLinhas(cobranca.NomeArquivo, linhas);
    }
};

} // namespace

TEST(Registro, MontaCadaTipoDeCampoNaSuaLargura) {
    TcbCobranca cob;
    cob.DataArquivo = rtl::EncodeDate(2026, 1, 2) + rtl::EncodeTime(3, 4, 5, 0);
    auto t = remessa_teste::Titulo();
    t->Sacado.Endereco.CEP = "13010";
    const TLayout l{
        Literal(1, "X"),
        Campo(2, 5, TTipoCampo::N, [](const TContexto&) { return std::string("1234567"); }),
        Campo(7, 6, TTipoCampo::A, [](const TContexto& c) { return c.Titulo.Sacado.Nome; }),
        Campo(13, 8, TTipoCampo::A0, [](const TContexto& c) { return c.Titulo.Sacado.Endereco.CEP.str(); }),
        Campo(21, 3, TTipoCampo::Ab, [](const TContexto&) { return std::string("sp"); }),
        Campo(24, 8, TTipoCampo::Valor, [](const TContexto& c) { return c.Titulo.ValorDocumento; }),
        Campo(32, 4, TTipoCampo::Valor, [](const TContexto&) { return rtl::Currency{}; }),
        Data(36, "ddmmyyyy", [](const TContexto& c) { return c.Cobranca.DataArquivo; }),
        Data(44, "hhmmss", [](const TContexto& c) { return c.Cobranca.DataArquivo; }),
        Data(50, "ddmmyy", [](const TContexto&) { return rtl::TDateTime{0}; }),
        Brancos(56, 2),
        Zeros(58, 2),
    };
    EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}),
              "X34567JOSE D13010000 SP00123456000002012026030405301299  00");
}

TEST(Registro, TabelaComFuroOuValorGrandeDemaisRecusada) {
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    EXPECT_EQ(Mensagem([&] {
                  MontarRegistro({Literal(1, "AB"), Literal(4, "C")}, TContexto{cob, *t, 1});
              }),
              "Leiaute com campo na posição 4, esperada a posição 3");
    // 1234.56 needs six digits: five would push every later field one position to the right.
    const TLayout curto{
        Campo(1, 5, TTipoCampo::Valor, [](const TContexto& c) { return c.Titulo.ValorDocumento; })};
    EXPECT_EQ(Mensagem([&] {
                  MontarRegistro(curto, TContexto{cob, *t, 1});
              }),
              "Campo na posição 1 com o conteúdo \"123456\" não cabe em 5 posições");
}

TEST(Registro, LeituraPorCaracteresComDatasEValores) {
    const std::string l = "AÇÃO0012345311299010170";
    EXPECT_EQ(Trecho(l, 2, 3), "ÇÃO");
    EXPECT_EQ(Trecho(l, 22, 5), "70");
    EXPECT_EQ(Trecho(l, 40, 2), "");
    EXPECT_EQ(LerValor(l, 5, 7), rtl::Currency::FromRaw(1234500));
    EXPECT_EQ(LerDataDDMMAA(l, 12), rtl::EncodeDate(1999, 12, 31));
    EXPECT_EQ(LerDataDDMMAA("010125", 1), rtl::EncodeDate(2025, 1, 1));
    EXPECT_EQ(LerDataDDMMAA("010169", 1), rtl::EncodeDate(2069, 1, 1));
    EXPECT_EQ(LerDataDDMMAA("010170", 1), rtl::EncodeDate(1970, 1, 1));
    EXPECT_EQ(LerDataDDMMAAAA("29022024", 1), rtl::EncodeDate(2024, 2, 29));
    EXPECT_THROW(LerInteiro("1A", 1, 2), rtl::EConvertError);
    // Zeros or blanks are no date; anything else must be a real date.
    for (const char* vazia : {"000000", "      ", "00 000"})
        EXPECT_EQ(LerDataDDMMAA(vazia, 1), 0.0) << vazia;
    EXPECT_EQ(LerDataDDMMAAAA("00000000", 1), 0.0);
    EXPECT_EQ(LerDataDDMMAAAA("        ", 1), 0.0);
    EXPECT_EQ(Mensagem([] { LerDataDDMMAA("310226", 1); }), "data inválida \"310226\"");
    EXPECT_EQ(Mensagem([] { LerDataDDMMAAAA("0101 026", 1); }), "data inválida \"0101 026\"");
    EXPECT_THROW(LerDataDDMMAA("000001", 1), rtl::EConvertError);
    // Errors of a field read from a line name the line and the field's position.
    TcbTitulo t;
    const TLeitura leitura{
        {3, 6, [](TcbTitulo& w, const std::string& s) { w.DataCredito = LerDataDDMMAA(s, 1); }}};
    EXPECT_EQ(Mensagem([&] { LerRegistro(leitura, "XX320126", t, 7); }),
              "Linha 7, posição 3: data inválida \"320126\"");
    EXPECT_THROW(NaPosicao(2, 9, [] { LerInteiro("1A", 1, 2); }), rtl::EConvertError);
    EXPECT_EQ(Mensagem([] { LerValor("999999999999999999", 1, 18); }),
              "valor fora da faixa \"999999999999999999\"");
}

TEST(Registro, ValoresExatosAteOLimiteDoCampo) {
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    const TLayout l{
        Campo(1, 15, TTipoCampo::Valor, [](const TContexto& c) { return c.Titulo.ValorDocumento; })};
    struct Caso {
        int64_t Raw;
        std::string Esperado; // the field, or the refusal's content
    };
    const std::vector<Caso> casos{
        {0, "000000000000000"},
        {49, "000000000000000"}, // 0.0049 rounds down
        {50, "000000000000001"}, // 0.005 rounds half away from zero
        {12345600, "000000000123456"},
        {99999999999999900, "999999999999999"}, // 9,999,999,999,999.99: once wrapped through value x 100
        {99999999999999950, "!1000000000000000"},
        {std::numeric_limits<int64_t>::max(), "!92233720368547758"},
        {-1, "!-0"},
        {-12345600, "!-123456"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Raw);
        t->ValorDocumento = rtl::Currency::FromRaw(c.Raw);
        if (c.Esperado[0] != '!')
            EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}), c.Esperado);
        else
            EXPECT_EQ(Mensagem([&] {
                          MontarRegistro(l, TContexto{cob, *t, 1});
                      }),
                      "Campo na posição 1 com o conteúdo \"" + c.Esperado.substr(1) +
                          "\" não cabe em 15 posições");
    }
}

TEST(Registro, TextoAsciiComoFormatarCampo) {
    // The record engine formats pure ASCII text itself: it must agree with FormatarCampo everywhere.
    std::string todos;
    for (int c = 1; c < 128; ++c)
        todos += static_cast<char>(c);
    const std::vector<std::string> textos{"", "  abc  ", "\t x\ty \n", todos, "Ação", "ab?cd", "1234567"};
    for (const std::string& s : textos)
        for (const auto& [tipo, esquerda, fill] :
             std::vector<std::tuple<TTipoCampo, bool, char>>{{TTipoCampo::A, true, ' '},
                                                             {TTipoCampo::N, false, '0'},
                                                             {TTipoCampo::A0, true, '0'},
                                                             {TTipoCampo::Ab, false, ' '}})
            for (int w : {1, 5, 200}) {
                TcbCobranca cob;
                auto t = remessa_teste::Titulo();
                const TLayout l{Campo(1, w, tipo, [&](const TContexto&) { return s; })};
                EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}), FormatarCampo(s, w, esquerda, fill))
                    << s << " " << w;
            }
}

TEST_F(Arquivos, RemessaSemTitulosRecusada) {
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
}

TEST_F(Arquivos, RemessaGravadaNoCodigoDe8BitsComCRLFEmCadaLinha) {
    Titulo("990");
    cobranca.TipoMovimento = tmRetorno;
    EXPECT_TRUE(GerarRemessa(cobranca));
    EXPECT_EQ(remessa_teste::LerBytes(cobranca.NomeArquivo), "CABECALHO\r\nDETALHE \xC1GUA\r\n");
    EXPECT_EQ(cobranca.TipoMovimento, tmRemessa);
    EXPECT_EQ(cobranca.Titulos.Count(), 1);

    cobranca.TipoMovimento = tmRemessaTeste;
    EXPECT_TRUE(GerarRemessa(cobranca));
    EXPECT_EQ(cobranca.TipoMovimento, tmRemessaTeste);
}

TEST_F(Arquivos, RemessaRecusadaPeloBancoNaoGravaArquivo) {
    Titulo("990");
    resposta.Remessa = false;
    EXPECT_FALSE(GerarRemessa(cobranca));
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
}

TEST_F(Arquivos, RemessaDeBancoSemClasseOuSemOperacao) {
    Titulo("992");
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Processamento de arquivos remessa / retorno para o banco 992 não está disponível");
    cobranca.Titulos.Clear();
    Titulo("991");
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "A geração de arquivo remessa para o banco 991 não está disponível");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
}

TEST_F(Arquivos, RetornoInexistenteOuCurto) {
    Titulo("990");
    EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }),
              "O arquivo " + cobranca.NomeArquivo + " não foi localizado");
    EXPECT_EQ(cobranca.Titulos.Count(), 0);

    Titulo("990");
    cobranca.LayoutArquivo = laCNAB240;
    cobranca.TipoMovimento = tmRemessa;
    Retorno({Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "990"}}), "9"});
    EXPECT_FALSE(LerRetorno(cobranca));
    EXPECT_EQ(cobranca.Titulos.Count(), 0);
    EXPECT_EQ(cobranca.LayoutArquivo, laCNAB240);
    EXPECT_EQ(cobranca.TipoMovimento, tmRemessa);
}

TEST_F(Arquivos, RetornoEscolheOLeiautePeloTamanhoDaPrimeiraLinha) {
    struct Caso {
        std::string Primeira;
        TLayoutArquivo Layout;
        std::string Erro; // after the file name; empty: handed to bank 990
    };
    const std::vector<Caso> casos{
        {Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "990"}}), laCNAB400, ""},
        {Linha(400, {{1, "02RETORNO02COBRANCA"}, {77, "990"}}), laCNAB400,
         " não é um arquivo de retorno de cobrança com layout CNAB400"},
        {Linha(240, {{1, "990"}, {143, "2"}}), laCNAB240, ""},
        {Linha(240, {{1, "990"}, {143, "1"}}), laCNAB240,
         " não é um arquivo de retorno de cobrança com layout CNAB240"},
        {Linha(399, {{1, "02RETORNO01COBRANCA"}}), laOutro,
         " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Primeira.substr(0, 20));
        cobranca.TipoMovimento = tmRemessa;
        resposta = {};
        resposta.Retorno = false; // a bank that declines: the collection answers what the bank said
        Retorno({c.Primeira, "1", "9"});
        if (c.Erro.empty()) {
            EXPECT_FALSE(LerRetorno(cobranca));
            EXPECT_EQ(resposta.Lidas, 3);
            EXPECT_EQ(cobranca.TipoMovimento, tmRetorno);
        } else {
            EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }), cobranca.NomeArquivo + c.Erro);
            EXPECT_EQ(cobranca.TipoMovimento, tmRemessa);
        }
        EXPECT_EQ(cobranca.LayoutArquivo, c.Layout);
    }
    resposta.Retorno = true;
    Retorno({casos[0].Primeira, "1", "9"});
    EXPECT_TRUE(LerRetorno(cobranca));
}

TEST_F(Arquivos, RetornoDeBancoSemClasseOuSemOperacao) {
    Retorno({Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "999"}}), "1", "9"});
    EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }),
              "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");
    Retorno({Linha(240, {{1, "991"}, {143, "2"}}), "1", "9"});
    EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }),
              "O processamento de arquivo retorno do banco 991 não está disponível");
}
