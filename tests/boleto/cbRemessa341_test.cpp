// The 400-character files of banks 341 and 653.
#include "RemessaTeste.h"

#include "boleto/cbRemessa341.h"
#include "boleto/cbRemessaLeitura.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/SystemCause.h"
#include "tests/FileSizeLimit.h"

#include <fstream>
#include <limits>
#include <map>
#include <typeinfo>

using namespace boleto;
using remessa_teste::Linha;
using remessa_teste::Mensagem;

namespace {

std::string At(const std::string& l, int pos, int n) {
    return cnab::Trecho(l, pos, n);
}

class Arquivo341 : public remessa_teste::Remessa {};

// The refusal of line Linha carrying the sequence number Lido.
std::string ForaDoLugar(int Linha, int Lido) {
    return rtl::Format(
        "Registro fora do lugar na linha %d: o sequencial do registro é %d, e o registro desta "
        "linha é o %d (registro repetido, trocado ou fora de ordem)",
        {Linha, Lido, Linha});
}

// A return header of bank Codigo, file 123 of 2099-12-31 (year "99" is 1999).
std::string Header(const std::string& Codigo = "341") {
    return Linha(400, {{1, "02RETORNO01COBRANCA"},
                       {47, "  FRIGORIFICO ACAO LTDA"},
                       {77, Codigo},
                       {95, "311299"},
                       {109, "  123"}});
}

// A return detail with the given occurrence and kind codes.
std::string Detalhe(const std::string& Ocorrencia, const std::string& Especie,
                    const std::string& NossoNumero) {
    return Linha(400, {{1, "102123456780001991234  567890"},
                       {38, "SEU NUMERO 1"},
                       {63, NossoNumero},
                       {83, "109"},
                       {109, Ocorrencia},
                       {153, "0000000123456"},
                       {174, Especie},
                       {176, "0000000000250"},
                       {215, "0000000000001"},
                       {228, "0000000000002"},
                       {241, "0000000000003"},
                       {267, "0000000000004"},
                       {280, "        00005"},
                       {296, "150126"},
                       {325, "MARIA DA SILVA"}});
}

} // namespace

TEST_F(Arquivo341, UmTituloDaCabecalhoDetalheETrailerComSequencia) {
    cobranca.Titulos.Add(*remessa_teste::Titulo());
    const auto r = Gerar();
    ASSERT_EQ(r.size(), 3u);
    for (const auto& l : r)
        EXPECT_EQ(l.size(), 400u);
    const std::string& h = r[0];
    EXPECT_EQ(At(h, 1, 46), "01REMESSA01COBRANCA       123400567890        ");
    EXPECT_EQ(At(h, 47, 30), "FRIGORIFICO ACAO LTDA         ");
    EXPECT_EQ(At(h, 77, 24), "341BANCO ITAU S.A.200626");
    EXPECT_EQ(At(h, 101, 294), std::string(294, ' '));
    EXPECT_EQ(At(h, 395, 6), "000001");

    const std::string& d = r[1];
    const std::vector<std::pair<int, std::string>> campos{
        {1, "10212345678000199123400567890        "},
        {38, "ABC123                   12345678"},
        {71, "0000000000000109"},
        {87, std::string(21, ' ') + "I01NF4321    100726"},
        {127, "00000001234563410000001N150626    0000000000123"},
        {174, "000000"},
        {180, std::string(39, '0')},
        {219, "0100012345678901JOSE DA CONCEICAO             "},
        {265, std::string(10, ' ') + "RUA DAS FLORES 100 SALA 2               CENTRO      "},
        {327, "12345670CAMPINAS       SP"},
        {352, std::string(43, ' ') + "000002"},
    };
    for (const auto& [pos, texto] : campos)
        EXPECT_EQ(At(d, pos, static_cast<int>(texto.size())), texto) << pos;

    EXPECT_EQ(r[2], "9" + std::string(393, ' ') + "000003");
    EXPECT_EQ(cobranca.Titulos.Count(), 1);
}

TEST_F(Arquivo341, CodigosDeInscricaoComandoEspecieDescontoEAceite) {
    struct Caso {
        std::function<void(TcbTitulo&)> Mudar;
        int Posicao;
        std::string Esperado;
    };
    const std::vector<Caso> casos{
        {[](TcbTitulo& t) { t.Cedente->TipoInscricao = tiPessoaFisica; }, 2, "01"},
        {[](TcbTitulo& t) { t.Cedente->TipoInscricao = tiOutro; }, 2, "03"},
        {[](TcbTitulo& t) { t.Sacado.TipoInscricao = tiPessoaJuridica; }, 219, "02"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaBaixar; }, 109, "02"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaAlterarNumeroControle; }, 109, "08"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto; }, 109, "18"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, 109, "47"},
        {[](TcbTitulo& t) { t.EspecieDocumento = edNotaPromissoriaRural; }, 148, "02"},
        {[](TcbTitulo& t) { t.EspecieDocumento = edDuplicataServicoIndicacao; }, 148, "08"},
        {[](TcbTitulo& t) { t.EspecieDocumento = edNotaDebito; }, 148, "13"},
        {[](TcbTitulo& t) { t.EspecieDocumento = edFatura; }, 148, "99"},
        {[](TcbTitulo& t) { t.AceiteDocumento = adSim; }, 150, "A"},
        {[](TcbTitulo& t) { t.DataDesconto = rtl::EncodeDate(2026, 7, 1); }, 174, "010726"},
        {[](TcbTitulo& t) { t.Sacado.Endereco->Estado = "r"; }, 350, " R"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Posicao);
        auto t = remessa_teste::Titulo();
        c.Mudar(*t);
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        EXPECT_EQ(At(Gerar()[1], c.Posicao, static_cast<int>(c.Esperado.size())), c.Esperado);
    }
}

TEST_F(Arquivo341, TituloDeOutroBancoOuComandoInvalidoNaoGravaArquivo) {
    cobranca.Titulos.Add(*remessa_teste::Titulo("341"));
    cobranca.Titulos.Add(*remessa_teste::Titulo("104"));
    EXPECT_EQ(
        Mensagem([&] { GerarRemessa(cobranca); }),
        "Titulo não pertence ao banco 341 - Banco Itaú S.A. - Nosso número: 12345678 / Seu número: abc123");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));

    cobranca.Titulos.Clear();
    auto t = remessa_teste::Titulo("653");
    t->TipoOcorrencia = toRemessaConcederDesconto;
    cobranca.Titulos.Add(*t);
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: abc123");
    // A title the bank numbers has neither number: it is named by its document number.
    cobranca.Titulos[0].NossoNumero = cobranca.Titulos[0].SeuNumero = "";
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Ocorrência inválida em remessa - Número do documento: NF4321");
    cobranca.Titulos[0].NossoNumero = "12345678";
    cobranca.Titulos[0].SeuNumero = "abc123";
    cobranca.Titulos.Add(*remessa_teste::Titulo("341"));
    cobranca.Titulos[0].TipoOcorrencia = toRemessaRegistrar;
    EXPECT_EQ(
        Mensagem([&] { GerarRemessa(cobranca); }),
        "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter - Nosso número: 12345678 / Seu "
        "número: abc123");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
}

