// The record engine and the collection's GerarRemessa / LerRetorno, with a stand-in bank 990 whose answers
// the tests choose.
#include "RemessaTeste.h"
#include "boleto/cbRemessaMotor.h"

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <limits>
#include <random>
#include <tuple>

#include <cstring>
#include <fstream>
#include <new>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
    t->Sacado.Endereco->CEP = "13010";
    const TLayout l{
        Literal(1, "X"),
        Campo(2, 5, TTipoCampo::N, [](const TContexto&) { return "1234"; }),
        Campo(7, 6, TTipoCampo::A,
              [](const TContexto& c) -> const std::string& { return c.Titulo.Sacado.Nome; }),
        Campo(13, 8, TTipoCampo::A0,
              [](const TContexto& c) -> const std::string& { return c.Titulo.Sacado.Endereco->CEP; }),
        Campo(21, 3, TTipoCampo::Ab, [](const TContexto&) { return "sp"; }),
        Campo(24, 8, TTipoCampo::Valor, [](const TContexto& c) { return c.Titulo.ValorDocumento; }),
        Campo(32, 4, TTipoCampo::Valor, [](const TContexto&) { return rtl::Currency{}; }),
        DataArquivo(36, "ddmmyyyy", [](const TContexto& c) { return c.Cobranca.DataArquivo; }),
        Hora(44, [](const TContexto& c) { return c.Cobranca.DataArquivo; }),
        DataOpcional(50, "ddmmyy", [](const TContexto&) { return rtl::TDateTime{0}; }),
        Brancos(56, 2),
        Zeros(58, 2),
    };
    EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}),
              "X01234JOSE D13010000 SP00123456000002012026030405000000  00");
}

