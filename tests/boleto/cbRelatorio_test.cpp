// The text report of a collection.
#include <algorithm>
#include "RemessaTeste.h"

#include "boleto/cbRelatorio.h"

using namespace boleto;
using remessa_teste::Mensagem;

namespace {

// Each test starts from an empty collection built by the fixture.
class Relatorio : public ::testing::Test {
protected:
    // Runs before every test, ahead of any report that has to find a bank.
    void SetUp() override { bancos_teste::RegistrarBancos(); }
    std::vector<std::string> Linhas() { return GerarRelatorio(cobranca)->Items(); }
    // The report lines of one title changed by Mudar, without the file block.
    std::vector<std::string> Bloco(const std::function<void(TcbTitulo&)>& Mudar) {
        // The standard title gets a digits-only CEP, and the list is cleared so only this title is
        // reported.
        auto t = remessa_teste::Titulo();
        t->Sacado.Endereco->CEP = "13010050";
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        Mudar(cobranca.Titulos[0]); // on the stored title: Add does not copy every member

        auto l = Linhas();
        // The file block is always nine lines (two rules, two blanks and five fields), so the
        // title's lines start at index 9.
        return {l.begin() + 9, l.end()};
    }
    // Matches whole lines only, so a prefix does not count.
    static bool Tem(const std::vector<std::string>& l, const std::string& s) {
        return std::find(l.begin(), l.end(), s) != l.end();
    }
    TcbCobranca cobranca;
};

} // namespace

// With no titles the report is only the file block. The unset date prints as 30/12/1899 and the
// enum fields print their default names.
TEST_F(Relatorio, ColecaoVaziaDaSoOBlocoDoArquivo) {
    const std::vector<std::string> esperado{std::string(80, '='),
                                            "",
                                            "Nome do arquivo  : ",
                                            "Número do arquivo: 0",
                                            "Data do arquivo  : 30/12/1899",
                                            "Layout do arquivo: CNAB400",
                                            "Tipo de movimento: Retorno",
                                            "",
                                            std::string(80, '=')};
    EXPECT_EQ(Linhas(), esperado);
    cobranca.NomeArquivo = "ret.txt";
    cobranca.NumeroArquivo = 17;
    // A date with a time part is printed here with its time.
    cobranca.DataArquivo = rtl::EncodeDate(2026, 6, 20) + rtl::EncodeTime(14, 30, 15, 0);
    cobranca.LayoutArquivo = laOutro;
    cobranca.TipoMovimento = tmRemessaTeste;
    const auto l = Linhas();
    EXPECT_EQ(std::vector<std::string>(l.begin() + 2, l.begin() + 7),
              (std::vector<std::string>{"Nome do arquivo  : ret.txt", "Número do arquivo: 17",
                                        "Data do arquivo  : 20/06/2026 14:30:15", "Layout do arquivo: Outro",
                                        "Tipo de movimento: Remessa - Teste"}));
}

// A settled return title lists every value line and the credit total, then the payee, payer and
// instruction blocks, and ends with a dashed rule.
TEST_F(Relatorio, TituloDeRetornoCompleto) {
    const auto b = Bloco([](TcbTitulo& t) {
        t.TipoOcorrencia = toRetornoLiquidado;
        t.MotivoRejeicaoComando = "021";
        t.DataCredito = rtl::EncodeDate(2026, 7, 12);
        t.ValorDespesaCobranca = rtl::Currency::FromRaw(25000); // 2.50
        t.ValorOutrosCreditos = rtl::Currency::FromRaw(100000); // 10.00
        t.ValorOutrasDespesas = rtl::Currency::FromRaw(10000);  // 1.00
        t.ValorDocumento = rtl::Currency::FromRaw(123456700);   // 12,345.67
        t.Instrucoes.Add("Não receber após o vencimento");
        t.Instrucoes.Add("Multa de 2%");
    });
    const std::vector<std::string> esperado{
        "",
        "Tipo ocorrência  : O título foi liquidado",
        "Motivo rejeição  : 021",
        "Seu número       : abc123",
        "Nosso número     : 12345678",
        "Carteira         : 109",
        "Número documento : NF4321",
        "Data documento   : 15/06/2026",
        "Data vencimento  : 10/07/2026",
        "Data crédito     : 12/07/2026",
        "Valor documento  : 12.345,67",
        "Despesa cobrança : 2,50",
        "Valor mora/juros : 1,23",
        "Outros acréscimos: 10,00",
        // 12345.67 - 2.50 + 1.23 + 10.00 - 1.00
        "Valor do crédito : 12.353,40",
        "CEDENTE",
        " Nome / CNPJ     : Frigorífico Ação Ltda / 12.345.678/0001-99",
        " Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 1234 / 56789-0",
        " Código cedente  : 654321-9",
        "SACADO",
        " Nome / CPF      : José da Conceição / 123.456.789-01",
        " Endereço        : Rua das Flores 100 Sala 2 - Centro - Campinas - SP - 13010-050",
        "<INSTRUÇÕES>     :",
        "Não receber após o vencimento\r\nMulta de 2%\r\n",
        "",
        std::string(80, '-'),
    };
    EXPECT_EQ(b, esperado);
}