// A title with no nosso número, seu número nor document number is named in every refusal by its place in
// the remittance.
TEST_F(Arquivo341, TituloSemNumerosNomeadoPeloLugar) {
    for (int i = 0; i < 3; ++i)
        cobranca.Titulos.Add(*remessa_teste::Titulo("341"));
    cobranca.Titulos[2].NossoNumero = cobranca.Titulos[2].SeuNumero = cobranca.Titulos[2].NumeroDocumento = "";
    const struct {
        std::function<void(TcbTitulo&)> Mudar;
        std::string Mensagem;
    } casos[] = {
        {[](TcbTitulo& x) { x.TipoOcorrencia = toRemessaConcederDesconto; },
         "Ocorrência inválida em remessa - título 3 da remessa"},
        {[](TcbTitulo& x) { x.DataVencimento = 0; },
         "Data de vencimento não informada em remessa - título 3 da remessa"},
        {[](TcbTitulo& x) { x.Carteira = "1.09"; },
         "Carteira \"1.09\" tem caracteres que não são dígitos (posição 84) em remessa - título 3 da remessa"},
        {[](TcbTitulo& x) { x.Cedente->ContaBancaria->Banco.SetCodigo("104"); },
         "Titulo não pertence ao banco 341 - Banco Itaú S.A. - título 3 da remessa"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Mensagem);
        TcbTitulo& t = cobranca.Titulos[2];
        auto antes = std::make_unique<TcbTitulo>();
        antes->Assign(t);
        c.Mudar(t);
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Mensagem);
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
        cobranca.Titulos.SetItems(2, std::move(antes));
        ASSERT_EQ(Gerar().size(), 5u);
        std::filesystem::remove(cobranca.NomeArquivo);
    }
}

// The file the collection writes, each record as it is made, holds the lines the bank's published writer
// gives, each in the 8-bit code page and ended by CR LF, for a file of megabytes as for one title; a title
// refused near the end of a long file leaves the file that was there before as it was and nothing beside it.
TEST_F(Arquivo341, ArquivoGravadoTemAsLinhasDoEscritorDoBanco) {
    struct Caso {
        std::string Banco;
        TLayoutArquivo Layout;
        std::string NossoNumero, Carteira;
    };
    const std::vector<Caso> casos{{"341", laCNAB400, "12345678", "109"},
                                  {"653", laCNAB400, "12345678", "109"},
                                  {"104", laCNAB240, "14000000012", "109"},
                                  {"104", laCNAB400, "1400000001", "14"}};
    for (const Caso& c : casos) {
        for (int n : {1, 6000}) {
            SCOPED_TRACE(c.Banco + (c.Layout == laCNAB240 ? " 240 " : " 400 ") + std::to_string(n));
            cobranca.Titulos.Clear();
            cobranca.LayoutArquivo = c.Layout;
            auto t = remessa_teste::Titulo(c.Banco);
            t->NossoNumero = c.NossoNumero;
            t->Carteira = c.Carteira;
            for (int i = 0; i < n; ++i) {
                t->SeuNumero = "S" + std::to_string(i);
                cobranca.Titulos.Add(*t);
            }
            ASSERT_TRUE(GerarRemessa(cobranca));
            rtl::TStringList linhas;
            ASSERT_TRUE(despacho::GerarRemessa(c.Banco, cobranca, linhas));
            std::string esperado;
            for (const std::string& l : linhas)
                esperado += rtl::Utf8ToWindows1252(l) + "\r\n";
            EXPECT_EQ(remessa_teste::LerBytes(cobranca.NomeArquivo), esperado);
            if (n == 1) continue; // the first title chooses the bank

            cobranca.Titulos[n - 1].Cedente->ContaBancaria->Banco.SetCodigo(c.Banco == "104" ? "341" : "104");
            EXPECT_NE(Mensagem([&] { GerarRemessa(cobranca); }).find("não pertence ao banco"),
                      std::string::npos);
            EXPECT_EQ(remessa_teste::LerBytes(cobranca.NomeArquivo), esperado);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta), {}), 1);
        }
    }
}

// A remittance that meets the process's file-size limit (ulimit -f, a service's LimitFSIZE=) is a file too
// large, whichever bank's writer makes it: not the end of the process by SIGXFSZ, the file it was to replace
// as it was and nothing beside it, SIGXFSZ as it was.
TEST_F(Arquivo341, RemessaAlemDoLimiteDeTamanhoDeArquivoEArquivoGrandeDemais) {
    const struct {
        std::string Banco;
        TLayoutArquivo Layout;
        std::string NossoNumero, Carteira;
    } casos[] = {{"341", laCNAB400, "12345678", "109"}, {"104", laCNAB240, "14000000012", "109"}};
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, {"anterior"});
    const std::string anterior = remessa_teste::LerBytes(cobranca.NomeArquivo);
    const auto deixado = [&] {
        std::string d;
        for (const auto& e : std::filesystem::directory_iterator(pasta))
            if (e.path() != cobranca.NomeArquivo) d += e.path().string() + " ";
        if (remessa_teste::LerBytes(cobranca.NomeArquivo) != anterior) d += "o arquivo anterior mudou";
        return d;
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Banco);
        cobranca.Titulos.Clear();
        cobranca.LayoutArquivo = c.Layout;
        auto t = remessa_teste::Titulo(c.Banco);
        t->NossoNumero = c.NossoNumero;
        t->Carteira = c.Carteira;
        for (int i = 0; i < 6000; ++i) { // some 2.4 MB of records
            t->SeuNumero = "S" + std::to_string(i);
            cobranca.Titulos.Add(*t);
        }
        EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
            64 << 10, [&] { GerarRemessa(cobranca); },
            rtl::WriteCauseText(EFBIG, cobranca.NomeArquivo, cobranca.NomeArquivo), deixado);
    }
}