TEST(Registro, DatasNaoInformadas) {
    // A date never filled in is day 0 (1899-12-30), at any time of that day: it never reaches the bank as
    // such. A date the bank needs is refused naming it and the title; one the layout lets go is zeros.
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    struct Caso {
        TCampo Definicao; // of the title's due date
        rtl::TDateTime Data;
        std::string Esperado; // the field, or "!" and the refusal
    };
    const auto venc = [](const TContexto& c) { return c.Titulo.DataVencimento; };
    const std::string titulo = " - Nosso número: 12345678 / Seu número: abc123";
    const std::vector<Caso> casos{
        {Data(1, "ddmmyy", "Data de vencimento", venc), 0,
         "!Data de vencimento não informada em remessa" + titulo},
        {Data(1, "ddmmyyyy", "Data de emissão", venc), 0.75,
         "!Data de emissão não informada em remessa" + titulo},
        {Data(1, "ddmmyy", "Data de emissão", venc), -0.5,
         "!Data de emissão não informada em remessa" + titulo},
        {Data(1, "ddmmyyyy", "Data de vencimento", venc), 1, "31121899"},
        {Data(1, "ddmmyyyy", "Data de vencimento", venc), -1, "29121899"},
        {DataArquivo(1, "ddmmyyyy", venc), 0.5, "!Data do arquivo não informada em remessa"},
        {DataOpcional(1, "ddmmyy", venc), 0, "000000"},
        {DataOpcional(1, "ddmmyyyy", venc), 0.5, "00000000"},
        {DataOpcional(1, "ddmmyyyy", venc), rtl::EncodeDate(2026, 7, 1), "01072026"},
        {Hora(1, venc), 0, "000000"},
        {Hora(1, venc), 0.5, "120000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Esperado);
        t->DataVencimento = c.Data;
        if (c.Esperado[0] != '!')
            EXPECT_EQ(MontarRegistro({c.Definicao}, TContexto{cob, *t, 1}), c.Esperado);
        else
            EXPECT_EQ(Mensagem([&] {
                          MontarRegistro({c.Definicao}, TContexto{cob, *t, 1});
                      }),
                      c.Esperado.substr(1));
    }
}

TEST(Registro, ValoresLidos) {
    // Whole cents in digits; blanks around them are no digits (a field of blanks only is no amount: 0).
    // A sign, a blank between digits or a hexadecimal digit is no amount a bank sends: refused.
    struct Caso {
        std::string Texto;
        int64_t Centavos; // -1: refused
    };
    const std::vector<Caso> casos{
        {"0000000123456", 123456},  {"             ", 0},   {"", 0},
        {"      1234567", 1234567}, {"0000000123   ", 123}, {"   00123     ", 123},
        {"-000000123456", -1},      {"+000000123456", -1},  {"0000001 23456", -1},
        {"$0000000001FF", -1},      {"0x00000000123", -1},  {"00000000012AB", -1},
        {"000000012345\t", -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Texto);
        const int n = static_cast<int>(c.Texto.size());
        if (c.Centavos >= 0)
            EXPECT_EQ(LerValor(c.Texto, 1, n), rtl::Currency::FromRaw(c.Centavos * 100));
        else
            EXPECT_EQ(Mensagem([&] { LerValor(c.Texto, 1, n); }), "valor inválido \"" + c.Texto + "\"");
    }
}

// Amounts and numbers of any width read by the rule whatever place of the field a byte that is no digit
// takes: blanks around digits only, the amount up to the money range and the number up to the int range
// (leading zeros no part of the value, however many).
TEST(Registro, DigitosLidosEmCampoDeQualquerTamanho) {
    // The rule on the text: "" blanks only, "!" anything but digits between blanks, "+" beyond limite,
    // else the value's digits.
    const auto regra = [](std::string t, const std::string& limite) -> std::string {
        const std::size_t ini = t.find_first_not_of(' ');
        if (ini == std::string::npos) return "";
        t = t.substr(ini, t.find_last_not_of(' ') + 1 - ini);
        if (t.find_first_not_of("0123456789") != std::string::npos) return "!";
        t.erase(0, std::min(t.find_first_not_of('0'), t.size() - 1));
        return t.size() > limite.size() || (t.size() == limite.size() && t > limite) ? "+" : t;
    };
    const std::string dinheiro = std::to_string(std::numeric_limits<int64_t>::max() / 100);
    const std::string inteiro = std::to_string(std::numeric_limits<int>::max());
    std::vector<std::string> textos;
    std::mt19937 sorteio(341);
    for (std::size_t n = 1; n <= 24; ++n) {
        std::string digitos;
        for (std::size_t i = 0; i < n; ++i)
            digitos += static_cast<char>('0' + sorteio() % 10);
        textos.push_back(digitos);
        textos.push_back(std::string(n, '9'));
        textos.push_back(std::string(n - 1, '0') + "7");
        textos.push_back(" " + digitos + "  ");
        // A byte next to the digits in the code table, a blank, a letter or an 8-bit byte at each place.
        for (std::size_t i = 0; i < n; ++i)
            for (const char c : {'/', ':', ' ', 'A', '\xB9'}) {
                std::string t = digitos;
                t[i] = c;
                textos.push_back(t);
            }
    }
    for (const std::string& limite : {dinheiro, inteiro})
        for (const std::string& antes : {std::string(), std::string("1"), std::string(8, '0')}) {
            std::string acima = limite;
            ++acima.back();
            textos.push_back(antes + limite);
            textos.push_back(antes + acima);
        }
    for (const std::string& t : textos) {
        SCOPED_TRACE("\"" + t + "\"");
        const std::string valor = regra(t, dinheiro);
        if (valor == "!")
            EXPECT_EQ(Mensagem([&] { LerValor(t); }), "valor inválido \"" + t + "\"");
        else if (valor == "+")
            EXPECT_EQ(Mensagem([&] { LerValor(t); }), "valor fora da faixa \"" + t + "\"");
        else
            EXPECT_EQ(LerValor(t), rtl::Currency::FromRaw(valor.empty() ? 0 : std::stoll(valor) * 100));
        const std::string numero = regra(t, inteiro);
        if (numero == "!" || numero == "+" || numero.empty())
            EXPECT_EQ(Mensagem([&] { LerNumero(t, "código"); }), "código inválido \"" + t + "\"");
        else
            EXPECT_EQ(LerNumero(t, "código"), std::stoi(numero));
    }
}

TEST(Registro, ContadoresDaRemessaCabemNosCampos) {
    // A file of 1,000,000 titles would wrap a six-digit record sequence from 999999 to 000000: refused,
    // naming the limit, before any record is built.
    const std::vector<TContador> seis{{"sequencial do registro", 6, 1, 2}};
    EXPECT_EQ(LimiteTitulos(seis), 999997);
    EXPECT_NO_THROW(ConferirContadores(seis, 999997));
    EXPECT_EQ(
        Mensagem([&] { ConferirContadores(seis, 1000000); }),
        "Remessa com 1000000 títulos não cabe no leiaute: o sequencial do registro chegaria a 1000002, e o "
        "campo de 6 dígitos vai até 999999; o arquivo comporta no máximo 999997 títulos");
    // The first counter that overflows is named; the limit is that of the tightest.
    const std::vector<TContador> dois{{"total do arquivo", 6, 2, 4}, {"registro no lote", 5, 2, 0}};
    EXPECT_EQ(LimiteTitulos(dois), 49999);
    EXPECT_NO_THROW(ConferirContadores(dois, 49999));
    EXPECT_EQ(
        Mensagem([&] { ConferirContadores(dois, 50000); }),
        "Remessa com 50000 títulos não cabe no leiaute: o registro no lote chegaria a 100000, e o campo "
        "de 5 dígitos vai até 99999; o arquivo comporta no máximo 49999 títulos");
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
              "Campo \"1234,56\" não cabe no campo de 5 posições (posição 1) em remessa - Nosso número: "
              "12345678 / Seu número: abc123");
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
    EXPECT_THROW(LerNumero("1A", 1, 2, "código"), rtl::EConvertError);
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
    EXPECT_THROW(NaPosicao(2, 9, [] { LerNumero("1A", 1, 2, "código"); }), rtl::EConvertError);
    EXPECT_EQ(Mensagem([] { LerValor("999999999999999999", 1, 18); }),
              "valor fora da faixa \"999999999999999999\"");
}

