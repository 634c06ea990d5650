// Slip layouts filled from a title: texts, logos, instruction lines, PIX box, bands; the layouts of banks
// 104 and 021 and of unregistered bank-399 slips.
#include "BoletoTeste.h"
#include "boleto/cbBoleto021.h"
#include "boleto/cbBoleto104.h"
#include "boleto/cbBoleto5.h"
#include "boleto/cbBoleto5SemRegistro.h"
#include "boleto/cbBoletoSaida.h"
#include "platform/report/Paginator.h"
#include "platform/rtl/SysUtils.h"

using namespace boleto;
using boleto_teste::Texto;

namespace {

// Control-name suffixes of the four slip parts, in the order the tests index them: "Entrega" for
// the delivery receipt, the empty suffix for the part whose controls carry no suffix, then "2" and
// "3". Names are built as prefix plus suffix, e.g. "txtNomeBanco" + "2" gives "txtNomeBanco2".
const std::array<std::string, 4> kPartes{"Entrega", "", "2", "3"};

// Fixture for the layout tests. SetUp prepares the shared test environment before each test.
// Completo gives a title that prints every part, so loops over kPartes find all four. Padrao fills
// the standard layout from such a title.
class Layout : public ::testing::Test {
protected:
    void SetUp() override { boleto_teste::Ambiente(); }
    // A title that prints all four parts.
    std::unique_ptr<TcbTitulo> Completo(const std::string& banco, const bancos_teste::Dados& d = {}) {
        auto t = boleto_teste::Titulo(banco, d);
        // aSim and tSim turn on the two optional parts; OptionalPartsTakeNoRoom sets them off and
        // checks that the page shrinks.
        t->ImprimeComprovanteEntrega = aSim;
        t->ImprimeFichaRegistro = tSim;
        return t;
    }
    // Each call returns a newly built form, so a test can change the title and fill again without
    // text left over from the earlier fill.
    std::unique_ptr<TBoleto> Padrao(TcbTitulo& t) {
        auto f = std::make_unique<TBoleto>();
        PreencherBoleto(t, *f);
        return f;
    }
};

} // namespace