TEST_F(Arquivo341, RetornoLeCabecalhoEDetalhes) {
    remessa_teste::GravarLinhas(cobranca.NomeArquivo,
                                {Header(), Detalhe("08", "01", "00000011"), Linha(400, {{1, "5"}}),
                                 Detalhe("99", "  ", "00000012"), Detalhe("02", "01", "00000013"),
                                 remessa_teste::Trailer400(6)});
    cobranca.Titulos.Add(*remessa_teste::Titulo());
    ASSERT_TRUE(LerRetorno(cobranca));
    EXPECT_EQ(cobranca.LayoutArquivo, laCNAB400);
    EXPECT_EQ(cobranca.TipoMovimento, tmRetorno);
    EXPECT_EQ(cobranca.DataArquivo, rtl::EncodeDate(1999, 12, 31));
    EXPECT_EQ(cobranca.NumeroArquivo, 123);
    ASSERT_EQ(cobranca.Titulos.Count(), 3); // the record of kind 5 is no title

    const TcbTitulo& a = cobranca.Titulos[0];
    EXPECT_EQ(a.Cedente->TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente->NumeroCPFCGC, "12345678000199");
    EXPECT_EQ(a.Cedente->ContaBancaria->Banco.Codigo(), "341");
    EXPECT_EQ(a.Cedente->ContaBancaria->CodigoAgencia, "1234");
    EXPECT_EQ(a.Cedente->ContaBancaria->NumeroConta, "56789");
    EXPECT_EQ(a.Cedente->CodigoCedente, "56789");
    EXPECT_EQ(a.Cedente->DigitoCodigoCedente, "0");
    EXPECT_EQ(a.Cedente->Nome, "FRIGORIFICO ACAO LTDA");
    EXPECT_EQ(a.SeuNumero, "SEU NUMERO 1             ");
    EXPECT_EQ(a.NossoNumero, "00000011");
    EXPECT_EQ(a.Carteira, "109");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.EspecieDocumento, edDuplicataMercantil);
    EXPECT_EQ(a.ValorDocumento, rtl::Currency::FromRaw(12345600));
    EXPECT_EQ(a.ValorDespesaCobranca, rtl::Currency::FromRaw(25000));
    EXPECT_EQ(a.ValorIOF, rtl::Currency::FromRaw(100));
    EXPECT_EQ(a.ValorAbatimento, rtl::Currency::FromRaw(200));
    EXPECT_EQ(a.ValorDesconto, rtl::Currency::FromRaw(300));
    EXPECT_EQ(a.ValorMoraJuros, rtl::Currency::FromRaw(400));
    EXPECT_EQ(a.ValorOutrosCreditos, rtl::Currency::FromRaw(500));
    EXPECT_EQ(a.DataCredito, rtl::EncodeDate(2026, 1, 15));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiOutro);
    EXPECT_EQ(a.Sacado.Nome, "MARIA DA SILVA" + std::string(16, ' '));

    const TcbTitulo& b = cobranca.Titulos[1];
    EXPECT_EQ(b.NossoNumero, "00000012");
    EXPECT_EQ(b.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(b.EspecieDocumento, edOutros);
}

TEST_F(Arquivo341, RetornoNumaColecaoComTitulosDaTitulosComoNovos) {
    // The titles a collection held are reused for the titles read: nothing of them may show through.
    struct TTituloDerivado : TcbTitulo {};
    remessa_teste::GravarLinhas(cobranca.NomeArquivo,
                                {Header(), Detalhe("06", "01", "00000011"), Detalhe("02", "01", "00000012"),
                                 Detalhe("09", "01", "00000013"), remessa_teste::Trailer400(5)});
    for (int i = 0; i < 2; ++i) {
        auto t = remessa_teste::Titulo();
        t->LocalPagamento = "EM OUTRO LUGAR";
        t->DataProcessamento = rtl::EncodeDate(2026, 1, 2);
        t->ValorCobrado = rtl::Currency::FromRaw(99);
        t->Instrucoes.Add("Não receber após o vencimento");
        t->EmissaoQrCode->ChavePIX = "chave";
        t->Cedente->ContaBancaria->Banco.SetCodigo("237");
        cobranca.Titulos.Insert(cobranca.Titulos.Count(), std::move(t));
    }
    cobranca.Titulos.Insert(1, std::make_unique<TTituloDerivado>());
    TcbTitulo* antigo = &cobranca.Titulos[2];
    ASSERT_TRUE(LerRetorno(cobranca));
    TcbCobranca nova;
    nova.NomeArquivo = cobranca.NomeArquivo;
    ASSERT_TRUE(LerRetorno(nova));
    ASSERT_EQ(cobranca.Titulos.Count(), 3);
    bool reusado = false;
    for (int i = 0; i < 3; ++i) {
        const TcbTitulo& a = cobranca.Titulos[i];
        const TcbTitulo& b = nova.Titulos[i];
        reusado = reusado || &a == antigo;
        EXPECT_EQ(typeid(a), typeid(TcbTitulo));
        EXPECT_EQ(a.LocalPagamento, b.LocalPagamento);
        EXPECT_EQ(a.DataProcessamento, 0);
        EXPECT_EQ(a.DataDocumento, b.DataDocumento);
        EXPECT_EQ(a.DataVencimento, b.DataVencimento);
        EXPECT_EQ(a.ValorCobrado, b.ValorCobrado);
        EXPECT_EQ(a.Instrucoes.Count(), 0);
        EXPECT_EQ(a.EmissaoQrCode->ChavePIX, "");
        EXPECT_EQ(a.Sacado.Endereco->Rua, "");
        EXPECT_EQ(a.Sacado.NumeroCPFCGC, b.Sacado.NumeroCPFCGC);
        EXPECT_EQ(a.Cedente->ContaBancaria->Banco.Codigo(), "341");
        EXPECT_EQ(a.Cedente->ContaBancaria->DigitoAgencia, "");
        EXPECT_EQ(a.NossoNumero, b.NossoNumero);
        EXPECT_EQ(a.TipoOcorrencia, b.TipoOcorrencia);
        EXPECT_EQ(a.ValorDocumento, b.ValorDocumento);
        EXPECT_EQ(a.Sacado.Nome, b.Sacado.Nome);
    }
    EXPECT_TRUE(reusado);
    // A read that fails leaves the collection without titles, as before.
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, {Header(), remessa_teste::Trailer400(2)});
    EXPECT_FALSE(LerRetorno(cobranca));
    EXPECT_EQ(cobranca.Titulos.Count(), 0);
}