// Codes, counts and file numbers follow the rule of the amounts: digits, with blanks around them.
TEST(Registro, NumerosLidosSoComDigitos) {
    const struct {
        const char* Texto;
        int Numero; // -1: refused
    } casos[] = {
        {"06", 6},     {" 6", 6},          {"6 ", 6},
        {"  0001", 1}, {"00000000", 0},    {"2147483647", std::numeric_limits<int>::max()},
        {"+6", -1},    {"$6", -1},         {"-2", -1},
        {"-0001", -1}, {"0x1F0", -1},      {"1F0", -1},
        {"1 2", -1},   {"  ", -1},         {"", -1},
        {"\t6", -1},   {"2147483648", -1}, {"99999999999999999999", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Texto);
        if (c.Numero >= 0) {
            EXPECT_EQ(LerNumero(c.Texto, "código de ocorrência"), c.Numero);
            continue;
        }
        try {
            LerNumero(c.Texto, "código de ocorrência");
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message, "código de ocorrência inválido \"" + std::string(c.Texto) + "\"");
        }
    }
    // A field of a line read into a title names the line and the field's position.
    TcbTitulo t;
    const TLeitura leitura{NumeroLido(3, 2, "código de ocorrência", [](TcbTitulo& w, int n) {
        w.TipoOcorrencia = n == 6 ? toRetornoLiquidado : toRetornoOutrasOcorrencias;
    })};
    LerRegistro(leitura, "XX06", t, 2);
    EXPECT_EQ(t.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(Mensagem([&] { LerRegistro(leitura, "XX+6", t, 2); }),
              "Linha 2, posição 3: código de ocorrência inválido \"+6\"");
}

TEST(Registro, ValoresExatosAteOLimiteDoCampo) {
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    const TLayout l{Campo(1, 15, TTipoCampo::Valor, "Valor do documento",
                          [](const TContexto& c) { return c.Titulo.ValorDocumento; })};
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
        {99999999999999950, "!\"10000000000000,00\" não cabe no campo de 15 posições"},
        {std::numeric_limits<int64_t>::max(), "!\"922337203685477,58\" não cabe no campo de 15 posições"},
        {-1, "!\"-0,00\" é negativo"},
        {-12345600, "!\"-1234,56\" é negativo"},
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
                      "Valor do documento " + c.Esperado.substr(1) +
                          " (posição 1) em remessa - Nosso número: 12345678 / Seu número: abc123");
    }
}