// No logo picture ships: the bank box of every part shows the bank's name, and no logo image holds a picture.
TEST_F(Layout, Bank341ShowsItsNameForItsLogoAndItsPaymentTitle) {
    // Bank 341's image controls follow a different naming pattern from the others. The hsbc
    // array's last name ends in "03", not "3", so the two arrays are matched to kPartes by index
    // rather than built from the suffixes.
    auto t = Completo("341");
    auto f = Padrao(*t);
    const std::array<std::string, 4> itau{"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2",
                                          "imgNomeBancoItau3"};
    const std::array<std::string, 4> hsbc{"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2",
                                          "imgNomeBanco03"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& s = kPartes[i];
        EXPECT_EQ(Texto(*f, "txtNomeBanco" + s), "Banco Itaú S.A.") << s;
        EXPECT_TRUE(f->Imagem(itau[i])->Picture.isNull()) << s;
        EXPECT_TRUE(f->Imagem(hsbc[i])->Picture.isNull()) << s;
        EXPECT_EQ(Texto(*f, "lblLocalPagamento" + s),
                  "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
    }
    // The bank's own formatting of the nosso número reaches every part and the write-off code.
    std::array<std::string, 5> x{"", t->NossoNumero, "", "", ""};
    // FormatarBoleto takes its five strings by reference and reads x[1] as input. That is why x[1]
    // is seeded with the stored nosso número: the bank's formatted value is the expected text of
    // the delivery part and of the write-off code.
    despacho::FormatarBoleto("341", *t, x[0], x[1], x[2], x[3], x[4]);
    EXPECT_EQ(Texto(*f, "txtNossoNumeroEntrega"), x[1]);
    EXPECT_EQ(Texto(*f, "txtCodigoBaixa3"), x[1]);
}

TEST_F(Layout, NossoNumeroDigitOnlyWhenTheAccountAsksForIt) {
    // The bank's formatting gets the nosso número with or without the digit.
    auto formatado = [](const TcbTitulo& t, const std::string& nosso) {
        std::array<std::string, 5> x{"", nosso, "", "", ""};
        despacho::FormatarBoleto("001", t, x[0], x[1], x[2], x[3], x[4]);
        return x[1];
    };
    auto t = Completo("001", {{"ImprimirDigitoBoleto", "1"}});
    // ImprimirDigitoBoleto "1" means the slip shows the number joined to its check digit by "-",
    // passed through the bank's formatting.
    const std::string nosso = formatado(*t, t->NossoNumero + "-" + t->CalcularDigitoNossoNumero());
    auto f = Padrao(*t);
    for (const auto& s : kPartes)
        EXPECT_EQ(Texto(*f, "txtNossoNumero" + s), nosso) << s;
    EXPECT_EQ(Texto(*f, "txtCodigoBaixa2"), nosso);
    // With the flag cleared the same title prints the bare number. The last check makes sure the
    // two outputs differ, so the test cannot pass when the digit has no effect.
    t->Cedente->ContaBancaria->ImprimirDigitoBoleto = 0;
    EXPECT_EQ(Texto(*Padrao(*t), "txtNossoNumero2"), formatado(*t, t->NossoNumero));
    EXPECT_NE(nosso, formatado(*t, t->NossoNumero));
}

TEST_F(Layout, BankCodeBoxAndPaymentTitleByBankAndCorrespondent) {
    // entrega is the expected code-box text of the delivery part and outras that of the other
    // three parts. local is the expected payment title of part 3; an empty local skips that check.
    struct Caso {
        std::string banco, corresp, entrega, outras, local;
    };
    // The digit after the code can differ by part (094 shows "094-9" on delivery, "094-1"
    // elsewhere) and by correspondent (237 shows "-4" through 707, "-2" through 229).
    const std::vector<Caso> casos{
        {"094", "", "094-9", "094-1", ""},
        {"237", "707", "237-4", "237-4", "Local de Pagamento"},
        {"237", "229", "237-2", "237-2", "Local de Pagamento"},
        {"748", "", "748-X", "748-X", ""},
        {"329", "", "329-8", "329-8", "Local de Pagamento"},
        {"001", "", "001-9", "001-9", "Local de Pagamento"},
        {"409", "", "409-0", "409-0", "Local de Pagamento:   Até o vencimento pagável em qualquer Banco."},
    };
    for (const auto& c : casos) {
        // A payee code and a wallet that fit bank 748's five and one positions.
        auto t = Completo(
            c.banco, {{"BancoCorrespondente", c.corresp}, {"CodigoCedente", "023456"}, {"Carteira", "7"}});
        auto f = Padrao(*t);
        EXPECT_EQ(Texto(*f, "txtCodigoBancoEntrega"), c.entrega) << c.banco;
        for (const char* s : {"", "2", "3"}) {
            EXPECT_EQ(Texto(*f, std::string("txtCodigoBanco") + s), c.outras);
        }
        if (!c.local.empty()) {
            EXPECT_EQ(Texto(*f, "lblLocalPagamento3"), c.local) << c.banco;
        }
    }
    // Through correspondent 707 the delivery part's beneficiary line adds the correspondent's name
    // after " / ", in upper case.
    auto t = Completo("237", {{"BancoCorrespondente", "707"}});
    EXPECT_EQ(Texto(*Padrao(*t), "txtNomeCedenteEntrega"), "FRIGORÍFICO BOA CARNE / BANCO DAYCOVAL S.A");
}

TEST_F(Layout, BankWithoutLogoShowsItsNameAndNamesItInThePaymentTitle) {
    auto t = Completo("004", {{"NossoNumero", "02345678"}}); // 7 positions
    auto f = Padrao(*t);
    const std::string nome = t->Cedente->ContaBancaria->Banco.Nome();
    EXPECT_EQ(Texto(*f, "txtNomeBanco3"), nome);
    // The name that stands in for a missing logo is printed at size 8.
    EXPECT_EQ(f->Label("txtNomeBanco3")->Font.Size, 8);
    EXPECT_EQ(Texto(*f, "lblLocalPagamento"),
              "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + nome + ")");
    // A logo bank names itself in the title too, rather than leaving "Agência )".
    auto s = Completo("033");
    auto g = Padrao(*s);
    EXPECT_EQ(Texto(*g, "lblLocalPagamento2"),
              "Local de Pagamento (Pagável preferencialmente em qualquer Agência " +
                  s->Cedente->ContaBancaria->Banco.Nome() + ")");
}

TEST_F(Layout, GeneratedInstructionLinesInOrderAndBank329First) {
    auto t = Completo("001");
    t->GeraObsevacaoPadraoVariaveis = 1;
    // FromRaw counts ten-thousandths: 100000 raw is 10.0000 and prints as "R$ 10,00". The -5000
    // for interest prints as "-R$ 0,50", sign before the symbol.
    t->ValorDesconto = rtl::Currency::FromRaw(100000);
    t->ValorAbatimento = rtl::Currency::FromRaw(100000);
    t->ValorMoraJuros = rtl::Currency::FromRaw(-5000);
    t->DataMoraJuros = rtl::EncodeDate(2026, 3, 11);
    t->DataProtesto = rtl::EncodeDate(2026, 4, 1);
    t->Instrucoes.Add("Não receber após 30 dias");
    t->Cedente->ContaBancaria->BancoCorrespondente = "320";
    t->Cedente->Endereco->CEP = "01001000";
    auto f = Padrao(*t);
    // Generated lines come first in fixed order: protest, abatement (limited to the due date when
    // no date is given), discount, interest. The title's own instructions follow, then the
    // fiduciary lines. The same eight lines fill each of the three instruction memos.
    const std::vector<std::string> esperado{
        "Protestar em 01/04/2026",
        "Conceder abatimento de R$ 10,00 para pagamento até 10/03/2026",
        "Conceder desconto de R$ 10,00",
        "Cobrar juros de -R$ 0,50 por dia de atraso para pagamento a partir de 11/03/2026",
        "Não receber após 30 dias",
        "Titulo cedido fiduciariamente, não pagar diretamente a Frigorifico Boa Carne Ltda",
        "Frigorifico Boa Carne Ltda CNPJ: 12345678000199",
        "Rua do Gado, 10 - 01001000   ",
    };
    for (const char* s : {"", "2", "3"}) {
        const auto& l = f->Memo(std::string("txtInstrucoes") + s)->Lines;
        ASSERT_EQ(l.Count(), 8) << s;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(l[i], esperado[static_cast<std::size_t>(i)]) << s;
    }
    // Bank 329 puts the title's own instructions before the generated ones. Its discount line
    // carries DataDesconto as its limit.
    auto q = Completo("329");
    q->GeraObsevacaoPadraoVariaveis = 1;
    q->ValorDesconto = rtl::Currency::FromRaw(100000);
    q->DataDesconto = rtl::EncodeDate(2026, 3, 5);
    q->Instrucoes.Add("Própria");
    auto g = Padrao(*q);
    const auto& l = g->Memo("txtInstrucoes")->Lines;
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l[0], "Própria");
    EXPECT_EQ(l[1], "Conceder desconto de R$ 10,00 para pagamento até 05/03/2026");
}