// Every detail carries the payee's fields: a detail with the text of the one before there shares its
// payee, as the list shares a payee alike, and any other is read into its own (shared again when it is
// alike); a write to one title's payee reaches that title only.
TEST_F(Arquivo341, PagadorDeCadaDetalheLidoDaSuaLinha) {
    std::vector<std::string> l{Header()};
    for (const char* conta : {"56789", "56789", "99999", "56789", "56789", "56789"})
        l.push_back(Detalhe("06", "01", "00000011").replace(23, 5, conta));
    l.push_back(remessa_teste::Trailer400(8));
    l = remessa_teste::Numerar(l);
    l[4].replace(21, 2, "00");            // a place between the fields that is no part of them
    l[6].replace(37, 12, "SEU NÚMERO 1"); // an accented letter after them
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, l);
    ASSERT_TRUE(LerRetorno(cobranca));
    ASSERT_EQ(cobranca.Titulos.Count(), 6);
    const TcbTituloList& c = cobranca.Titulos;
    const auto& cedente = [&](int i) -> const TcbCedente& { return *std::as_const(c[i]).Cedente; };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cedente(i).TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(cedente(i).NumeroCPFCGC, "12345678000199");
        EXPECT_EQ(cedente(i).ContaBancaria->CodigoAgencia, "1234");
        EXPECT_EQ(cedente(i).ContaBancaria->NumeroConta, i == 2 ? "99999" : "56789");
        EXPECT_EQ(cedente(i).CodigoCedente, i == 2 ? "99999" : "56789");
        EXPECT_EQ(cedente(i).ContaBancaria->DigitoConta, "0");
        EXPECT_EQ(cedente(i).DigitoCodigoCedente, "0");
        EXPECT_EQ(cedente(i).ContaBancaria->Banco.Codigo(), "341");
        EXPECT_EQ(cedente(i).Nome, "FRIGORIFICO ACAO LTDA");
    }
    EXPECT_EQ(c[5].SeuNumero, "SEU NÚMERO 1             ");
    const auto mesmo = [&](int a, int b) {
        return std::as_const(c[a]).Cedente.MesmaParte(std::as_const(c[b]).Cedente);
    };
    EXPECT_TRUE(mesmo(0, 1));
    EXPECT_FALSE(mesmo(1, 2));
    EXPECT_FALSE(mesmo(2, 3));
    EXPECT_TRUE(mesmo(3, 4));
    EXPECT_TRUE(mesmo(4, 5));
    cobranca.Titulos[4].Cedente->ContaBancaria->NumeroConta = "11111";
    EXPECT_EQ(cedente(3).ContaBancaria->NumeroConta, "56789");
    EXPECT_EQ(cedente(4).ContaBancaria->NumeroConta, "11111");
    EXPECT_EQ(cedente(5).ContaBancaria->NumeroConta, "56789");

    // A reference to the last title's payee stays that title's alone when a title alike is added after it.
    TcbCedente& ultimo = *cobranca.Titulos[5].Cedente;
    cobranca.Titulos.Add(c[5]);
    ultimo.Nome = "OUTRO";
    ultimo.ContaBancaria->NumeroConta = "22222";
    EXPECT_EQ(cedente(5).Nome, "OUTRO");
    EXPECT_EQ(cedente(6).Nome, "FRIGORIFICO ACAO LTDA");
    EXPECT_EQ(cedente(6).ContaBancaria->NumeroConta, "56789");
    EXPECT_EQ(cedente(3).ContaBancaria->NumeroConta, "56789");
}

TEST(Ocorrencias341, CodigosDoRetorno) {
    const std::vector<std::pair<std::string, TTipoOcorrencia>> casos{
        {"02", toRetornoRegistroConfirmado},
        {"03", toRetornoRegistroRecusado},
        {"06", toRetornoLiquidado},
        {"09", toRetornoBaixado},
        {"11", toRetornoTituloEmSer},
        {"14", toRetornoVencimentoAlterado},
        {"17", toRetornoComandoRecusado},
        {"23", toRetornoEncaminhadoACartorio},
        {"32", toRetornoProtestado},
        {"45", toRetornoDespesasProtesto},
        {"46", toRetornoDespesasSustacaoProtesto},
        {"26", toRetornoDebitoTarifas},
        {"30", toRetornoDebitoTarifas},
        {"33", toRetornoDebitoTarifas},
        {"44", toRetornoDebitoTarifas},
        {"48", toRetornoDebitoTarifas},
        {"56", toRetornoDebitoTarifas},
        {"31", toRetornoOutrasOcorrencias},
        {"57", toRetornoOutrasOcorrencias},
    };
    bancos_teste::RegistrarBancos();
    for (const auto& [codigo, esperado] : casos) {
        SCOPED_TRACE(codigo);
        TcbCobranca c;
        rtl::TStringList l =
            remessa_teste::Lista({Header(), Detalhe(codigo, "01", "1"), remessa_teste::Trailer400(3)});
        ASSERT_TRUE(cnab::LerRetorno341("341", "Banco Itaú S.A.", c, l));
        EXPECT_EQ(c.Titulos[0].TipoOcorrencia, esperado);
    }
}

TEST(Retorno341, CabecalhoRecusado) {
    TcbCobranca c;
    c.NomeArquivo = "ret.txt";
    rtl::TStringList vazio;
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno341("653", "N", c, vazio); }),
              "O retorno está vazio. Não há dados para processar");
    rtl::TStringList outro{Linha(400, {{1, "02RETORNO01COBRANCX"}}), "1", "9"};
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno341("653", "N", c, outro); }),
              "ret.txt não é um arquivo de retorno de cobrança");
    rtl::TStringList banco{Header("341"), "1", "9"};
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno341("653", "Banco Indusval S. A. - Voiter", c, banco); }),
              "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");
}

TEST_F(Arquivo341, Banco653LeSeuRetornoPelaColecao) {
    remessa_teste::GravarLinhas(cobranca.NomeArquivo,
                                {Header("653"), Detalhe("02", "05", "7"), remessa_teste::Trailer400(3)});
    ASSERT_TRUE(LerRetorno(cobranca));
    ASSERT_EQ(cobranca.Titulos.Count(), 1);
    EXPECT_EQ(cobranca.Titulos[0].Cedente->ContaBancaria->Banco.Codigo(), "653");
    EXPECT_EQ(cobranca.Titulos[0].EspecieDocumento, edRecibo);
}