TEST(Registro, TextoAsciiComoFormatarCampo) {
    // The record engine formats pure ASCII text itself: it must agree with FormatarCampo everywhere (the
    // text kinds; numbers are never cut, and have their own rule).
    std::string todos;
    for (int c = 1; c < 128; ++c)
        todos += static_cast<char>(c);
    const std::vector<std::string> textos{"", "  abc  ", "\t x\ty \n", todos, "Ação", "ab?cd", "1234567"};
    for (const std::string& s : textos)
        for (const auto& [tipo, esquerda, fill] : std::vector<std::tuple<TTipoCampo, bool, char>>{
                 {TTipoCampo::A, true, ' '}, {TTipoCampo::Ab, false, ' '}})
            for (int w : {1, 5, 200}) {
                TcbCobranca cob;
                auto t = remessa_teste::Titulo();
                t->Carteira = s;
                const TLayout l{Campo(
                    1, w, tipo, [](const TContexto& c) -> const std::string& { return c.Titulo.Carteira; })};
                EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}), FormatarCampo(s, w, esquerda, fill))
                    << s << " " << w;
            }
}

// Numbers of the ERP's data are written whole: digits only (the blanks around them no part of them),
// never cut (in N, leading zeros may go); texts that identify the title are never cut, never written as
// nothing, and never made into another one by the zeros that fill them.
TEST(Registro, NumerosEIdentificacoesNuncaCortados) {
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    const std::string titulo = " em remessa - Nosso número: 12345678 / Seu número: abc123";
    auto digitos = [&](const std::string& v) {
        return "!Campo \"" + v + "\" tem caracteres que não são dígitos (posição 1)" + titulo;
    };
    struct Caso {
        TTipoCampo Tipo;
        std::string Valor;
        std::string Esperado; // the field of 5, or "!" and the refusal
    };
    const std::vector<Caso> casos{
        {TTipoCampo::N, "12", "00012"},
        {TTipoCampo::N, " 1234 ", "01234"},
        {TTipoCampo::N, "0012345", "12345"},
        {TTipoCampo::N, "", "00000"},
        {TTipoCampo::N, "123456", "!Campo \"123456\" não cabe no campo de 5 posições (posição 1)" + titulo},
        // A sign or a separator is part of what the value says: "-12" is not 12, "1.2-3/4" not 1234.
        {TTipoCampo::N, "-12", digitos("-12")},
        {TTipoCampo::N, "+12", digitos("+12")},
        {TTipoCampo::N, "1.2-3/4", digitos("1.2-3/4")},
        {TTipoCampo::N, "12 34", digitos("12 34")},
        {TTipoCampo::N, "1,5", digitos("1,5")},
        {TTipoCampo::N, "１２", digitos("１２")},
        {TTipoCampo::A0, "130-1", digitos("130-1")},
        {TTipoCampo::A0, "013", "01300"},
        {TTipoCampo::A0, "001234", "!Campo \"001234\" não cabe no campo de 5 posições (posição 1)" + titulo},
        {TTipoCampo::Identificacao, " ab-1 ", "AB-1 "},
        {TTipoCampo::Identificacao, "ação", "ACAO "},
        {TTipoCampo::Identificacao, "abc?", "ABC  "},
        {TTipoCampo::Identificacao, "", "     "},
        {TTipoCampo::Identificacao, "abcdef",
         "!Campo \"abcdef\" não cabe no campo de 5 posições (posição 1)" + titulo},
        // Characters, but none the field can write: the title would reach the bank without it.
        {TTipoCampo::Identificacao, "１２",
         "!Campo \"１２\" não tem nenhum caractere que o campo comporte (posição 1)" + titulo},
        {TTipoCampo::Identificacao, "??",
         "!Campo \"??\" não tem nenhum caractere que o campo comporte (posição 1)" + titulo},
        {TTipoCampo::IdentificacaoN, "ab1", "00AB1"},
        {TTipoCampo::IdentificacaoN, "012", "00012"},
        {TTipoCampo::IdentificacaoN, "", "00000"},
        {TTipoCampo::IdentificacaoN, "１",
         "!Campo \"１\" não tem nenhum caractere que o campo comporte (posição 1)" + titulo},
        // Filled with zeros, "0a1" would be written as "a1" is.
        {TTipoCampo::IdentificacaoN, "0a1",
         "!Campo \"0a1\" começa com zeros, que o campo preenchido com zeros à esquerda não distingue "
         "(posição 1)" +
             titulo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Valor);
        t->Carteira = c.Valor;
        const TLayout l{
            Campo(1, 5, c.Tipo, [](const TContexto& x) -> const std::string& { return x.Titulo.Carteira; })};
        if (c.Esperado[0] != '!')
            EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}), c.Esperado);
        else
            EXPECT_EQ(Mensagem([&] { MontarRegistro(l, TContexto{cob, *t, 1}); }), c.Esperado.substr(1));
    }
    // The writer's own numbers: never negative, never cut.
    const TLayout sequencia{Campo(1, 5, TTipoCampo::Numero, [](const TContexto& x) { return x.Sequencia; })};
    EXPECT_EQ(MontarRegistro(sequencia, TContexto{cob, *t, 42}), "00042");
    EXPECT_EQ(Mensagem([&] {
                  MontarRegistro(sequencia, TContexto{cob, *t, -5});
              }),
              "Campo \"-5\" não é um número sem sinal (posição 1)" + titulo);
    EXPECT_EQ(Mensagem([&] {
                  MontarRegistro(sequencia, TContexto{cob, *t, 123456});
              }),
              "Campo \"123456\" não cabe no campo de 5 posições (posição 1)" + titulo);
    // A field of the file names no title.
    cob.NumeroArquivo = 100;
    const TLayout arquivo{CampoArquivo(1, 2, TTipoCampo::Numero, "Número do arquivo",
                                       [](const TContexto& x) { return x.Cobranca.NumeroArquivo; })};
    EXPECT_EQ(Mensagem([&] {
                  MontarRegistro(arquivo, TContexto{cob, *t, 1});
              }),
              "Número do arquivo \"100\" não cabe no campo de 2 posições (posição 1) em remessa");
}