TEST_F(Layout, NossoNumeroCheckedBeforeFilling) {
    // An empty and an all-zero nosso número both fail with the same message. The bank-code text of
    // part 3 stays empty, which shows the check runs before any field is written.
    for (const char* nn : {"", "0000"}) {
        auto t = Completo("001", {{"NossoNumero", nn}});
        TBoleto f;
        try {
            PreencherBoleto(*t, f);
            ADD_FAILURE() << nn;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message, std::string("Nosso Número em branco ou Inválido (") + nn + ")!");
        }
        EXPECT_EQ(Texto(f, "txtCodigoBanco3"), "");
    }
    // A letter in the number does not reach that check's message: it fails in the digit's numeric
    // conversion with EConvertError.
    auto t = Completo("001", {{"NossoNumero", "12A"}});
    TBoleto f;
    EXPECT_THROW(PreencherBoleto(*t, f), rtl::EConvertError);
}

TEST_F(Layout, OptionalPartsTakeNoRoom) {
    auto t = boleto_teste::Titulo("001");
    t->ImprimeComprovanteEntrega = aNao;
    t->ImprimeFichaRegistro = tNao;
    auto f = Padrao(*t);
    // PreparePages lays out the report into pages. Here both optional parts are off, so one page
    // must hold the receipt and the compensation part, and the captions of the optional parts must
    // not appear.
    auto paginas = rpt::PreparePages(f->Report);
    ASSERT_EQ(paginas.size(), 1u);
    const auto* recibo = paginas[0].FindText("Recibo do Pagador");
    const auto* linha = paginas[0].FindText(Texto(*f, "txtLinhaDigitavel3"));
    ASSERT_TRUE(recibo && linha);
    EXPECT_EQ(paginas[0].FindText("Comprovante de Entrega"), nullptr);
    EXPECT_EQ(paginas[0].FindText("Ficha de Registro"), nullptr);
    // The compensation part follows the payer's receipt directly (367 pixels further down).
    EXPECT_NEAR(linha->Y - recibo->Y, rpt::Px(367 + 6 - 8), 0.5);
    // All four parts do not fit one page: the compensation part moves to a second one.
    EXPECT_EQ(rpt::PreparePages(Padrao(*Completo("001"))->Report).size(), 2u);
}

TEST_F(Layout, PixBoxNarrowsTheInstructionsOnlyWithAPayload) {
    auto t = Completo("001");
    // Asking for a QR code is not enough. Without a payload the image stays hidden and the
    // instructions keep their full width of 502 pixels.
    t->EmissaoQrCode->Gerar = 1;
    auto f = Padrao(*t);
    EXPECT_FALSE(f->Imagem("ImgQRCode2")->Visible);
    EXPECT_DOUBLE_EQ(f->Memo("txtInstrucoes2")->Width, rpt::Px(502));
    // Once a payload is present, every main part shows a drawn QR picture. The instructions narrow
    // to 368 pixels and drop to size 6 to make room for it.
    t->QRCodePix->QrCode = "00020126330014br.gov.bcb.pix";
    f = Padrao(*t);
    for (const char* s : {"", "2", "3"}) {
        auto* qr = f->Imagem(std::string("ImgQRCode") + s);
        EXPECT_TRUE(qr->Visible);
        EXPECT_FALSE(qr->Picture.isNull());
        EXPECT_DOUBLE_EQ(f->Memo(std::string("txtInstrucoes") + s)->Width, rpt::Px(368));
        EXPECT_EQ(f->Memo(std::string("txtInstrucoes") + s)->Font.Size, 6);
    }
}

TEST_F(Layout, PayerDocumentGuarantorAndValues) {
    struct Caso {
        TTipoInscricao tipo;
        std::string numero, texto;
    };
    // Bare digits get the CPF or CNPJ mask for their kind, and already punctuated numbers come out
    // the same. tiOutro prints the number unchanged.
    for (const auto& c : std::vector<Caso>{{tiPessoaFisica, "12345678909", "CPF: 123.456.789-09"},
                                           {tiPessoaJuridica, "12345678000199", "CNPJ: 12.345.678/0001-99"},
                                           // As the ERP may hold them: the mask lays its punctuation
                                           // over the digits, never beside the stored one.
                                           {tiPessoaFisica, "123.456.789-09", "CPF: 123.456.789-09"},
                                           {tiPessoaJuridica, "12.345.678/0001-99", "CNPJ: 12.345.678/0001-99"},
                                           {tiOutro, "ABC-1", "ABC-1"}}) {
        auto t = Completo("001");
        t->Sacado.TipoInscricao = c.tipo;
        t->Sacado.NumeroCPFCGC = c.numero;
        EXPECT_EQ(Texto(*Padrao(*t), "txtSacadoCPFCGC3"), c.texto);
    }
    auto t = Completo("001");
    // A negative discount-and-abatement total leaves its box empty. ValorCobrado raw 123456780 is
    // 12345.678, printed rounded as "12.345,68".
    t->DescontoAbatimento = rtl::Currency::FromRaw(-10000);
    t->ValorCobrado = rtl::Currency::FromRaw(123456780);
    auto f = Padrao(*t);
    EXPECT_EQ(Texto(*f, "txtValorDescontoAbatimento"), "");
    EXPECT_EQ(Texto(*f, "txtValorCobrado3"), "12.345,68");
    EXPECT_EQ(Texto(*f, "txtValorDocumento2"), "1.234,56");
    EXPECT_EQ(Texto(*f, "txtSacadoNome"), "JOSÉ DA SILVA");
    EXPECT_EQ(Texto(*f, "txtSacadoRuaNumeroComplemento"), "AV. BRASIL, 500   AP 3");
    EXPECT_EQ(Texto(*f, "txtSacadoCEPBairroCidadeEstado"), "01310-100    CENTRO    SÃO PAULO    SP");
    EXPECT_EQ(Texto(*f, "lblSacadoAvalista3"), "");
    // A CEP stored with its hyphen prints the same as the fixture's value, with no second hyphen
    // added.
    t->Sacado.Endereco->CEP = "01310-100";
    EXPECT_EQ(Texto(*Padrao(*t), "txtSacadoCEPBairroCidadeEstado"), "01310-100    CENTRO    SÃO PAULO    SP");
    EXPECT_EQ(Texto(*f, "txtDataProcessamento2"), "15/06/2026"); // today, not DataProcessamento
}