// Return files as they come, and as they come damaged: every title read, or a clear error and no title
// passed as data.
TEST_F(Arquivo341, RetornoDanificado) {
    using Linhas = std::vector<std::string>;
    struct Caso {
        const char* Nome;
        std::function<void(Linhas&)> Danificar;
        std::string Erro; // empty: read, with Titulos titles
        int Titulos = 0;
    };
    auto credito = [](Linhas& l, int i, const std::string& data) {
        l[static_cast<std::size_t>(i)].replace(295, 6, data);
    };
    const std::vector<Caso> casos{
        {"intacto", [](Linhas&) {}, "", 2},
        {"datas zeradas ou em branco",
         [&](Linhas& l) {
             l[0].replace(94, 6, "000000");
             credito(l, 1, "000000");
             credito(l, 2, "      ");
         },
         "", 2},
        {"linhas vazias no fim",
         [](Linhas& l) {
             l.insert(l.end(), {"", ""});
         },
         "", 2},
        {"data impossível", [&](Linhas& l) { credito(l, 2, "310226"); },
         "Linha 3, posição 296: data inválida \"310226\"", 1},
        {"data do arquivo impossível", [](Linhas& l) { l[0].replace(94, 6, "001326"); },
         "Linha 1, posição 95: data inválida \"001326\""},
        {"sem trailer", [](Linhas& l) { l.pop_back(); },
         "Retorno incompleto: falta o registro trailer (tipo 9) na última linha"},
        {"linha curta", [](Linhas& l) { l[2].pop_back(); },
         "Tamanho de registro diferente de 400 caracteres na linha 3. Tamanho = 399 caracteres"},
        // In the 8-bit code page: 399 bytes, 400 once the letter is read as UTF-8.
        {"linha curta com letra acentuada", [](Linhas& l) { l[2].replace(324, 2, "\xC7"); },
         "Tamanho de registro diferente de 400 caracteres na linha 3. Tamanho = 399 caracteres"},
        {"linha longa", [](Linhas& l) { l[1] += "X"; },
         "Tamanho de registro diferente de 400 caracteres na linha 2. Tamanho = 401 caracteres"},
        {"linha do meio apagada", [](Linhas& l) { l.erase(l.begin() + 1); },
         "O trailer da linha 3 traz o sequencial 4, mas o arquivo tem 3 registros"},
        {"linha inserida", [](Linhas& l) { l.insert(l.begin() + 2, l[1]); },
         "O trailer da linha 5 traz o sequencial 4, mas o arquivo tem 5 registros"},
        // Every record in its place (the numbers as written, before the damage): a detail replaced by a
        // copy of the one before, or two swapped, are no payments of other titles.
        {"detalhe trocado pela cópia do anterior",
         [](Linhas& l) {
             l = remessa_teste::Numerar(l);
             l[2] = l[1];
         },
         ForaDoLugar(3, 2)},
        {"detalhes trocados de lugar",
         [](Linhas& l) {
             l = remessa_teste::Numerar(l);
             std::swap(l[1], l[2]);
         },
         ForaDoLugar(2, 3)},
        {"linha apagada",
         [](Linhas& l) {
             l = remessa_teste::Numerar(l);
             l.erase(l.begin() + 1);
         },
         ForaDoLugar(2, 3)},
        {"header com outro sequencial", [](Linhas& l) { l[0].replace(394, 6, "000000"); },
         "Registro fora do lugar na linha 1: o sequencial do registro é 0, e o registro desta linha é o 1 "
         "(registro repetido, trocado ou fora de ordem)"},
        {"trailer com o sequencial do detalhe", [](Linhas& l) { l[3].replace(394, 6, "000003"); },
         "O trailer da linha 4 traz o sequencial 3, mas o arquivo tem 4 registros"},
        {"sequencial que não é número", [](Linhas& l) { l[2].replace(394, 6, "+00003"); },
         "Linha 3, posição 395: sequencial do registro inválido \"+00003\""},
        // No record type passed over in silence: a detail whose type was damaged, a header or trailer out
        // of its place; the types the layout has beside the details (here 5) stay passed over.
        {"tipo de registro em branco", [](Linhas& l) { l[2][0] = ' '; },
         "Tipo de registro \" \" na linha 3 não é definido no leiaute CNAB400"},
        {"tipo de registro letra", [](Linhas& l) { l[1][0] = 'I'; },
         "Tipo de registro \"I\" na linha 2 não é definido no leiaute CNAB400"},
        {"header no meio", [](Linhas& l) { l[2][0] = '0'; },
         "Registro header (tipo 0) na linha 3, depois do início do arquivo"},
        {"trailer no meio", [](Linhas& l) { l[1][0] = '9'; },
         "Registro trailer (tipo 9) na linha 2, antes do fim do arquivo"},
        {"registro de outro tipo do leiaute", [](Linhas& l) { l[2][0] = '5'; }, "", 1},
        {"contagem que não é número", [](Linhas& l) { l[3].replace(394, 6, "00000X"); },
         "Linha 4, posição 395: sequencial do registro inválido \"00000X\""},
        // Amounts as banks send them: blanks for no amount, blanks after the digits.
        {"valores em branco",
         [](Linhas& l) {
             l[1].replace(279, 13, std::string(13, ' '));
             l[2].replace(175, 13, std::string(13, ' '));
         },
         "", 2},
        {"valor com brancos no fim", [](Linhas& l) { l[2].replace(279, 13, "00005        "); }, "", 2},
        {"valor com sinal", [](Linhas& l) { l[2].replace(152, 13, "-000000123456"); },
         "Linha 3, posição 153: valor inválido \"-000000123456\"", 1},
        {"valor com branco no meio", [](Linhas& l) { l[1].replace(266, 13, "000000 000004"); },
         "Linha 2, posição 267: valor inválido \"000000 000004\""},
        {"valor hexadecimal", [](Linhas& l) { l[1].replace(152, 13, "$00000001E240"); },
         "Linha 2, posição 153: valor inválido \"$00000001E240\""},
        // A DOS end-of-file mark closing the file, alone or right after the trailer, is no record.
        {"marca de fim de arquivo", [](Linhas& l) { l.push_back("\x1A"); }, "", 2},
        {"marca de fim de arquivo e linha vazia",
         [](Linhas& l) {
             l.insert(l.end(), {"", "\x1A", ""});
         },
         "", 2},
        {"marca de fim de arquivo colada no trailer", [](Linhas& l) { l.back() += "\x1A"; }, "", 2},
        // Old transfer programs pad the last block with a run of them.
        {"marcas de fim de arquivo coladas no trailer", [](Linhas& l) { l.back() += "\x1A\x1A\x1A"; }, "", 2},
        {"marcas de fim de arquivo numa linha", [](Linhas& l) { l.push_back(std::string(100, '\x1A')); }, "",
         2},
        {"marcas depois de um trailer curto",
         [](Linhas& l) {
             l.back().pop_back();
             l.back() += "\x1A\x1A";
         },
         "Tamanho de registro diferente de 400 caracteres na linha 4. Tamanho = 401 caracteres, dos quais 2 "
         "de marca de fim de arquivo (0x1A)"},
        // Any run of lines of marks, blanks or tabs closing the file.
        {"duas linhas de marcas",
         [](Linhas& l) {
             l.insert(l.end(), {"\x1A", "\x1A"});
         },
         "", 2},
        {"linha de um branco", [](Linhas& l) { l.push_back(" "); }, "", 2},
        {"brancos, tabulações e marcas",
         [](Linhas& l) {
             l.insert(l.end(), {"\t\t", "", std::string(50, ' '), "\x1A \x1A"});
         },
         "", 2},
        {"marca no meio do arquivo", [](Linhas& l) { l.insert(l.begin() + 2, "\x1A"); },
         "Tamanho de registro diferente de 400 caracteres na linha 3. Tamanho = 1 caracteres"},
        {"marca colada num detalhe", [](Linhas& l) { l[1] += "\x1A"; },
         "Tamanho de registro diferente de 400 caracteres na linha 2. Tamanho = 401 caracteres"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        Linhas l{Header(), Detalhe("06", "01", "00000011"), Detalhe("02", "01", "00000012"),
                 remessa_teste::Trailer400(4)};
        c.Danificar(l);
        remessa_teste::ConfereRetorno(cobranca, l, c.Erro, c.Titulos);
    }
    // No date is day 0, for the file and for every title's credit.
    Linhas l{Header(), Detalhe("02", "01", "1"), remessa_teste::Trailer400(3)};
    l[0].replace(94, 6, "      ");
    credito(l, 1, "000000");
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, l);
    ASSERT_TRUE(LerRetorno(cobranca));
    EXPECT_EQ(cobranca.DataArquivo, 0.0);
    EXPECT_EQ(cobranca.Titulos[0].DataCredito, 0.0);
    // No amount is 0, and a mark after the trailer changes nothing of what is read.
    l[1].replace(279, 13, std::string(13, ' '));
    l[1].replace(152, 13, "1234         ");
    l.back() += "\x1A";
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, l);
    ASSERT_TRUE(LerRetorno(cobranca));
    ASSERT_EQ(cobranca.Titulos.Count(), 1);
    EXPECT_EQ(cobranca.Titulos[0].ValorOutrosCreditos, rtl::Currency{});
    EXPECT_EQ(cobranca.Titulos[0].ValorDocumento, rtl::Currency::FromRaw(123400));
    EXPECT_EQ(cobranca.Titulos[0].ValorMoraJuros, rtl::Currency::FromRaw(400));
}