// The punctuation left out of a number is the ERP's mask of its document, whole and in its places: a CPF
// ddd.ddd.ddd-dd, a CNPJ dd.ddd.ddd/dddd-dd, a postal code ddddd-ddd. The slips lay their mask over the
// same digits, and show any other text as it is stored.
TEST(Registro, PontuacaoSoNaMascaraDoDocumento) {
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    struct Caso {
        TMascaraDocumento Mascara;
        std::string Valor;
        std::string Digitos; // what the field of 14 (CPF, CNPJ) or 8 (CEP) writes; empty: refused
    };
    const std::vector<Caso> casos{
        {TMascaraDocumento::CPFouCNPJ, "123.456.789-01", "00012345678901"},
        {TMascaraDocumento::CPFouCNPJ, " 12.345.678/0001-99 ", "12345678000199"},
        {TMascaraDocumento::CPFouCNPJ, "12345678901", "00012345678901"},
        {TMascaraDocumento::CPFouCNPJ, "123456789-01", ""},
        {TMascaraDocumento::CPFouCNPJ, "123.456.789.01", ""},
        {TMascaraDocumento::CPFouCNPJ, "12.345.678/000199", ""},
        {TMascaraDocumento::CPFouCNPJ, "-12345678901", ""},
        {TMascaraDocumento::CPFouCNPJ, "123.456.789-0", ""},
        {TMascaraDocumento::CEP, "13000-000", "13000000"},
        {TMascaraDocumento::CEP, "01310-100", "01310100"},
        {TMascaraDocumento::CEP, "13000", "13000000"},
        {TMascaraDocumento::CEP, "13.000-000", ""},
        {TMascaraDocumento::CEP, "1300-0000", ""},
        {TMascaraDocumento::CEP, "-5", ""},
        {TMascaraDocumento::CEP, "123.456.789-01", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Valor);
        const bool cep = c.Mascara == TMascaraDocumento::CEP;
        t->Sacado.NumeroCPFCGC = c.Valor;
        const TLayout l{
            Documento(1, cep ? 8 : 14, cep ? TTipoCampo::A0 : TTipoCampo::N, "Documento", c.Mascara,
                      [](const TContexto& x) -> const std::string& { return x.Titulo.Sacado.NumeroCPFCGC; })};
        const std::string limpo = rtl::Trim(c.Valor);
        if (c.Digitos.empty()) {
            EXPECT_EQ(
                Mensagem([&] {
                    MontarRegistro(l, TContexto{cob, *t, 1});
                }),
                "Documento \"" + c.Valor +
                    "\" tem caracteres que não são dígitos (posição 1) em remessa - Nosso número: 12345678 "
                    "/ Seu número: abc123");
            EXPECT_EQ(SemPontuacao(c.Valor, c.Mascara), limpo);
        } else {
            EXPECT_EQ(MontarRegistro(l, TContexto{cob, *t, 1}), c.Digitos);
            std::string digitos;
            for (char ch : limpo)
                if (ch >= '0' && ch <= '9') digitos += ch;
            EXPECT_EQ(SemPontuacao(c.Valor, c.Mascara), digitos);
        }
    }
    // A number of no document keeps every character.
    EXPECT_EQ(SemPontuacao("123.456.789-01", TMascaraDocumento::Nenhuma), "123.456.789-01");
    EXPECT_EQ(SemPontuacao("12.345.678/0001-99", TMascaraDocumento::CPF), "12.345.678/0001-99");
    EXPECT_EQ(SemPontuacao("12.345.678/0001-99", TMascaraDocumento::CNPJ), "12345678000199");
}