// The guarantor's document is masked by its kind, as the payer's, in every layout.
TEST_F(Layout, GuarantorDocumentByItsKindInEveryLayout) {
    struct Caso {
        TTipoInscricao tipo;
        std::string numero, texto;
    };
    const std::vector<Caso> casos{{tiPessoaFisica, "12345678909", "CPF: 123.456.789-09"},
                                  {tiPessoaJuridica, "12345678000199", "CNPJ: 12.345.678/0001-99"},
                                  {tiOutro, "ABC-1", "ABC-1"}};
    const std::vector<std::pair<std::string, bancos_teste::Dados>> layouts{
        {"001", {}}, {"104", {}}, {"021", {}}, {"399", {{"CobrancaRegistrada", "0"}}}};
    for (const auto& [banco, dados] : layouts)
        for (const auto& c : casos) {
            SCOPED_TRACE(banco + " " + c.texto);
            auto t = Completo(banco, dados);
            t->SacadoAvalista->Nome = "Avalista SA";
            t->SacadoAvalista->TipoInscricao = c.tipo;
            t->SacadoAvalista->NumeroCPFCGC = c.numero;
            auto f = CriarBoletoPreenchido(*t);
            EXPECT_EQ(Texto(*f, "txtSacadoAvalistaNome3"), "AVALISTA SA");
            EXPECT_EQ(Texto(*f, "txtSacadoAvalistaCPFCGC"), c.texto);
            EXPECT_EQ(Texto(*f, "txtSacadoAvalistaCPFCGC3"), c.texto);
        }
}

// A due date the bar code cannot carry stops the slip before any digitable line is printed.
TEST_F(Layout, DueDateBeforeTheFactorsBaseStopsEveryLayout) {
    for (const auto& [banco, registrada] : std::vector<std::pair<std::string, std::string>>{
             {"001", "1"}, {"104", "1"}, {"021", "1"}, {"399", "0"}}) {
        SCOPED_TRACE(banco);
        auto t = Completo(banco, {{"CobrancaRegistrada", registrada}});
        t->DataVencimento = rtl::EncodeDate(1990, 1, 1);
        try {
            CriarBoletoPreenchido(*t);
            ADD_FAILURE() << "no error";
        } catch (const EFatorVencimento& e) {
            EXPECT_EQ(e.Message,
                      "A data de vencimento do título (Documento: DOC77 / Nosso Número: " + t->NossoNumero +
                          "), 01/01/1990, é anterior a 07/10/1997, a data-base do fator de "
                          "vencimento do código de barras");
        }
    }
}

TEST_F(Layout, DigitableLineInThePayersReceiptOnlyWhenAsked) {
    auto t = Completo("001");
    // The expected line is taken from the title's own bar code. By default only the compensation
    // part shows it, and the payer's receipt shows its "lblReciboSacado" caption instead.
    const std::string linha = t->CodigoBarra()->LinhaDigitavel();
    auto f = Padrao(*t);
    EXPECT_EQ(Texto(*f, "txtLinhaDigitavel3"), linha);
    EXPECT_FALSE(f->Label("txtLinhaDigitavel")->Visible);
    EXPECT_TRUE(f->Label("lblReciboSacado")->Visible);
    EXPECT_FALSE(f->Imagem("imgCodigoBarras3")->Picture.isNull());
    // LinhaDigitavelRecibPagador "1" puts the line into the payer's receipt and swaps the receipt
    // caption for "Recibo Pagador".
    t->Cedente->LinhaDigitavelRecibPagador = "1";
    f = Padrao(*t);
    EXPECT_EQ(Texto(*f, "txtLinhaDigitavel"), linha);
    EXPECT_TRUE(f->Label("txtLinhaDigitavel")->Visible);
    EXPECT_FALSE(f->Label("lblReciboSacado")->Visible);
    EXPECT_EQ(Texto(*f, "lblReciboPagador"), "Recibo Pagador");
}

TEST_F(Layout, BeneficiaryAddressMovesTheNameLine) {
    // Without a beneficiary address the address label is hidden and the name sits at top 72
    // pixels. Once an address is given, the label shows and the name line starts at left 48
    // pixels.
    auto t = Completo("001");
    auto f = Padrao(*t);
    EXPECT_FALSE(f->Label("txtEnderecoCedente3")->Visible);
    EXPECT_DOUBLE_EQ(f->Label("txtNomeCedente3")->Top, rpt::Px(72));
    t->Cedente->EnderecoCedente = "Rua do Gado, 10";
    f = Padrao(*t);
    EXPECT_TRUE(f->Label("txtEnderecoCedente3")->Visible);
    EXPECT_EQ(Texto(*f, "txtEnderecoCedente2"), "Rua do Gado, 10");
    EXPECT_DOUBLE_EQ(f->Label("txtNomeCedente3")->Left, rpt::Px(48));
}