// A date the bank needs and that is not set (day 0: 1899-12-30) never reaches it as "301299": the
// remittance is refused naming the title, and no file is written; a date the layout may leave out is zeros.
TEST_F(Arquivo341, DatasNaoInformadas) {
    const std::string titulo = " - Nosso número: 12345678 / Seu número: SEGUNDO";
    struct Caso {
        std::function<void(TcbTitulo&)> Mudar;
        std::string Erro; // empty: written, with Desconto at 174-179
        std::string Desconto = "000000";
    };
    const std::vector<Caso> casos{
        {[](TcbTitulo& t) { t.DataVencimento = 0; }, "Data de vencimento não informada em remessa" + titulo},
        {[](TcbTitulo& t) { t.DataDocumento = 0.5; }, "Data de emissão não informada em remessa" + titulo},
        {[](TcbTitulo& t) { t.DataDesconto = 0.5; }, ""},
        {[](TcbTitulo& t) { t.DataDesconto = rtl::EncodeDate(2026, 7, 1) + 0.5; }, "", "010726"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Erro + c.Desconto);
        std::filesystem::remove(cobranca.NomeArquivo);
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*remessa_teste::Titulo());
        auto t = remessa_teste::Titulo();
        t->SeuNumero = "SEGUNDO";
        c.Mudar(*t);
        cobranca.Titulos.Add(*t);
        if (c.Erro.empty()) {
            EXPECT_EQ(At(Gerar()[2], 174, 6), c.Desconto);
        } else {
            EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Erro);
            EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
        }
    }
    std::filesystem::remove(cobranca.NomeArquivo);
    cobranca.DataArquivo = 0;
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), "Data do arquivo não informada em remessa");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
}

TEST(Remessa341, ContadoresDoLeiaute) {
    // 999,997 details between the header (000001) and the trailer (999999); one more would wrap the trailer
    // to 000000 and the file would say it has 2 records.
    EXPECT_EQ(cnab::LimiteTitulos(cnab::Contadores341()), 999997);
    EXPECT_EQ(
        Mensagem([] { cnab::ConferirContadores(cnab::Contadores341(), 1000000); }),
        "Remessa com 1000000 títulos não cabe no leiaute: o sequencial do registro chegaria a 1000002, e o "
        "campo de 6 dígitos vai até 999999; o arquivo comporta no máximo 999997 títulos");
}