// A refusal names the title by its nosso número and seu número; a title the bank numbers, with neither,
// by its document number; one without any of them, by its place in the remittance.
TEST(Registro, RecusaNomeiaOTitulo) {
    TcbCobranca cob;
    for (int i = 0; i < 3; ++i)
        cob.Titulos.Add(*remessa_teste::Titulo());
    TcbTitulo* t = &cob.Titulos[2];
    const TLayout l{
        Campo(1, 2, TTipoCampo::N, "Carteira",
              [](const TContexto& x) -> const std::string& { return x.Titulo.Carteira; }),
        Data(3, "ddmmyy", "Data de vencimento", [](const TContexto& x) { return x.Titulo.DataVencimento; })};
    const struct {
        const char* Nosso;
        const char* Seu;
        const char* Documento;
        std::string Titulo;
    } casos[] = {
        {"123", "abc", "NF4321", "Nosso número: 123 / Seu número: abc"},
        {"", "abc", "NF4321", "Nosso número:  / Seu número: abc"},
        {"123", "", "NF4321", "Nosso número: 123 / Seu número: "},
        {"", "", "NF4321", "Número do documento: NF4321"},
        {"  ", "", "NF4321", "Número do documento: NF4321"},
        {"", "", "", "título 3 da remessa"},
        {" ", " ", " ", "título 3 da remessa"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Titulo);
        t->NossoNumero = c.Nosso;
        t->SeuNumero = c.Seu;
        t->NumeroDocumento = c.Documento;
        EXPECT_EQ(TituloDaRemessa(cob, *t), c.Titulo);
        t->Carteira = "109";
        t->DataVencimento = rtl::EncodeDate(2026, 7, 10);
        EXPECT_EQ(Mensagem([&] {
                      MontarRegistro(l, TContexto{cob, *t, 1});
                  }),
                  "Carteira \"109\" não cabe no campo de 2 posições (posição 1) em remessa - " + c.Titulo);
        t->Carteira = "14";
        t->DataVencimento = 0;
        EXPECT_EQ(Mensagem([&] {
                      MontarRegistro(l, TContexto{cob, *t, 1});
                  }),
                  "Data de vencimento não informada em remessa - " + c.Titulo);
    }
}