TEST_F(Layout, Bank104HasItsNameEverywhereAndTheLineTwice) {
    // BoletoResponsabilidade "S" changes the instruction captions of 104. Part 2 ends with a
    // period and part 3 does not; the default captions appear in ResponsibilityTitles below.
    auto t = Completo("104");
    t->Cedente->ContaBancaria->BoletoResponsabilidade = "S";
    TBoleto104 f;
    PreencherBoleto104(*t, f);
    const std::string linha = t->CodigoBarra()->LinhaDigitavel();
    for (const auto& s : kPartes) {
        EXPECT_TRUE(f.Imagem("imgNomeBanco" + s)->Picture.isNull()) << s;
        EXPECT_EQ(Texto(f, "txtNomeBanco" + s), "Caixa Econ. Federal");
        EXPECT_EQ(Texto(f, "lblLocalPagamento" + s), "Local de Pagamento");
    }
    EXPECT_EQ(Texto(f, "txtLinhaDigitavel4"), linha);
    EXPECT_EQ(Texto(f, "txtLinhaDigitavel3"), linha);
    EXPECT_EQ(Texto(f, "lblInstrucoes2"), "Instruções (Texto de Responsabilidade do Sacador/Avalista.)");
    EXPECT_EQ(Texto(f, "lblInstrucoes3"), "Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    // Layout 104 has no QR image control at all, so the lookup yields null. Its QR memo holds
    // three lines.
    EXPECT_EQ(f.Imagem("ImgQRCode"), nullptr);
    EXPECT_EQ(f.Memo("QRMemo1")->Lines.Count(), 3);
}

TEST_F(Layout, Bank021ShowsItsKeyAndNoAddressInTheCompensationPart) {
    auto t = Completo("021");
    t->Cedente->EnderecoCedente = "Rua do Gado, 10";
    t->Cedente->ContaBancaria->BancoCorrespondente = "707";
    // The ASBACE key is empty before filling. Filling 021 sets it as a side effect of building the
    // bar code, and the three key labels must show that new value.
    ASSERT_TRUE(t->ChaveASBACE.empty());
    TBoleto021 f;
    PreencherBoleto021(*t, f);
    ASSERT_FALSE(t->ChaveASBACE.empty());
    // The key is read before the lines are written, whatever the payer's-receipt setting.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Texto(f, "txtChaveASBACE" + std::to_string(i)), "CHAVE ASBACE: " + t->ChaveASBACE);
    // On layout 021 the compensation part (3) drops the beneficiary address and the correspondent
    // suffix of the name, while part 2 keeps both.
    EXPECT_FALSE(f.Label("txtEnderecoCedente3")->Visible);
    EXPECT_TRUE(f.Label("txtEnderecoCedente2")->Visible);
    EXPECT_EQ(Texto(f, "txtNomeCedente3"), "FRIGORÍFICO BOA CARNE");
    EXPECT_EQ(Texto(f, "txtNomeCedente2"), "FRIGORÍFICO BOA CARNE / BANCO DAYCOVAL S.A");
    // Its logo does not ship either: the name stands in the bank box.
    EXPECT_TRUE(f.Imagem("imgNomeBancoBanestes3")->Picture.isNull());
    EXPECT_EQ(Texto(f, "txtNomeBanco3"), "BANESTES");
}

TEST_F(Layout, UnregisteredBank399) {
    // The unregistered layout prints the stored nosso número without a digit in every part, even
    // with ImprimirDigitoBoleto set.
    auto t = Completo("399", {{"CobrancaRegistrada", "0"}, {"ImprimirDigitoBoleto", "1"}});
    t->GeraObsevacaoPadraoVariaveis = 1;
    t->ValorDesconto = rtl::Currency::FromRaw(250000);
    t->DataDesconto = rtl::EncodeDate(2026, 3, 1);
    TBoletoSemRegistro f;
    PreencherBoletoSemRegistro(*t, f);
    for (const auto& s : kPartes)
        EXPECT_EQ(Texto(f, "txtNossoNumero" + s), "12345678") << s;
    for (const char* s : {"", "2", "3"}) {
        const std::string p = s;
        EXPECT_EQ(Texto(f, "txtAceite" + p), "");
        EXPECT_EQ(Texto(f, "txtEspecieDocumento" + p), "");
        EXPECT_EQ(Texto(f, "txtDataProcessamento" + p), "");
        EXPECT_EQ(Texto(f, "txtCodigoBaixa" + p), "");
        EXPECT_EQ(Texto(f, "txtNomeCedente" + p), "FRIGORÍFICO BOA CARNE      CNPJ: 12345678000199");
        EXPECT_EQ(Texto(f, "txtParcela" + p), "1");
        EXPECT_EQ(Texto(f, "txtEspecieMoeda" + p), "REAL");
    }
    EXPECT_EQ(Texto(f, "txtNomeCedenteEntrega"), "FRIGORÍFICO BOA CARNE");
    EXPECT_EQ(Texto(f, "txtAgenciaCodigoCedente"), "123456");
    EXPECT_EQ(Texto(f, "txtCedenteRuaNumeroComplementoBairro"), "Rua do Gado");
    EXPECT_EQ(Texto(f, "txtCedenteCEPEstado"), "Galpão 2");
    EXPECT_EQ(f.Memo("txtInstrucoes")->Lines[0],
              "Conceder desconto de R$ 25,00 para pagamento até 01/03/2026");
    // This layout has no digitable-line label in the receipt part; only part 3 carries the line.
    EXPECT_EQ(f.Label("txtLinhaDigitavel"), nullptr);
    EXPECT_FALSE(Texto(f, "txtLinhaDigitavel3").empty());
    EXPECT_TRUE(f.Imagem("imgNomeBanco03")->Picture.isNull());
    EXPECT_TRUE(f.Imagem("imgNomeBancoReal3")->Picture.isNull());
    EXPECT_EQ(Texto(f, "txtNomeBanco3"), t->Cedente->ContaBancaria->Banco.Nome());
    // The print job's document name joins the document number, the bank's name and the payer's
    // name as stored, not upper-cased.
    EXPECT_EQ(f.Report.PrinterSetup.DocumentName,
              "Cobrança - DOC77 - " + t->Cedente->ContaBancaria->Banco.Nome() + " - Sacado: José da Silva");
}

TEST_F(Layout, WalletAndValuesColumnRulesOfBanks341And033AndTheAsaHeading) {
    // An unregistered 341 title blanks the wallet, the charged value and the two deduction and
    // addition captions in every main part. The value caption still reads "(=) Valor Cobrado".
    auto t = Completo("341", {{"CobrancaRegistrada", "0"}});
    t->ValorCobrado = rtl::Currency::FromRaw(10000);
    auto f = Padrao(*t);
    for (const char* s : {"", "2", "3"}) {
        const std::string p = s;
        EXPECT_EQ(Texto(*f, "txtCarteira" + p), "");
        EXPECT_EQ(Texto(*f, "txtValorCobrado" + p), "");
        EXPECT_EQ(Texto(*f, "lblOutrasDeducoes" + p), "");
        EXPECT_EQ(Texto(*f, "lblOutrosAcrescimos" + p), "");
        EXPECT_EQ(Texto(*f, "lblValorCobrado" + p), "(=) Valor Cobrado");
    }
    // Bank 033 prints wallet 101 as "RCR".
    auto s = Completo("033", {{"Carteira", "101"}});
    EXPECT_EQ(Texto(*Padrao(*s), "txtCarteira2"), "RCR");
    // Bank 594 prints the short name "ASA" at size 19. That is taller than the row, so the label
    // is placed at top 0.
    auto a = Completo("594");
    auto g = Padrao(*a);
    EXPECT_EQ(Texto(*g, "txtNomeBancoEntrega"), "ASA");
    EXPECT_EQ(g->Label("txtNomeBanco2")->Font.Size, 19);
    EXPECT_DOUBLE_EQ(g->Label("txtNomeBanco2")->Top, 0); // taller than the row: from its top
}

TEST_F(Layout, ResponsibilityTitlesAndUnregisteredFiduciaryLines) {
    auto t = Completo("001");
    t->Cedente->ContaBancaria->BoletoResponsabilidade = "S";
    EXPECT_EQ(Texto(*Padrao(*t), "lblInstrucoes2"),
              "Instruções (Todas as informações deste bloqueto são de exclusiva "
              "responsabilidade do Sacador/Avalista.)");
    auto c = Completo("104");
    TBoleto104 f;
    PreencherBoleto104(*c, f);
    for (const char* s : {"", "2", "3"})
        EXPECT_EQ(Texto(f, std::string("lblInstrucoes") + s),
                  "Instruções (Texto de Responsabilidade do Beneficiário)");
    // Unregistered 399 through correspondent 320 gets exactly the two fiduciary lines; the
    // identity line is the first of them.
    auto u = Completo("399", {{"CobrancaRegistrada", "0"}, {"BancoCorrespondente", "320"}});
    TBoletoSemRegistro g;
    PreencherBoletoSemRegistro(*u, g);
    const auto& l = g.Memo("txtInstrucoes3")->Lines;
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l[0], "Frigorifico Boa Carne Ltda CNPJ: 12345678000199");
}