// Occurrence codes, the kind code, the file number and the record count are digits, as the amounts are:
// a sign, "$" or a hexadecimal number is refused naming the line, the position and the field, in the
// layout of both banks.
TEST_F(Arquivo341, NumerosDoRetornoSoComDigitos) {
    struct Campo {
        int Linha; // 1-based
        int Posicao, Tamanho;
        const char* Nome;
    };
    const Campo campos[] = {
        {1, 109, 5, "número do arquivo"},
        {2, 109, 2, "código de ocorrência"},
        {3, 174, 2, "código da espécie do documento"},
        {4, 395, 6, "sequencial do registro"},
    };
    for (const char* banco : {"341", "653"})
        for (const Campo& c : campos)
            for (const std::string texto : {"+6", "$6", "-2", "-0001", "0x1F0", "1 2", "+00004"}) {
                if (static_cast<int>(texto.size()) > c.Tamanho) continue;
                // Right-aligned, blanks before: a blank is allowed around the digits, never inside them.
                const std::string campo = std::string(c.Tamanho - texto.size(), ' ') + texto;
                SCOPED_TRACE(std::string(banco) + " " + c.Nome + " " + campo);
                std::vector<std::string> l =
                    remessa_teste::Numerar({Header(banco), Detalhe("06", "01", "00000011"),
                                            Detalhe("02", "01", "00000012"), remessa_teste::Trailer400(4)});
                l[static_cast<std::size_t>(c.Linha - 1)].replace(static_cast<std::size_t>(c.Posicao - 1),
                                                                 campo.size(), campo);
                remessa_teste::ConfereRetorno(
                    cobranca, l,
                    rtl::Format("Linha %d, posição %d: %s inválido \"%s\"",
                                {c.Linha, c.Posicao, c.Nome, campo}),
                    c.Linha == 3 ? 1 : 0); // the title before the refused detail stays read
            }
    // Blanks around the digits are read as the amounts' are.
    std::vector<std::string> l{Header("653"), Detalhe(" 6", "1 ", "00000011"),
                               Detalhe("2 ", "01", "00000012"), remessa_teste::Trailer400(4)};
    l[0].replace(108, 5, " 77  ");
    remessa_teste::ConfereRetorno(cobranca, l, "", 2);
    EXPECT_EQ(cobranca.NumeroArquivo, 77);
    EXPECT_EQ(cobranca.Titulos[0].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(cobranca.Titulos[0].EspecieDocumento, edDuplicataMercantil);
    EXPECT_EQ(cobranca.Titulos[1].TipoOcorrencia, toRetornoRegistroConfirmado);
}

// What the ERP holds reaches the bank as it is meant, or the file is refused naming the title, the field
// and the value: an identity number is never cut into another, a sign or a separator inside a number is
// refused (only a document's own mask is left out), a date is written only in a century its two-digit year
// reads back in.
TEST_F(Arquivo341, CamposComoOErpOsGuarda) {
    const std::string titulo = " em remessa - Nosso número: 12345678 / Seu número: abc123";
    struct Caso {
        std::function<void(TcbTitulo&)> Mudar;
        int Registro; // 0 header, 1 detail
        int Posicao;
        std::string Esperado; // the field as written, or "!" and the refusal
    };
    const std::vector<Caso> casos{
        // Identity numbers that do not fit, or hold letters.
        {[](TcbTitulo& t) { t.NossoNumero = "123456789"; }, 1, 63,
         "!Nosso número \"123456789\" não cabe no campo de 8 posições (posição 63) em remessa - Nosso "
         "número: "
         "123456789 / Seu número: abc123"},
        {[](TcbTitulo& t) { t.NossoNumero = "12AB"; }, 1, 63,
         "!Nosso número \"12AB\" tem caracteres que não são dígitos (posição 63) em remessa - Nosso número: "
         "12AB / Seu número: abc123"},
        {[](TcbTitulo& t) { t.NossoNumero = "00012345678"; }, 1, 63, "12345678"}, // leading zeros only
        // A sign or a separator: "-1" is no title 1, "1234-5" no account 12345, "1.09" no wallet 109.
        {[](TcbTitulo& t) { t.NossoNumero = "-1"; }, 1, 63,
         "!Nosso número \"-1\" tem caracteres que não são dígitos (posição 63) em remessa - Nosso número: -1 "
         "/ "
         "Seu número: abc123"},
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->NumeroConta = "1234-5"; }, 0, 33,
         "!Conta \"1234-5\" tem caracteres que não são dígitos (posição 33)" + titulo},
        {[](TcbTitulo& t) { t.Carteira = "1.09"; }, 1, 84,
         "!Carteira \"1.09\" tem caracteres que não são dígitos (posição 84)" + titulo},
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->CodigoAgencia = " 1234 "; }, 1, 18, "1234"},
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->CodigoAgencia = "12345"; }, 0, 27,
         "!Agência \"12345\" não cabe no campo de 4 posições (posição 27)" + titulo},
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->NumeroConta = "123456"; }, 0, 33,
         "!Conta \"123456\" não cabe no campo de 5 posições (posição 33)" + titulo},
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->DigitoConta = "10"; }, 0, 38,
         "!Dígito da conta \"10\" não cabe no campo de 1 posição (posição 38)" + titulo},
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->DigitoConta = "x"; }, 1, 29, "X"},
        // Identity texts of which the field can write nothing.
        {[](TcbTitulo& t) { t.Cedente->ContaBancaria->DigitoConta = "０"; }, 0, 38,
         "!Dígito da conta \"０\" não tem nenhum caractere que o campo comporte (posição 38)" + titulo},
        {[](TcbTitulo& t) { t.SeuNumero = "７７"; }, 1, 38,
         "!Seu número \"７７\" não tem nenhum caractere que o campo comporte (posição 38) em remessa - Nosso "
         "número: 12345678 / Seu número: ７７"},
        {[](TcbTitulo& t) { t.Carteira = "1090"; }, 1, 84,
         "!Carteira \"1090\" não cabe no campo de 3 posições (posição 84)" + titulo},
        {[](TcbTitulo& t) { t.NumeroDocumento = "NF-2026-000123"; }, 1, 111,
         "!Número do documento \"NF-2026-000123\" não cabe no campo de 10 posições (posição 111)" + titulo},
        {[](TcbTitulo& t) { t.SeuNumero = std::string(26, '7'); }, 1, 38,
         "!Seu número \"" + std::string(26, '7') +
             "\" não cabe no campo de 25 posições (posição 38) em "
             "remessa - Nosso número: 12345678 / Seu número: " +
             std::string(26, '7')},
        // CPF, CNPJ and postal codes with their punctuation.
        {[](TcbTitulo& t) { t.Sacado.NumeroCPFCGC = "123.456.789-01"; }, 1, 221, "00012345678901"},
        {[](TcbTitulo& t) { t.Cedente->NumeroCPFCGC = "12.345.678/0001-99"; }, 1, 4, "12345678000199"},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13000-000"; }, 1, 327, "13000000"},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13.000-000"; }, 1, 327,
         "!CEP do sacado \"13.000-000\" tem caracteres que não são dígitos (posição 327)" + titulo},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "-5"; }, 1, 327,
         "!CEP do sacado \"-5\" tem caracteres que não são dígitos (posição 327)" + titulo},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13A00-000"; }, 1, 327,
         "!CEP do sacado \"13A00-000\" tem caracteres que não são dígitos (posição 327)" + titulo},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "130000000"; }, 1, 327,
         "!CEP do sacado \"130000000\" não cabe no campo de 8 posições (posição 327)" + titulo},
        // A postal code kept as a number lost its leading zeros: 01310-100 is no 13101000. One of 5 digits
        // is of the older kind, its last 3 digits zeros.
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "1310100"; }, 1, 327,
         "!CEP do sacado \"1310100\" tem 7 dígitos, e um CEP tem 8 ou 5: guardado como número, perdeu os "
         "zeros à esquerda (posição 327)" +
             titulo},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = " 131010 "; }, 1, 327,
         "!CEP do sacado \" 131010 \" tem 6 dígitos, e um CEP tem 8 ou 5: guardado como número, perdeu os "
         "zeros à esquerda (posição 327)" +
             titulo},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "1310"; }, 1, 327,
         "!CEP do sacado \"1310\" tem 4 dígitos, e um CEP tem 8 ou 5: guardado como número, perdeu os "
         "zeros à esquerda (posição 327)" +
             titulo},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13000"; }, 1, 327, "13000000"},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = "01310100"; }, 1, 327, "01310100"},
        {[](TcbTitulo& t) { t.Sacado.Endereco->CEP = ""; }, 1, 327, "00000000"},
        {[](TcbTitulo& t) { t.Sacado.NumeroCPFCGC = "123.456.789-0X"; }, 1, 221,
         "!CNPJ/CPF do sacado \"123.456.789-0X\" tem caracteres que não são dígitos (posição 221)" + titulo},
        // Amounts and dates in the writer's words.
        {[](TcbTitulo& t) { t.ValorDocumento = rtl::Currency::FromRaw(100000000000000000); }, 1, 127,
         "!Valor do documento \"10000000000000,00\" não cabe no campo de 13 posições (posição 127)" + titulo},
        {[](TcbTitulo& t) { t.ValorAbatimento = rtl::Currency::FromRaw(-12345600); }, 1, 206,
         "!Valor do abatimento \"-1234,56\" é negativo (posição 206)" + titulo},
        {[](TcbTitulo& t) { t.DataVencimento = 1e8; }, 1, 121,
         "!Data de vencimento não é uma data do calendário (posição 121)" + titulo},
        {[](TcbTitulo& t) { t.DataVencimento = std::numeric_limits<double>::quiet_NaN(); }, 1, 121,
         "!Data de vencimento não é uma data do calendário (posição 121)" + titulo},
        {[](TcbTitulo& t) { t.DataDesconto = std::numeric_limits<double>::infinity(); }, 1, 174,
         "!Data de desconto não é uma data do calendário (posição 174)" + titulo},
        {[](TcbTitulo& t) { t.DataDocumento = -700000; }, 1, 151,
         "!Data de emissão não é uma data do calendário (posição 151)" + titulo},
        // A title the bank numbers is named by its document number.
        {[](TcbTitulo& t) {
             t.NossoNumero = t.SeuNumero = "";
             t.Carteira = "1.09";
         },
         1, 84,
         "!Carteira \"1.09\" tem caracteres que não são dígitos (posição 84) em remessa - Número do "
         "documento: NF4321"},
        {[](TcbTitulo& t) { t.DataVencimento = rtl::EncodeDate(2100, 3, 1); }, 1, 121,
         "!Data de vencimento \"01/03/2100\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
         "dígitos comporta (posição 121)" +
             titulo},
        {[](TcbTitulo& t) { t.DataVencimento = rtl::EncodeDate(1900, 3, 1); }, 1, 121,
         "!Data de vencimento \"01/03/1900\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
         "dígitos comporta (posição 121)" +
             titulo},
        {[](TcbTitulo& t) { t.DataDocumento = rtl::EncodeDate(2070, 1, 1); }, 1, 151,
         "!Data de emissão \"01/01/2070\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
         "dígitos comporta (posição 151)" +
             titulo},
        {[](TcbTitulo& t) { t.DataDesconto = rtl::EncodeDate(1969, 12, 31); }, 1, 174,
         "!Data de desconto \"31/12/1969\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
         "dígitos comporta (posição 174)" +
             titulo},
        {[](TcbTitulo& t) { t.DataDocumento = rtl::EncodeDate(1970, 1, 1); }, 1, 151, "010170"},
        {[](TcbTitulo& t) { t.DataVencimento = rtl::EncodeDate(2069, 12, 31); }, 1, 121, "311269"},
        // Texts are still cut to their width.
        {[](TcbTitulo& t) { t.Sacado.Nome = std::string(31, 'n'); }, 1, 235, std::string(30, 'N')},
        // A name typed with its accents apart is written as its composed form.
        {[](TcbTitulo& t) { t.Sacado.Nome = "Jose\u0301 Conceic\u0327a\u0303o"; }, 1, 235,
         "JOSE CONCEICAO" + std::string(16, ' ')},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Esperado);
        std::filesystem::remove(cobranca.NomeArquivo);
        auto t = remessa_teste::Titulo();
        c.Mudar(*t);
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        if (c.Esperado[0] == '!') {
            EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Esperado.substr(1));
            EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
            continue;
        }
        const auto r = Gerar();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[static_cast<std::size_t>(c.Registro)].size(), 400u);
        EXPECT_EQ(At(r[static_cast<std::size_t>(c.Registro)], c.Posicao, static_cast<int>(c.Esperado.size())),
                  c.Esperado);
    }
    // The file's date is the file's: its refusal names no title.
    cobranca.DataArquivo = rtl::EncodeDate(2070, 1, 1);
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Data do arquivo \"01/01/2070\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
              "dígitos comporta (posição 95) em remessa");
}