// A date field holds a date of the calendar, 01/01/0001 to 31/12/9999, or is refused naming the field, never
// showing what a date it is not holds (a number no one reads as a date); a date the layout may leave out is
// left out only when it is not set.
TEST(Registro, DataForaDoCalendarioRecusadaPeloNome) {
    TcbCobranca cob;
    auto t = remessa_teste::Titulo();
    const auto venc = [](const TContexto& x) { return x.Titulo.DataVencimento; };
    const std::string recusa =
        "Data de vencimento não é uma data do calendário (posição 1) em remessa - Nosso número: 12345678 / "
        "Seu número: abc123";
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        rtl::TDateTime Data;
        const char* Esperado; // nullptr: refused
    } casos[] = {
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {inf, nullptr},
        {-inf, nullptr},
        {1e8, nullptr},
        {1e300, nullptr},
        {rtl::EncodeDate(9999, 12, 31) + 0.5, "31129999"},
        {rtl::EncodeDate(9999, 12, 31) + 1, nullptr},
        {rtl::EncodeDate(1, 1, 1), "01010001"},
        {rtl::EncodeDate(1, 1, 1) - 1, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Data);
        t->DataVencimento = c.Data;
        for (const TCampo& campo : {Data(1, "ddmmyyyy", "Data de vencimento", venc),
                                    DataOpcional(1, "ddmmyyyy", "Data de vencimento", venc)}) {
            if (c.Esperado)
                EXPECT_EQ(MontarRegistro({campo}, TContexto{cob, *t, 1}), c.Esperado);
            else
                EXPECT_EQ(Mensagem([&] { MontarRegistro({campo}, TContexto{cob, *t, 1}); }), recusa);
        }
    }
    // A date a code is computed from is refused in the same words, at the code's position.
    t->DataProtesto = -inf;
    const TLayout protesto{Campo(1, 1, TTipoCampo::N, [](const TContexto& x) {
        return DataDoCalendario(x.Titulo.DataProtesto, "Data de protesto") > 0 ? "1" : "3";
    })};
    EXPECT_EQ(
        Mensagem([&] {
            MontarRegistro(protesto, TContexto{cob, *t, 1});
        }),
        "Data de protesto não é uma data do calendário (posição 1) em remessa - Nosso número: 12345678 / "
        "Seu número: abc123");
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

// Only a regular file is read as a return, opened once: what would block, never end or is no file is
// refused at once naming it, and so is a file far larger than any return.
TEST_F(Arquivos, RetornoQueNaoEArquivoComumRecusado) {
    const std::string fifo = (pasta / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string grande = (pasta / "grande.ret").string();
    { std::ofstream(grande, std::ios::binary).put('0'); }
    std::filesystem::resize_file(grande, (std::uintmax_t{1} << 30) + 1); // sparse: nothing is written
    struct Caso {
        std::string Caminho;
        std::string Motivo;
    };
    // A socket cannot even be opened: told by its kind as the FIFO is, not by the system's text.
    const std::string socket = (pasta / "sock").string();
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    ASSERT_LT(socket.size(), sizeof endereco.sun_path);
    std::memcpy(endereco.sun_path, socket.c_str(), socket.size() + 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
    std::vector<Caso> casos{
        {fifo, "é um FIFO, não um arquivo comum"},
        {socket, "é um socket, não um arquivo comum"},
        {pasta.string(), "é uma pasta, não um arquivo comum"},
        {grande, "tem 1073741825 bytes e passa do limite de 1 GiB"},
    };
    if (std::filesystem::exists("/dev/zero"))
        casos.push_back({"/dev/zero", "é um dispositivo, não um arquivo comum"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Caminho);
        Titulo("990");
        cobranca.NomeArquivo = c.Caminho;
        cobranca.LayoutArquivo = laCNAB240;
        EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }),
                  "Não foi possível ler o arquivo \"" + c.Caminho + "\": " + c.Motivo + ".");
        EXPECT_EQ(cobranca.Titulos.Count(), 0);
        EXPECT_EQ(cobranca.LayoutArquivo, laCNAB240);
        EXPECT_EQ(resposta.Lidas, -1);
    }
    ::close(s);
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
         " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400: a linha 1 tem 399 "
         "caracteres, e as linhas de um retorno têm 240 ou 400 caracteres"},
        // A 240-character header whose trailing blanks an editor stripped.
        {rtl::TrimRight(Linha(240, {{1, "990"}, {73, "FRIGORIFICO"}, {143, "2"}})), laOutro,
         " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400: a linha 1 tem 143 "
         "caracteres, e as linhas de um retorno têm 240 ou 400 caracteres"},
        // Counted in characters: 400 of them, one a letter of two bytes.
        {Linha(402, {{1, "02RETORNO01COBRANCA"}, {47, "AÇÃO"}, {79, "990"}}), laCNAB400, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Primeira.substr(0, 20));
        cobranca.TipoMovimento = tmRemessa;
        resposta = {};
        resposta.Retorno = false; // a bank that declines: the collection answers what the bank said
        const int tamanho = TamanhoRegistro(c.Primeira);
        Retorno({c.Primeira, Linha(tamanho, {{1, "1"}}), Linha(tamanho, {{1, "9"}})});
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
    Retorno({casos[0].Primeira, Linha(400, {{1, "1"}}), Linha(400, {{1, "9"}})});
    EXPECT_TRUE(LerRetorno(cobranca));
}