namespace {

// A text as drawn: its ink box from the font's measures (millimetres).
struct Tinta {
    // Text is the drawn item. X0 to X1 is its measured ink width after alignment, and Y0 to Y1 a
    // band inside its line.
    const rpt::TPageText* Texto;
    double X0, Y0, X1, Y1;
};

// Builds the ink boxes of every single-line text on a page. Empty and word-wrapped texts are
// skipped, because one measured width cannot describe several lines. For right or centred text the
// ink starts where the alignment puts it: with box width 30 and text width 20, centred ink starts
// at X + 5.
std::vector<Tinta> Tintas(const rpt::TPage& pagina, rpt::TTextMeasurer& m) {
    std::vector<Tinta> out;
    for (const rpt::TPageText* t : pagina.Texts()) {
        if (t->Text.empty() || t->WordWrap) continue;
        const auto& fonte = pagina.Fonts[static_cast<std::size_t>(t->Font)];
        const double w = m.TextWidth(fonte, t->Text);
        double x = t->X;
        if (t->Alignment == rpt::TAlignment::taRightJustify) x = t->X + t->W - w;
        if (t->Alignment == rpt::TAlignment::taCenter) x = t->X + (t->W - w) / 2;
        // The cap height to the baseline: where glyphs of one line could meet those of another.
        out.push_back({t, x, t->Y + m.LineHeight(fonte) * 0.15, x + w, t->Y + m.LineHeight(fonte) * 0.8});
    }
    // The band runs from 15% to 80% of the line height below Y. A 4 mm line gives Y + 0.6 to Y +
    // 3.2, so line spacing alone never counts as an overlap.
    return out;
}

} // namespace