// Numbers as the ERP may hold them: the mask lays its punctuation over the digits.
TEST_F(Relatorio, DocumentosECepGuardadosComPontuacao) {
    // Inputs that already carry punctuation give the same lines as digits-only inputs, so the mask
    // does not punctuate twice.
    const auto b = Bloco([](TcbTitulo& t) {
        t.Cedente->NumeroCPFCGC = "12.345.678/0001-99";
        t.Sacado.NumeroCPFCGC = "123.456.789-01";
        t.Sacado.Endereco->CEP = "13010-050";
    });
    for (const char* linha : {" Nome / CNPJ     : Frigorífico Ação Ltda / 12.345.678/0001-99",
                              " Nome / CPF      : José da Conceição / 123.456.789-01",
                              " Endereço        : Rua das Flores 100 Sala 2 - Centro - Campinas - SP - 13010-050"})
        EXPECT_NE(std::find(b.begin(), b.end(), linha), b.end()) << linha;
}

TEST_F(Relatorio, LinhasQueDependemDosValoresEDatas) {
    // For each case, every Presentes line must appear and no Ausentes line may.
    struct Caso {
        std::function<void(TcbTitulo&)> Mudar;
        std::vector<std::string> Presentes;
        std::vector<std::string> Ausentes;
    };
    const auto dez = rtl::Currency::FromInt(10);
    const std::vector<Caso> casos{
        {[&](TcbTitulo& t) { t.ValorDesconto = dez; }, {"Valor desconto   : 10,00"}, {}},
        {[&](TcbTitulo& t) {
             // With a discount date, the plain discount line gives way to a deadline and a per-day
             // value.
             t.ValorDesconto = dez;
             t.DataDesconto = rtl::EncodeDate(2026, 7, 1);
         },
         {"Desconto até     : 01/07/2026", "Vr. desconto/dia : 10,00"},
         {"Valor desconto   : 10,00"}},
        {[&](TcbTitulo& t) { t.DataMoraJuros = rtl::EncodeDate(2026, 7, 11); },
         {"Juros a partir de: 11/07/2026", "Valor juros/dia  : 1,23"},
         {"Valor mora/juros : 1,23"}},
        {[&](TcbTitulo& t) {
             // A zero interest amount drops the interest lines even when a start date is set.
             t.ValorMoraJuros = {};
             t.DataMoraJuros = rtl::EncodeDate(2026, 7, 11);
         },
         {},
         {"Juros a partir de: 11/07/2026"}},
        {[&](TcbTitulo& t) {
             t.ValorAbatimento = dez;
             t.DataAbatimento = rtl::EncodeDate(2026, 7, 2);
             t.ValorIOF = dez;
             t.DataProtesto = rtl::EncodeDate(2026, 7, 20);
             t.DataBaixa = rtl::EncodeDate(2026, 8, 20);
             t.DataOcorrencia = rtl::EncodeDate(2026, 7, 3);
         },
         {"Abatimento até   : 02/07/2026", "Valor abatimento : 10,00", "Valor IOF        : 10,00",
          "Protestar em     : 20/07/2026", "Baixar em        : 20/08/2026", "Data ocorrência  : 03/07/2026"},
         {}},
        {[&](TcbTitulo& t) { t.ValorOutrosCreditos = dez; },
         {"Outros acréscimos: 10,00"},
         {"Data crédito     : "}},
        {[&](TcbTitulo& t) { t.TipoOcorrencia = toRetornoLiquidadoParcialmente; },
         {"Tipo ocorrência  : Outra ocorrência não identificada"},
         {}},
        {[&](TcbTitulo& t) { t.TipoOcorrencia = toRetornoRecebimentoInstrucaoDispensarJuros; },
         {"Tipo ocorrência  : Recebimento de instrucão para dispensar juros"},
         {}},
        {[&](TcbTitulo& t) {
             // An inscription type of tiOutro prints the raw digits under "Inscrição".
             // ImprimirDigitoBoleto of 1 appends the computed digit to Nosso número. A cleared
             // address, a blank SeuNumero and a blank instruction produce no lines.
             t.Cedente->TipoInscricao = tiOutro;
             t.Cedente->ContaBancaria->ImprimirDigitoBoleto = 1;
             t.Sacado.Endereco->Assign(TcbEndereco{});
             t.SeuNumero = "  ";
             t.Instrucoes.Add("   ");
         },
         {" Nome / Inscrição: Frigorífico Ação Ltda / 12345678000199",
          "Nosso número     : 12345678-" + remessa_teste::Titulo()->CalcularDigitoNossoNumero()},
         {"<INSTRUÇÕES>     :", "Seu número       :   "}},
    };
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(i);
        const auto b = Bloco(casos[i].Mudar);
        for (const auto& s : casos[i].Presentes)
            EXPECT_TRUE(Tem(b, s)) << s;
        for (const auto& s : casos[i].Ausentes)
            EXPECT_FALSE(Tem(b, s)) << s;
        // None of these cases yields a credit total line.
        EXPECT_EQ(std::count_if(b.begin(), b.end(),
                                [](const std::string& s) { return s.starts_with("Valor do crédito"); }),
                  0);
        // The address line shows in every case but the last, which clears the address.
        EXPECT_EQ(std::count_if(b.begin(), b.end(),
                                [](const std::string& s) { return s.starts_with(" Endereço"); }),
                  i + 1 == casos.size() ? 0 : 1);
    }
}

// A bank code with no registered class makes the report throw before any line is produced.
TEST_F(Relatorio, BancoSemClasseImpedeORelatorio) {
    auto t = remessa_teste::Titulo("998");
    cobranca.Titulos.Add(*t);
    EXPECT_EQ(Mensagem([&] { GerarRelatorio(cobranca); }), "O banco 998 não está disponível");
}