// The bank's reader gets the records only, each of the first line's length: a line of another length
// stops the read where it is met, before the bank reads anything, and the empty lines and end-of-file
// marks closing a file are not handed on (nor kept in memory).
TEST_F(Arquivos, RetornoSoComRegistrosDoTamanhoDaPrimeiraLinha) {
    const std::string h = Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "990"}});
    const std::string r = Linha(400, {{1, "1"}});
    const std::string fim(100000, '\n');
    struct Caso {
        const char* Nome;
        std::string Texto;
        std::string Erro; // empty: handed to bank 990 as Lidas lines
        int Lidas = -1;
    };
    const std::vector<Caso> casos{
        {"linhas vazias e marca no fim", h + "\r\n" + r + "\r\n" + r + "\r\n" + fim + "\x1A" + fim, "", 3},
        {"marca colada no último registro", h + "\n" + r + "\n" + r + "\x1A\n", "", 3},
        {"linhas de brancos, tabulações e marcas no fim",
         h + "\r\n" + r + "\r\n" + r + "\r\n \r\n\x1A\x1A\r\n\t \r" + fim, "", 3},
        {"linha vazia no meio", h + "\n" + r + fim + r + "\n",
         "Tamanho de registro diferente de 400 caracteres na linha 3. Tamanho = 0 caracteres"},
        {"linha curta no meio", h + "\r" + r + "\r" + r.substr(1) + "\r" + r + "\r",
         "Tamanho de registro diferente de 400 caracteres na linha 3. Tamanho = 399 caracteres"},
        {"só fins de linha", fim,
         cobranca.NomeArquivo +
             " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400: a "
             "linha 1 tem 0 caracteres, e as linhas de um retorno têm 240 ou 400 caracteres"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        resposta = {};
        { std::ofstream(cobranca.NomeArquivo, std::ios::binary) << c.Texto; }
        if (c.Erro.empty())
            EXPECT_TRUE(LerRetorno(cobranca));
        else
            EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }), c.Erro);
        EXPECT_EQ(resposta.Lidas, c.Lidas);
    }
}

// A return larger than the memory the process may take is refused in the module's words, without a title
// left: the read's memory ends in an error the caller shows, not in std::bad_alloc.
TEST_F(Arquivos, RetornoSemMemoriaRecusado) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
    std::vector<std::string> linhas{Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "341"}, {109, "00001"}})};
    linhas.resize(100001, Linha(400, {{1, "1"}, {109, "02"}}));
    linhas.push_back(remessa_teste::Trailer400(static_cast<int>(linhas.size()) + 1));
    Retorno(linhas);
    linhas.clear();
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // Room for a few MB above what the process holds: far less than the titles of 40 MB of records.
        std::ifstream status("/proc/self/status");
        long kb = 0;
        for (std::string l; std::getline(status, l);)
            if (l.rfind("VmSize:", 0) == 0) kb = std::stol(l.substr(7));
        const rlim_t limite = static_cast<rlim_t>(kb + 24 * 1024) * 1024;
        const rlimit r{limite, limite};
        if (kb == 0 || ::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(4);
        int codigo = 1;
        try {
            LerRetorno(cobranca);
        } catch (const rtl::Exception& e) {
            codigo = e.Message == "Não há memória para ler o retorno " + cobranca.NomeArquivo &&
                             cobranca.Titulos.Count() == 0
                         ? 0
                         : 2;
        } catch (const std::bad_alloc&) {
            codigo = 3;
        }
        ::_exit(codigo);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: read, 2: another error, 3: std::bad_alloc, 4: no limit set";
#endif
}

TEST_F(Arquivos, RetornoDeBancoSemClasseOuSemOperacao) {
    Retorno({Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "999"}}), Linha(400, {{1, "1"}}),
             Linha(400, {{1, "9"}})});
    EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }),
              "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");
    Retorno({Linha(240, {{1, "991"}, {143, "2"}}), Linha(240, {{1, "1"}}), Linha(240, {{1, "9"}})});
    EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }),
              "O processamento de arquivo retorno do banco 991 não está disponível");
}