// Every bank's slip, all four parts: the bank box holds one whole name (or a logo picture, of which none
// ships), every caption is shown whole and no text is drawn over another.
TEST_F(Layout, EveryBankBoxHoldsOneReadableNameAndNoTextOverlaps) {
    auto medidor = rpt::CreateQtMeasurer();
    // Tolerance in millimetres, so rounding in layout and measurement does not count as a cut or
    // an overlap.
    const double e = 0.05;
    for (const auto& unidade : UnidadesBancos()) {
        // Unit names are "cbCob" plus the code, so dropping five characters leaves the bank code.
        const std::string banco = std::string(unidade->Name).substr(5);
        SCOPED_TRACE(banco);
        auto t = Completo(banco, {{"NossoNumero", "0234567"},
                                  {"CodigoCedente", "23456"},
                                  {"CodigoAgencia", "234"},
                                  {"Carteira", "7"}});
        t->Cedente->LinhaDigitavelRecibPagador = "1";
        auto f = CriarBoletoPreenchido(*t);
        // Bank 594's box shows "ASA" rather than its registered name. Other names are trimmed
        // because one registered name starts with a blank.
        const std::string nome = banco == "594" ? "ASA" : rtl::Trim(t->Cedente->ContaBancaria->Banco.Nome());
        int caixas = 0;
        for (const auto& pagina : rpt::PreparePages(f->Report)) {
            const auto tintas = Tintas(pagina, *medidor);
            for (const Tinta& a : tintas) {
                // A text whose ink is wider than its box would be cut when printed.
                EXPECT_LE(a.X1 - a.X0, a.Texto->W + e) << "cut: " << a.Texto->Text;
                for (const Tinta& b : tintas)
                    if (&a < &b && a.X0 < b.X1 - e && b.X0 < a.X1 - e && a.Y0 < b.Y1 - e && b.Y0 < a.Y1 - e)
                        ADD_FAILURE() << "\"" << a.Texto->Text << "\" over \"" << b.Texto->Text << "\"";
            }
            // Each part's bank box: left of the bank-code box, in the code box's row.
            for (const Tinta& codigo : tintas) {
                // The bank-code box of each part is found by position and size: margin plus 130
                // pixels from the left, 84 pixels wide.
                if (std::abs(codigo.Texto->X - (f->Report.PrinterSetup.MarginLeft + rpt::Px(130))) > e ||
                    std::abs(codigo.Texto->W - rpt::Px(84)) > e)
                    continue;
                ++caixas;
                // The bank box starts 3 pixels above the code text and is taken as 30 pixels tall.
                // Only texts whose ink lies wholly inside it and left of the code count.
                const double topo = codigo.Texto->Y - rpt::Px(3);
                std::vector<std::string> naCaixa;
                for (const Tinta& x : tintas)
                    if (x.Y0 >= topo && x.Y1 <= topo + rpt::Px(30) && x.X1 <= codigo.Texto->X)
                        naCaixa.push_back(x.Texto->Text);
                EXPECT_EQ(naCaixa, std::vector<std::string>{nome}) << "part at " << topo;
            }
            // An image at the logo position that holds a picture would mean a logo was drawn under
            // the name text.
            for (const auto& item : pagina.Items)
                if (auto* img = std::get_if<rpt::TPageImage>(&item))
                    if (std::abs(img->X - (f->Report.PrinterSetup.MarginLeft + rpt::Px(2))) < e &&
                        !img->Image.isNull())
                        ADD_FAILURE() << "a logo picture under the name";
        }
        // Exactly four code boxes over all pages, one for each part.
        EXPECT_EQ(caixas, 4);
    }
}

// Bank 021's instruction box ends above its ASBACE key: however many instruction lines the title has,
// the lines that fit are the first ones, in order, and none is drawn over the key (or any other text),
// in each of the three main parts.
TEST_F(Layout, Bank021InstructionLinesEndAboveTheKey) {
    auto medidor = rpt::CreateQtMeasurer();
    auto t = Completo("021");
    // Twelve instruction lines, more than the box holds, so the cut at the key is exercised.
    for (int i = 1; i <= 12; ++i)
        t->Instrucoes.Add("Instrução " + std::to_string(i));
    auto f = CriarBoletoPreenchido(*t);
    int chaves = 0;
    const double e = 0.05;
    for (const auto& pagina : rpt::PreparePages(f->Report)) {
        const auto tintas = Tintas(pagina, *medidor);
        for (const Tinta& a : tintas)
            for (const Tinta& b : tintas)
                if (&a < &b && a.X0 < b.X1 - e && b.X0 < a.X1 - e && a.Y0 < b.Y1 - e && b.Y0 < a.Y1 - e)
                    ADD_FAILURE() << "\"" << a.Texto->Text << "\" over \"" << b.Texto->Text << "\"";
        for (const rpt::TPageText* chave : pagina.Texts()) {
            if (chave->Text.rfind("CHAVE ASBACE: ", 0) != 0) continue;
            ++chaves;
            // The part's instruction lines: above the key, in its column.
            std::vector<std::string> linhas;
            for (const rpt::TPageText* l : pagina.Texts())
                if (l->Text.rfind("Instrução ", 0) == 0 && l->Y < chave->Y && l->Y > chave->Y - rpt::Px(120)) {
                    linhas.push_back(l->Text);
                    EXPECT_LE(l->Y + l->H, chave->Y + 1e-9) << l->Text;
                }
            // At least eight lines fit and at least one is dropped, and the kept ones are the
            // first, in order.
            ASSERT_GE(linhas.size(), 8u);
            ASSERT_LT(linhas.size(), 12u);
            for (std::size_t i = 0; i < linhas.size(); ++i)
                EXPECT_EQ(linhas[i], "Instrução " + std::to_string(i + 1));
        }
    }
    // One key in each of the three main parts.
    EXPECT_EQ(chaves, 3);
}