// A UTF-8 mark before a file in the 8-bit code page (a transfer program adds it): the names are read as
// in the same file without the mark.
TEST_F(Arquivo341, RetornoComMarcaUtf8EmCodigoDe8Bits) {
    std::vector<std::string> l =
        remessa_teste::Numerar({Header(), Detalhe("06", "01", "00000011"), remessa_teste::Trailer400(3)});
    l[1].replace(324, 14, "JO\xC3O CONCEI\xC7\xC3O");
    l[0].insert(0, "\xEF\xBB\xBF");
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, l);
    ASSERT_TRUE(LerRetorno(cobranca));
    ASSERT_EQ(cobranca.Titulos.Count(), 1);
    EXPECT_EQ(cobranca.Titulos[0].Sacado.Nome, "JOÃO CONCEIÇÃO" + std::string(16, ' '));
}

// A return is read a block of its text at a time: whatever the size of the blocks, every file reads as
// when it is read whole (the same titles, or the same refusal naming the same line), with records, CR LF,
// characters of the 8-bit code page and the marks closing a file across the blocks' edges.
TEST_F(Arquivo341, RetornoLidoEmBlocosComoInteiro) {
    std::vector<std::string> l =
        remessa_teste::Numerar({Header(), Detalhe("06", "01", "00000011"), Detalhe("02", "01", "00000012"),
                                Detalhe("06", "01", "00000013"), remessa_teste::Trailer400(5)});
    // Windows-1252 in the last title only: the UTF-8 look-alike of the first is read in the code page too.
    std::vector<std::string> ansi = l;
    ansi[1].replace(324, 5, "JO\xC3\x83O");
    ansi[3].replace(324, 14, "JO\xC3O CONCEI\xC7\xC3O");
    std::vector<std::string> curta = l;
    curta[2].pop_back();
    const auto juntar = [](const std::vector<std::string>& linhas, const std::string& fim) {
        std::string t;
        for (const auto& s : linhas)
            t += s + fim;
        return t;
    };
    const std::string marcas = "\x1A\r\n \t\r\n" + std::string(500, '\n') + "\x1A\x1A";
    const std::vector<std::pair<const char*, std::string>> casos{
        {"CR LF", juntar(l, "\r\n")},
        {"LF", juntar(l, "\n")},
        {"CR", juntar(l, "\r")},
        {"marcas no fim", juntar(l, "\r\n") + marcas},
        {"marca colada ao trailer", juntar(l, "\r\n").substr(0, 5 * 402 - 2) + "\x1A\x1A\n" + marcas},
        {"código de 8 bits", juntar(ansi, "\r\n") + marcas},
        {"marca UTF-8 e código de 8 bits", "\xEF\xBB\xBF" + juntar(ansi, "\r\n")},
        {"linha curta", juntar(curta, "\r\n")},
        {"trailer faltando", juntar(std::vector<std::string>(l.begin(), l.end() - 1), "\r\n") + marcas},
    };
    // What a read gives: its answer or refusal, and the titles.
    const auto ler = [&](std::size_t bloco) {
        std::string r = Mensagem([&] { EXPECT_TRUE(LerRetorno(cobranca, bloco)); });
        for (int i = 0; i < cobranca.Titulos.Count(); ++i)
            r += "|" + cobranca.Titulos[i].NossoNumero + " " + cobranca.Titulos[i].Sacado.Nome + " " +
                 std::to_string(cobranca.Titulos[i].ValorDocumento.Raw);
        return r;
    };
    std::map<std::string, std::string> inteiro;
    for (const auto& [nome, texto] : casos) {
        { std::ofstream(cobranca.NomeArquivo, std::ios::binary) << texto; }
        inteiro[nome] = ler(rtl::TTextFileBlocks::kBlock);
    }
    const std::string maria = " MARIA DA SILVA" + std::string(16, ' ') + " 12345600";
    EXPECT_EQ(inteiro["CR LF"],
              "(nothing raised)|00000011" + maria + "|00000012" + maria + "|00000013" + maria);
    EXPECT_EQ(inteiro["LF"], inteiro["CR LF"]);
    EXPECT_EQ(inteiro["CR"], inteiro["CR LF"]);
    EXPECT_EQ(inteiro["marcas no fim"], inteiro["CR LF"]);
    EXPECT_EQ(inteiro["marca colada ao trailer"], inteiro["CR LF"]);
    EXPECT_NE(inteiro["código de 8 bits"].find("|00000011 JOÃƒO DA SILVA"), std::string::npos);
    EXPECT_NE(inteiro["código de 8 bits"].find("|00000013 JOÃO CONCEIÇÃO"), std::string::npos);
    EXPECT_EQ(inteiro["marca UTF-8 e código de 8 bits"], inteiro["código de 8 bits"]);
    EXPECT_EQ(inteiro["linha curta"],
              "Tamanho de registro diferente de 400 caracteres na linha 3. Tamanho = 399 caracteres");
    EXPECT_EQ(inteiro["trailer faltando"],
              "Retorno incompleto: falta o registro trailer (tipo 9) na última linha");
    for (const std::size_t bloco : {1, 2, 3, 399, 400, 401, 402, 403, 805, 2011}) {
        for (const auto& [nome, texto] : casos) {
            SCOPED_TRACE(std::string(nome) + ", blocos de " + std::to_string(bloco));
            { std::ofstream(cobranca.NomeArquivo, std::ios::binary) << texto; }
            EXPECT_EQ(ler(bloco), inteiro[nome]);
        }
    }
}