// A title without a due date (its bar code carries the factor 0000) is paid on presentation: every part
// of every layout says so, whole inside its box, and no date of 1899 is printed anywhere; an abatement
// without a date of its own has no limit then.
TEST_F(Layout, SlipWithoutDueDateSaysContraApresentacao) {
    auto medidor = rpt::CreateQtMeasurer();
    for (const auto& [banco, registrada] : std::vector<std::pair<std::string, std::string>>{
             {"001", "1"}, {"104", "1"}, {"021", "1"}, {"399", "0"}}) {
        SCOPED_TRACE(banco);
        auto t = Completo(banco, {{"CobrancaRegistrada", registrada}});
        // Day 0 means no due date. The bar code then carries factor 0000, and the slip must not
        // print the date 0 renders as, in 1899.
        t->DataVencimento = 0;
        t->DataDocumento = 0;
        t->GeraObsevacaoPadraoVariaveis = 1;
        t->ValorAbatimento = rtl::Currency::FromInt(10);
        EXPECT_EQ(t->CodigoBarra()->Codigo.substr(5, 4), "0000");
        auto f = CriarBoletoPreenchido(*t);
        for (const std::string& parte : kPartes)
            EXPECT_EQ(Texto(*f, "txtDataVencimento" + parte), "Contra apresentação") << parte;
        // With no due date, the abatement line has no "para pagamento até" limit.
        EXPECT_EQ(f->Memo("txtInstrucoes")->Lines[0], "Conceder abatimento de R$ 10,00");
        int vencimentos = 0;
        for (const auto& pagina : rpt::PreparePages(f->Report))
            for (const Tinta& a : Tintas(pagina, *medidor)) {
                EXPECT_EQ(a.Texto->Text.find("1899"), std::string::npos) << a.Texto->Text;
                // Only the due-date texts are checked for fit. They must be unclipped and inside
                // their box, and one appears in each of the four parts.
                if (a.Texto->Text != "Contra apresentação") continue;
                ++vencimentos;
                EXPECT_FALSE(a.Texto->Clip) << "cut";
                EXPECT_GE(a.X0, a.Texto->X - 1e-6);
                EXPECT_LE(a.X1, a.Texto->X + a.Texto->W + 1e-6);
            }
        EXPECT_EQ(vencimentos, 4);
    }
}

// Names and numbers pasted from other programs with Unicode line or paragraph separators print on
// their one line in every part: the payer's name never over its address, the document number never
// over the caption under it.
TEST_F(Layout, SeparatorsInSlipTextsPrintAsBlanks) {
    for (const std::string banco : {"001", "021"}) {
        SCOPED_TRACE(banco);
        auto t = Completo(banco);
        // U+2028 and U+2029 come out as blanks: the name prints upper-cased as "JOSÉ DA SILVA" and
        // the number as "DOC 77", once in each part.
        t->Sacado.Nome = "José\u2028da Silva";
        t->NumeroDocumento = "DOC\u202977";
        auto f = CriarBoletoPreenchido(*t);
        int nomes = 0, numeros = 0;
        for (const auto& pagina : rpt::PreparePages(f->Report))
            for (const rpt::TPageText* x : pagina.Texts()) {
                EXPECT_EQ(x->Text.find("\u2028"), std::string::npos) << x->Text;
                EXPECT_EQ(x->Text.find("\u2029"), std::string::npos) << x->Text;
                nomes += x->Text == "JOSÉ DA SILVA";
                numeros += x->Text == "DOC 77";
            }
        EXPECT_EQ(nomes, 4);
        EXPECT_EQ(numeros, 4);
    }
}

// Numbers and codes of the slip are printed whole (in smaller type where needed) or, too long even
// then, as a mark with no digit in it; never cut to a different number: a long document number in
// every part, on every layout.
TEST_F(Layout, SlipNumbersPrintWholeOrAsAMarkNeverCut) {
    auto medidor = rpt::CreateQtMeasurer();
    // A 20-digit and a 40-digit document number: one the layout can still print whole in smaller
    // type, one that may only fit as a mark.
    for (const std::string& numero : {std::string("86420864208642086420"), std::string("8642086420") + "8642086420" +
                                                                            "8642086420" + "8642086420"}) {
        for (const std::string banco : {"001", "104", "021"}) {
            SCOPED_TRACE(banco + " " + numero);
            auto t = Completo(banco);
            t->NumeroDocumento = numero;
            auto f = CriarBoletoPreenchido(*t);
            int partes = 0;
            for (const auto& pagina : rpt::PreparePages(f->Report))
                for (const Tinta& a : Tintas(pagina, *medidor)) {
                    const std::string& x = a.Texto->Text;
                    // A text made only of '#' is the mark that replaces a number too long to
                    // print. Empty texts never reach here because Tintas skips them.
                    const bool marca = x.find_first_not_of('#') == std::string::npos;
                    if (x != numero && !marca) {
                        // Any other text holding the number's first eight digits would be a cut
                        // copy of it.
                        EXPECT_EQ(x.find(numero.substr(0, 8)), std::string::npos) << "cut: " << x;
                        continue;
                    }
                    ++partes;
                    EXPECT_FALSE(a.Texto->Clip) << x;
                    EXPECT_LE(a.X1, a.Texto->X + a.Texto->W + 1e-6) << x;
                    EXPECT_GE(a.X0, a.Texto->X - 1e-6) << x;
                }
            // Each of the four parts prints the number whole or as the mark, unclipped and inside
            // its box.
            EXPECT_EQ(partes, 4);
        }
    }
}
