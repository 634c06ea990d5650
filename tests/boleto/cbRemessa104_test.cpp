// The 240- and 400-character files of bank 104.
#include "RemessaTeste.h"

#include "boleto/cbRemessa104.h"
#include "platform/rtl/SysUtils.h"

#include <limits>
#include <tuple>

using namespace boleto;
using remessa_teste::Linha;
using remessa_teste::Mensagem;

namespace {

// Returns n characters of l from the 1-based position pos, the numbering the refusal messages use.
// The damage cases further down call std::string::replace, which takes 0-based offsets, so
// replace(191, 8, …) reaches position 192.
std::string At(const std::string& l, int pos, int n) {
    return cnab::Trecho(l, pos, n);
}

// Fixture for bank 104: Remessa::SetUp prepares the collection cobranca, and this class fixes the
// file number and the 240 layout. Titulo and Um read cobranca.LayoutArquivo when they are called,
// so tests that need the 400 layout set it before calling either.
class Arquivo104 : public remessa_teste::Remessa {
protected:
    // The base SetUp runs first, so the number and layout set here override whatever it leaves in
    // cobranca.
    void SetUp() override {
        Remessa::SetUp();
        // 42 is the number the first 240 test finds as "000042" at position 158 of the file header
        // and as "00000042" at 184 of the batch header.
        cobranca.NumeroArquivo = 42;
        cobranca.LayoutArquivo = laCNAB240;
    }
    // A title of bank 104 for the collection's layout: the 400 one has a nosso número of 10 digits and a
    // wallet of 2.
    std::unique_ptr<TcbTitulo> Titulo() {
        // The 240 nosso número has 11 digits, the width of its field at position 47; a twelfth
        // digit is refused further down.
        auto t = remessa_teste::Titulo("104");
        t->Cedente->CodigoCedente = "654321";
        t->NossoNumero = "14000000012";
        // The 400 field holds 10 digits at position 63, so the 240 value would be refused there.
        // The layout is read now, so changing the layout later does not reshape a title already
        // built.
        if (cobranca.LayoutArquivo == laCNAB400) {
            t->NossoNumero = "1400000001";
            t->Carteira = "14";
        }
        return t;
    }
    // The records of one title changed by Mudar.
    std::vector<std::string> Um(const std::function<void(TcbTitulo&)>& Mudar = {}) {
        // Each call builds a fresh title, so a change made by one case never reaches the next.
        auto t = Titulo();
        // Mudar defaults to an empty std::function, which must not be called; in that case the
        // test gets the unchanged title.
        if (Mudar) Mudar(*t);
        // Clearing first leaves exactly one title, which fixes the record indexes: 0 file header,
        // 1 batch header, 2 P and 3 Q in the 240 layout; 0 header and 1 detail in the 400 one.
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        return Gerar();
    }
};

// Return headers of a 240 file: file header of bank Banco and the batch header of file 77, 2026-02-03.
std::string HeaderArquivo(const std::string& Banco = "104", const std::string& Tipo = "0",
                          const std::string& Retorno = "2") {
    // A 240 file header as a return would carry it: bank at 1, record type at 8, inscription type
    // "2" at 18 (read back as a legal person), CNPJ at 19, code at 33, agency and digit at 53,
    // account and digit at 59, name at 73 and the return code "2" at 143. The defaults pass the
    // reader's checks, and each parameter lets one case break one of them.
    return Linha(240, {{1, Banco},
                       {8, Tipo},
                       {18, "2"},
                       {19, "12345678000199"},
                       {33, "0000000000654321"},
                       {53, "012345"},
                       {59, "0000000567890"},
                       {73, "FRIGORIFICO ACAO"},
                       {143, Retorno}});
}
// "10400011" is bank 104, batch 0001, record type 1. The operation at 9 must be T01 (R01 is
// refused), and the number 77 at 184 and the date at 192 become NumeroArquivo 77 and DataArquivo
// 2026-02-03.
std::string HeaderLote(const std::string& Operacao = "T01") {
    return Linha(240, {{1, "10400011"}, {9, Operacao}, {184, "     77"}, {192, "03022026"}});
}
// A T detail (record type 3) of batch 0001 whose occurrence code at 16 picks TipoOcorrencia. Its
// amounts are cents: "000000000123456" at 82 reads as 1,234.56, FromRaw(12345600), raw units being
// ten-thousandths, and the fee "000000000000250" reads as 2.50.
std::string T(const std::string& Ocorrencia, const std::string& NossoNumero) {
    return Linha(240, {{1, "10400013"},
                       {14, "T"},
                       {16, Ocorrencia},
                       {47, NossoNumero},
                       {59, "SEU00000001"},
                       {74, "10072026"},
                       {82, "000000000123456"},
                       {133, "1"},
                       {134, "000012345678901"},
                       {149, "  MARIA DA SILVA"},
                       {199, "000000000000250"},
                       {214, "MOTIVO0001"}});
}
// The U that follows a T. Juros fills the 15-digit interest amount at 18, so "000000000000101"
// reads as 1.01. The amounts after it (those at 108 and 123 padded with blanks before their
// digits) and the credit date at 146 are the same in every U built here.
std::string U(const std::string& Juros) {
    return Linha(240, {{1, "10400013"},
                       {14, "U"},
                       {18, Juros},
                       {33, "000000000000002"},
                       {48, "000000000000003"},
                       {63, "000000000000004"},
                       {108, "            005"},
                       {123, "            006"},
                       {146, "16072026"}});
}

// A U segment of a title without any amount and without credit (not a settlement).
std::string USemCredito() {
    // The 60 zeros cover the four 15-digit amounts from 18, the 30 zeros cover the two from 108,
    // and the all-zero credit date reads as no credit.
    return Linha(240, {{1, "10400013"},
                       {14, "U"},
                       {18, std::string(60, '0')},
                       {108, std::string(30, '0')},
                       {146, "00000000"}});
}

} // namespace

// One title in the 240 layout gives six records of exactly 240 characters: file header, batch
// header, segments P and Q, batch trailer and file trailer.
TEST_F(Arquivo104, Cnab240DeUmTituloTemSeisRegistros) {
    // The test movement writes the label REMESSA-TESTE at 192 of the file header; the end of the
    // next test shows that a normal remessa leaves those 20 positions blank.
    cobranca.TipoMovimento = tmRemessaTeste;
    const auto r = Um();
    ASSERT_EQ(r.size(), 6u);
    for (const auto& l : r)
        EXPECT_EQ(l.size(), 240u);
    const std::string& h = r[0];
    // The file header opens with bank 104, batch 0000 and type 0, followed by inscription type "2"
    // at 18 and the CNPJ at 19.
    EXPECT_EQ(At(h, 1, 72), "10400000         2123456780001990000000000654321    01234500000005678909");
    // The company name and the bank name each fill 30 positions, from 73 and from 103, padded with
    // blanks.
    EXPECT_EQ(At(h, 73, 60), "FRIGORIFICO ACAO LTDA         CAIXA ECONOMICA FEDERAL       ");
    // From 143: the remessa code "1", then the date and hour, then the file number 42 as "000042"
    // at 158.
    EXPECT_EQ(At(h, 143, 29), "120062026143015000042030"
                              "00000");
    EXPECT_EQ(At(h, 192, 20), "REMESSA-TESTE       ");
    const std::string& lote = r[1];
    EXPECT_EQ(At(lote, 1, 73), "10400011R0100020 20123456780001990000000000654321    01234500000005678909");
    // The batch header repeats the file number in eight digits at 184, followed by the date at
    // 192.
    EXPECT_EQ(At(lote, 184, 16), "0000004220062026");

    const std::string& p = r[2];
    // Segment P is record 00001 of the batch, and "01" at 16 is the registration code of the
    // default title.
    EXPECT_EQ(At(p, 1, 37), "1040001300001P 0101234500000005678909");
    EXPECT_EQ(At(p, 47, 31), "14000000012111"
                             "22"
                             "00000ABC123    ");
    // Interest 1.23 without a date: the code "1", eight zeros, the amount.
    EXPECT_EQ(At(p, 78, 41), "10072026000000000123456"
                             "00000 02N15062026"
                             "1");
    EXPECT_EQ(At(p, 119, 23), "00000000000000000000123");
    EXPECT_EQ(At(p, 142, 1), "0");
    EXPECT_EQ(At(p, 196, 45), "ABC123                   3002000"
                              "09" +
                                  std::string(11, ' '));

    const std::string& q = r[3];
    // Segment Q is record 00002: the P and Q of title i, counted from 0, carry 2i + 1 and 2i + 2.
    EXPECT_EQ(At(q, 1, 33), "1040001300002Q 011000012345678901");
    EXPECT_EQ(At(q, 34, 80),
              "JOSE DA CONCEICAO                       RUA DAS FLORES 100 SALA 2               ");
    // The district takes 15 positions, so the CEP starts at 129, the position the CEP cases
    // further down check.
    EXPECT_EQ(At(q, 114, 40), "CENTRO         12345670CAMPINAS       SP");
    EXPECT_EQ(At(q, 154, 16), "0" + std::string(15, '0'));

    // Batch trailer: type 5, and "000004" at 18 counts the batch's own records: header, P, Q and
    // the trailer itself.
    EXPECT_EQ(At(r[4], 1, 23), "10400015         000004");
    // File trailer: "000001" batch at 18 and "000006" records at 24, which are all six lines of
    // the file.
    EXPECT_EQ(At(r[5], 1, 29), "10499999         000001000006");
}

// Each case changes one field of the title and compares only the text starting at Posicao of
// record Registro, so every other field keeps its default.
TEST_F(Arquivo104, Cnab240SegmentosPorCasoDoTitulo) {
    struct Caso {
        std::function<void(TcbTitulo&)> Mudar;
        int Registro; // 0 file header, 2 segment P, 3 segment Q
        int Posicao;
        std::string Esperado = {};
    };
    const std::vector<Caso> casos{
        {[](TcbTitulo& t) {
             // Interest with a date writes code "1" at 118, the date 10032025, then 15 digits,
             // FromRaw(15000) being 1.50, written as "000000000000150". The next case has the same
             // amount with no date and keeps code "1" with eight zeros for the date.
             t.ValorMoraJuros = rtl::Currency::FromRaw(15000);
             t.DataMoraJuros = rtl::EncodeDate(2025, 3, 10);
         },
         2, 118, "110032025000000000000150"},
        {[](TcbTitulo& t) { t.ValorMoraJuros = rtl::Currency::FromRaw(15000); }, 2, 118, "100000000"},
        {[](TcbTitulo& t) {
             // A date with no amount writes code "4" and 23 zeros; the date set here is not
             // written.
             t.ValorMoraJuros = rtl::Currency{};
             t.DataMoraJuros = rtl::EncodeDate(2025, 3, 10);
         },
         2, 118, "4" + std::string(23, '0')},
        {[](TcbTitulo& t) {
             // A discount of 2.00 until 2026-07-01 is written from 142 as code "1", then 01072026,
             // then 000000000000200.
             t.ValorDesconto = rtl::Currency::FromRaw(20000);
             t.DataDesconto = rtl::EncodeDate(2026, 7, 1);
         },
         2, 142, "101072026000000000000200"},
        {[](TcbTitulo& t) {
             // A protest 5 days after the due date becomes code "1" at 221 and the count "05" at
             // 222.
             t.DataVencimento = rtl::EncodeDate(2025, 3, 10);
             t.DataProtesto = rtl::EncodeDate(2025, 3, 15);
         },
         2, 221, "105"},
        {[](TcbTitulo& t) {
             // A write-off 120 days after the due date becomes code "1" at 224 and "120" in the
             // three positions from 225.
             t.DataVencimento = rtl::EncodeDate(2025, 3, 10);
             t.DataBaixa = t.DataVencimento + 120;
         },
         2, 224, "1120"},
        {[](TcbTitulo& t) {
             // 99.75 days are written as "99", with the fraction dropped, and 999 days fill the
             // three-digit write-off field, so the text from 221 reads "1", "99", "1", "999".
             t.DataVencimento = rtl::EncodeDate(2025, 3, 10);
             t.DataProtesto = t.DataVencimento + 99.75;
             t.DataBaixa = t.DataVencimento + 999;
         },
         2, 221, "1991999"},
        {[](TcbTitulo& t) { t.EmissaoBoleto = ebBancoReemite; }, 2, 61, "41"},
        {[](TcbTitulo& t) { t.EmissaoBoleto = ebBancoNaoReemite; }, 2, 61, "52"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaAlterarNomeEnderecoSacado; }, 3, 16, "31"},
        {[](TcbTitulo& t) { t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto; }, 2, 16, "10"},
        {[](TcbTitulo& t) { t.EspecieDocumento = edParcelaConsorcio; }, 2, 107, "22N"},
        {[](TcbTitulo& t) { t.EspecieDocumento = edOutros; }, 2, 107, "99"},
        {[](TcbTitulo& t) { t.Sacado.TipoInscricao = tiOutro; }, 3, 18, "9"},
        {[](TcbTitulo& t) { t.Cedente->TipoInscricao = tiOutro; }, 0, 18, "3"},
    };
    for (const Caso& c : casos) {
        // The trace names record and position, the only thing that tells these cases apart in a
        // failure.
        SCOPED_TRACE(std::to_string(c.Registro) + ":" + std::to_string(c.Posicao));
        const auto r = Um(c.Mudar);
        // The length of Esperado sets how many characters are compared, so a short Esperado checks
        // only the start of its field.
        EXPECT_EQ(At(r[static_cast<std::size_t>(c.Registro)], c.Posicao, static_cast<int>(c.Esperado.size())),
                  c.Esperado);
    }
    // After the cases, a normal remessa must leave blank the 20 positions where the test movement
    // writes its label.
    cobranca.TipoMovimento = tmRemessa;
    EXPECT_EQ(At(Um()[0], 192, 20), std::string(20, ' '));
}

TEST_F(Arquivo104, Cnab240DiasQueNaoCabemRecusados) {
    // 150 days must never reach the bank as 50: a count beyond its field is refused, dates that are no dates
    // too.
    const double venc = rtl::EncodeDate(2025, 3, 10);
    struct Caso {
        double Protesto, Baixa;
        std::string Erro;
    };
    // Messages keep the seu número as the title holds it, abc123, while the records write it
    // upper-cased and zero-filled, "00000ABC123" at 63.
    const std::string titulo = " em remessa - Nosso número: 14000000012 / Seu número: abc123";
    const std::vector<Caso> casos{
        {venc + 100, 0, "Prazo de protesto \"100\" não cabe no campo de 2 posições (posição 222)" + titulo},
        {venc + 150, 0, "Prazo de protesto \"150\" não cabe no campo de 2 posições (posição 222)" + titulo},
        {0, venc + 1000, "Prazo de baixa \"1000\" não cabe no campo de 3 posições (posição 225)" + titulo},
        // A date that is none is refused as such, never taken for no instruction at all.
        {0, 1e300, "Data de baixa não é uma data do calendário (posição 224)" + titulo},
        {0, std::numeric_limits<double>::infinity(),
         "Data de baixa não é uma data do calendário (posição 224)" + titulo},
        {0, -std::numeric_limits<double>::infinity(),
         "Data de baixa não é uma data do calendário (posição 224)" + titulo},
        {std::numeric_limits<double>::quiet_NaN(), 0,
         "Data de protesto não é uma data do calendário (posição 221)" + titulo},
        {-std::numeric_limits<double>::infinity(), 0,
         "Data de protesto não é uma data do calendário (posição 221)" + titulo},
    };
    // Each case starts from a fresh title with the same due date. A zero in Protesto or Baixa
    // means no instruction and is not refused, so each case breaks only one field.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Erro);
        auto t = Titulo();
        t->DataVencimento = venc;
        t->DataProtesto = c.Protesto;
        t->DataBaixa = c.Baixa;
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        // Mensagem gives the text the call is refused with; the file's absence then shows that
        // nothing was left on disk.
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Erro);
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    }
}

// Dates the bank needs and that are not set are refused naming the title, before any file is written; the
// interest and discount dates the layout may leave out are zeros.
TEST_F(Arquivo104, DatasNaoInformadas) {
    // Both layouts name the title the same way, each with a nosso número of its own length.
    const std::string titulo = " - Nosso número: 14000000012 / Seu número: abc123";
    const std::string titulo400 = " - Nosso número: 1400000001 / Seu número: abc123";
    struct Caso {
        TLayoutArquivo Layout;
        std::function<void(TcbTitulo&)> Mudar;
        std::string Erro; // empty: written, with Esperado at Posicao of segment P
        int Posicao = 0;
        std::string Esperado = {};
    };
    const std::vector<Caso> casos{
        {laCNAB240, [](TcbTitulo& t) { t.DataVencimento = 0; },
         "Data de vencimento não informada em remessa" + titulo},
        {laCNAB240, [](TcbTitulo& t) { t.DataDocumento = 0.25; },
         "Data de emissão não informada em remessa" + titulo},
        {laCNAB400, [](TcbTitulo& t) { t.DataVencimento = 0.5; },
         "Data de vencimento não informada em remessa" + titulo400},
        {laCNAB400, [](TcbTitulo& t) { t.DataDocumento = 0; },
         "Data de emissão não informada em remessa" + titulo400},
        {laCNAB240, [](TcbTitulo& t) { t.DataMoraJuros = 0.5; }, "", 118, "1" + std::string(8, '0')},
        {laCNAB240,
         [](TcbTitulo& t) {
             // A discount date with no whole day still writes code "1" with eight zeros at 142,
             // like the interest date 0.5 of the case before. Fractions under one day count as no
             // date, the same way 0.25 and 0.5 are refused above for the dates the bank requires.
             t.ValorDesconto = rtl::Currency::FromRaw(10000);
             t.DataDesconto = 0.5;
         },
         "", 142, "1" + std::string(8, '0')},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Erro + std::to_string(c.Posicao));
        cobranca.LayoutArquivo = c.Layout;
        // Removing a file left by an earlier case makes the absence checked below depend on this
        // case only.
        std::filesystem::remove(cobranca.NomeArquivo);
        if (c.Erro.empty()) {
            EXPECT_EQ(At(Um(c.Mudar)[2], c.Posicao, static_cast<int>(c.Esperado.size())), c.Esperado);
            continue;
        }
        // A valid title goes first, so the refusal must name the second title, and no file may
        // remain even though the first title alone would be written.
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*Titulo());
        auto t = Titulo();
        c.Mudar(*t);
        cobranca.Titulos.Add(*t);
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Erro);
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    }
    cobranca.Titulos.Clear();
    cobranca.Titulos.Add(*Titulo());
    std::filesystem::remove(cobranca.NomeArquivo);
    // A file date of half a day is no date in either layout; the message names no title, because
    // the date belongs to the file.
    cobranca.DataArquivo = 0.5;
    for (TLayoutArquivo l : {laCNAB240, laCNAB400}) {
        cobranca.LayoutArquivo = l;
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), "Data do arquivo não informada em remessa");
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    }
}

TEST_F(Arquivo104, ContadoresDosLeiautes) {
    // 240: P and Q of title i carry 2i + 1 and 2i + 2 in five digits, so 49,999 titles are the most; the
    // 50,000th would wrap its Q to 00000. 400: the six-digit sequence, as for bank 341.
    EXPECT_EQ(cnab::LimiteTitulos(cnab::Contadores104CNAB240()), 49999);
    // In the 400 layout the header, the titles and the trailer share one six-digit sequence, so
    // the trailer of n titles carries n + 2 and n may reach 999997.
    EXPECT_EQ(cnab::LimiteTitulos(cnab::Contadores104CNAB400()), 999997);
    // Beyond the limit the refusal gives the sequence the trailer would reach: 1000000 + 2 =
    // 1000002.
    EXPECT_EQ(
        Mensagem([] { cnab::ConferirContadores(cnab::Contadores104CNAB400(), 1000000); }),
        "Remessa com 1000000 títulos não cabe no leiaute: o sequencial do registro chegaria a 1000002, e o "
        "campo de 6 dígitos vai até 999999; o arquivo comporta no máximo 999997 títulos");
}

TEST_F(Arquivo104, Cnab240RemessaGrandeDemaisRecusada) {
    // The writer checks its counters before building any record (the titles past the first need nothing
    // else): 50,000 titles would have the last Q numbered 00000.
    cobranca.Titulos.Add(*Titulo());
    // Insert at Count() appends default-built titles until there are 50,000; the last Q would then
    // be 2 × 49,999 + 2 = 100,000, one more than five digits hold.
    while (cobranca.Titulos.Count() < 50000)
        cobranca.Titulos.Insert(cobranca.Titulos.Count(), std::make_unique<TcbTitulo>());
    EXPECT_EQ(
        Mensagem([&] { GerarRemessa(cobranca); }),
        "Remessa com 50000 títulos não cabe no leiaute: o número do registro no lote chegaria a 100000, e o "
        "campo de 5 dígitos vai até 99999; o arquivo comporta no máximo 49999 títulos");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
}

TEST_F(Arquivo104, Cnab240RecusasNaoGravamArquivo) {
    // The first title is of bank 104 and the second of bank 341, so the refusal names the second.
    cobranca.Titulos.Add(*Titulo());
    auto outro = remessa_teste::Titulo("341");
    outro->NossoNumero = "999";
    cobranca.Titulos.Add(*outro);
    EXPECT_EQ(
        Mensagem([&] { GerarRemessa(cobranca); }),
        "O título (Nosso número: 999 / Seu número: abc123) não pertence ao banco 104 (Caixa Econ. Federal)");
    // Once the foreign title is gone, an occurrence the 240 writer does not take is refused by
    // naming the title.
    cobranca.Titulos.Delete(1);
    cobranca.Titulos[0].TipoOcorrencia = toRemessaAlterarNumeroControle;
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Ocorrência inválida em remessa - Nosso número: 14000000012 / Seu número: abc123");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    // A title with none of its numbers is named by its place.
    cobranca.Titulos.Add(*outro);
    cobranca.Titulos[0].TipoOcorrencia = toRemessaRegistrar;
    // With all three numbers empty, the message falls back to the title's 1-based place in the
    // collection.
    cobranca.Titulos[1].NossoNumero = cobranca.Titulos[1].SeuNumero = cobranca.Titulos[1].NumeroDocumento = "";
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "O título (título 2 da remessa) não pertence ao banco 104 (Caixa Econ. Federal)");
    cobranca.Titulos.Delete(1);
    cobranca.Titulos[0].TipoOcorrencia = toRemessaAlterarNumeroControle;

    cobranca.Titulos[0].TipoOcorrencia = toRemessaRegistrar;
    // With a layout the code does not write, GerarRemessa returns false without any message, and
    // still no file exists.
    cobranca.LayoutArquivo = laOutro;
    EXPECT_FALSE(GerarRemessa(cobranca));
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));

    TcbCobranca vazia;
    rtl::TStringList l{"x"};
    // The 240 writer, called directly with a collection holding no titles, refuses it, and the
    // list that held "x" before the call is left with no lines.
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa104CNAB240(vazia, l); }), "Não há títulos para gerar remessa");
    EXPECT_EQ(l.Count(), 0);
}

TEST_F(Arquivo104, Cnab240RetornoComSegmentosTEU) {
    // Two details the reader must handle: a Y segment between pairs, which is skipped, and a U
    // with no amounts or credit. Each T, together with the U after it, makes one title.
    std::vector<std::string> linhas{HeaderArquivo(),
                                    HeaderLote(),
                                    T("06", "0000000011"),
                                    U("000000000000101"),
                                    Linha(240, {{1, "10400013"}, {14, "Y"}}),
                                    T("02", "0000000012"),
                                    U("000000000000202"),
                                    T("45", "0000000013"),
                                    USemCredito(),
                                    T("99", "0000000014"),
                                    U("000000000000404")};
    // Trailers240 takes the line count of the whole file with both trailers included: 11 lines + 2
    // = 13.
    for (const auto& l : remessa_teste::Trailers240(static_cast<int>(linhas.size()) + 2))
        linhas.push_back(l);
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, linhas);
    ASSERT_TRUE(LerRetorno(cobranca));
    EXPECT_EQ(cobranca.LayoutArquivo, laCNAB240);
    // The date comes from the batch header at 192; HeaderArquivo sets no date.
    EXPECT_EQ(cobranca.DataArquivo, rtl::EncodeDate(2026, 2, 3));
    EXPECT_EQ(cobranca.NumeroArquivo, 77);
    ASSERT_EQ(cobranca.Titulos.Count(), 4); // the Y segment is no title

    const TcbTitulo& a = cobranca.Titulos[0];
    // The cedente fields come from the file header: agency "01234" and digit "5" from "012345" at
    // 53, and account "000000056789" and digit "0" from "0000000567890" at 59.
    EXPECT_EQ(a.Cedente->ContaBancaria->Banco.Codigo(), "104");
    EXPECT_EQ(a.Cedente->TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente->NumeroCPFCGC, "12345678000199");
    EXPECT_EQ(a.Cedente->CodigoCedente, "0000000000654321");
    EXPECT_EQ(a.Cedente->ContaBancaria->CodigoAgencia, "01234");
    EXPECT_EQ(a.Cedente->ContaBancaria->DigitoAgencia, "5");
    EXPECT_EQ(a.Cedente->ContaBancaria->NumeroConta, "000000056789");
    EXPECT_EQ(a.Cedente->ContaBancaria->DigitoConta, "0");
    EXPECT_EQ(a.Cedente->Nome, "FRIGORIFICO ACAO");
    // The occurrence codes read as follows: "06" is settled, "02" is registration confirmed, "45"
    // is data changed and "99" is other occurrences, as the three titles after this one show.
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.NossoNumero, "0000000011");
    EXPECT_EQ(a.SeuNumero, "SEU00000001");
    EXPECT_EQ(a.DataVencimento, rtl::EncodeDate(2026, 7, 10));
    EXPECT_EQ(a.ValorDocumento, rtl::Currency::FromRaw(12345600));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Sacado.NumeroCPFCGC, "000012345678901");
    EXPECT_EQ(a.Sacado.Nome, "MARIA DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, rtl::Currency::FromRaw(25000));
    EXPECT_EQ(a.MotivoRejeicaoComando, "MOTIVO0001");
    // U amounts are cents: "000000000000101" is 1.01, FromRaw(10100), and "            005" at
    // 108, padded with blanks before its digits, is 0.05.
    EXPECT_EQ(a.ValorMoraJuros, rtl::Currency::FromRaw(10100));
    EXPECT_EQ(a.ValorDesconto, rtl::Currency::FromRaw(200));
    EXPECT_EQ(a.ValorAbatimento, rtl::Currency::FromRaw(300));
    EXPECT_EQ(a.ValorIOF, rtl::Currency::FromRaw(400));
    EXPECT_EQ(a.ValorOutrasDespesas, rtl::Currency::FromRaw(500));
    EXPECT_EQ(a.ValorOutrosCreditos, rtl::Currency::FromRaw(600));
    EXPECT_EQ(a.DataCredito, rtl::EncodeDate(2026, 7, 16));

    EXPECT_EQ(cobranca.Titulos[1].TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(cobranca.Titulos[1].ValorMoraJuros, rtl::Currency::FromRaw(20200));
    // Each title has the U values of its own U: zeros and no credit date stay zeros and no date.
    const TcbTitulo& c = cobranca.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoDadosAlterados);
    EXPECT_EQ(c.ValorMoraJuros, rtl::Currency{});
    EXPECT_EQ(c.ValorOutrosCreditos, rtl::Currency{});
    EXPECT_EQ(c.DataCredito, 0.0);
    EXPECT_EQ(cobranca.Titulos[3].TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(cobranca.Titulos[3].ValorMoraJuros, rtl::Currency::FromRaw(40400));
}

// The header checks feed the lines straight to LerRetorno104CNAB240, then compare the message and
// the layout the collection is left with after the refusal: laCNAB400 for the empty list, laOutro
// for a wrong length, and laCNAB240 once the length fits.
TEST(Retorno104, Cnab240CabecalhosRecusados) {
    struct Caso {
        std::vector<std::string> Linhas;
        std::string Mensagem;
        TLayoutArquivo Layout;
    };
    // A 240-character line holding only the bank code, enough to give each case's lines the length
    // the check needs.
    const std::string fim = Linha(240, {{1, "104"}});
    const std::vector<Caso> casos{
        {{}, "O retorno está vazio. Não há dados para processar", laCNAB400},
        {{Linha(400, {}), fim, fim},
         "Tamanho de registro diferente de 240 caracteres. Tamanho = 400 caracteres",
         laOutro},
        {{HeaderArquivo("104", "0", "1"), HeaderLote(), fim},
         "ret.txt não é um arquivo de retorno de cobrança com layout CNAB240",
         laCNAB240},
        {{HeaderArquivo("341"), HeaderLote(), fim},
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal",
         laCNAB240},
        {{HeaderArquivo("104", "1"), HeaderLote(), fim},
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240",
         laCNAB240},
        {{HeaderArquivo(), HeaderLote("R01"), fim}, "Este não é um lote de retorno de cobrança", laCNAB240},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Mensagem);
        TcbCobranca cob;
        cob.NomeArquivo = "ret.txt";
        rtl::TStringList l;
        for (const auto& s : c.Linhas)
            l.Add(s);
        EXPECT_EQ(Mensagem([&] { cnab::LerRetorno104CNAB240(cob, l); }), c.Mensagem);
        EXPECT_EQ(cob.LayoutArquivo, c.Layout);
    }
    TcbCobranca cob;
    // LerRetorno104 takes neither layout for a 239-character record; it refuses the record and
    // sets laOutro.
    rtl::TStringList curto{Linha(239, {}), "1", "9"};
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno104(cob, curto); }), "Tamanho de registro inválido: 239");
    EXPECT_EQ(cob.LayoutArquivo, laOutro);
}

TEST_F(Arquivo104, Cnab400Remessa) {
    cobranca.LayoutArquivo = laCNAB400;
    // 12345 fills the five-digit file number at 390, just before the header's sequence 000001.
    cobranca.NumeroArquivo = 12345;
    const auto r = Um([](TcbTitulo& t) {
        t.NossoNumero = "1234567890";
        t.Carteira = "14";
        t.Instrucoes.Add("Não receber após");
        t.Instrucoes.Add("o vencimento");
        t.ValorMoraJuros = rtl::Currency::FromRaw(15000);
        t.EspecieDocumento = edRecibo;
    });
    // The 400 layout writes three records for one title: header, detail and trailer.
    ASSERT_EQ(r.size(), 3u);
    for (const auto& l : r)
        EXPECT_EQ(l.size(), 400u);
    EXPECT_EQ(At(r[0], 1, 46), "01REMESSA01COBRANCA       1234000000567890    ");
    EXPECT_EQ(At(r[0], 77, 24), "104C ECON FEDERAL 200626");
    EXPECT_EQ(At(r[0], 390, 11), "12345000001");

    const std::string& d = r[1];
    auto t = Titulo();
    t->NossoNumero = "1234567890";
    EXPECT_EQ(At(d, 1, 37), "102123456780001991234000000567890  00");
    // The check digit at 73 is taken from CalcularDigitoNossoNumero on a title with the same nosso
    // número, so the test holds no fixed digit.
    EXPECT_EQ(At(d, 38, 36), "ABC123                   1234567890" + t->CalcularDigitoNossoNumero());
    // The instructions are upper-cased, stripped of accents and written together: "Não receber
    // após" becomes "NAO RECEBER APOS".
    EXPECT_EQ(At(d, 74, 33), "   NAO RECEBER APOS  O VENCIMENTO");
    EXPECT_EQ(At(d, 107, 50), "1401ABC123    100726000000012345610400000"
                              "09N150626");
    EXPECT_EQ(At(d, 157, 62), "    " + std::string(58, '0'));
    EXPECT_EQ(At(d, 219, 56), "0100012345678901JOSE DA CONCEICAO                       ");
    EXPECT_EQ(At(d, 327, 74),
              "12345670CAMPINAS       SP" + std::string(16, '0') + std::string(22, ' ') + "00001000002");
    // The trailer is "9", then blanks, then the sequence 000003 of the third record.
    EXPECT_EQ(r[2], "9" + std::string(393, ' ') + "000003");
}

TEST_F(Arquivo104, Cnab400RecusaTituloDeOutroBancoOuQueNaoSejaRegistro) {
    cobranca.LayoutArquivo = laCNAB400;
    cobranca.Titulos.Add(*Titulo());
    // The second title is of bank 653, so the refusal names its nosso número 12345678, and no file
    // remains.
    cobranca.Titulos.Add(*remessa_teste::Titulo("653"));
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
              "Titulo não pertence ao banco 104 - Caixa Econ. Federal - Nosso número: 12345678 / Seu número: "
              "abc123");
    EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    // The layout has the registration command only: a write-off written as "01" would register the title
    // anew.
    for (TTipoOcorrencia o : {toRemessaBaixar, toRemessaProtestar, toRemessaAlterarVencimento}) {
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*Titulo());
        cobranca.Titulos.Add(*Titulo());
        cobranca.Titulos[1].TipoOcorrencia = o;
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }),
                  "Ocorrência inválida em remessa - Nosso número: 1400000001 / Seu número: abc123");
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    }
    // The loop left title 2 with an occurrence the 400 writer refuses; with its numbers emptied,
    // the refusal names it by place.
    cobranca.Titulos[1].NossoNumero = cobranca.Titulos[1].SeuNumero = cobranca.Titulos[1].NumeroDocumento = "";
    EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), "Ocorrência inválida em remessa - título 2 da remessa");
}

TEST_F(Arquivo104, Cnab400RetornoPelaColecao) {
    // A 400 detail where only the occurrence code at 80 varies; the account digit "X" at 33 is
    // read back as a letter.
    auto detalhe = [](const std::string& ocorrencia) {
        return Linha(400, {{1, "10212345678000199123400000056789X"},
                           {38, "SEU 1"},
                           {63, "0000000011"},
                           {80, ocorrencia},
                           {107, "14"},
                           {153, "0000000123456"},
                           {176, "0000000000250"},
                           {215, "0000000000001"},
                           {228, "0000000000002"},
                           {241, "0000000000003"},
                           {267, "0000000000004"},
                           {280, "          005"},
                           {294, "150126"},
                           {325, "MARIA"}});
    };
    // The header date "010270" at 95 reads as 1970-02-01, because a two-digit year of 70 falls in
    // 1970 to 2069, the range the writer also keeps.
    const std::string h = Linha(
        400, {{1, "02RETORNO01COBRANCA"}, {47, " FRIGORIFICO"}, {77, "104"}, {95, "010270"}, {390, "   55"}});
    // Four details with codes 021, 099, 015 and 007, then the trailer with sequence 6, the sixth
    // line.
    remessa_teste::GravarLinhas(cobranca.NomeArquivo, {h, detalhe("021"), detalhe("099"), detalhe("015"),
                                                       detalhe("007"), remessa_teste::Trailer400(6)});
    ASSERT_TRUE(LerRetorno(cobranca));
    EXPECT_EQ(cobranca.LayoutArquivo, laCNAB400);
    EXPECT_EQ(cobranca.DataArquivo, rtl::EncodeDate(1970, 2, 1));
    EXPECT_EQ(cobranca.NumeroArquivo, 55);
    ASSERT_EQ(cobranca.Titulos.Count(), 4);
    const TcbTitulo& a = cobranca.Titulos[0];
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    // The reason keeps the whole three-character code at 80 as written.
    EXPECT_EQ(a.MotivoRejeicaoComando, "021");
    EXPECT_EQ(a.Cedente->ContaBancaria->Banco.Codigo(), "104");
    EXPECT_EQ(a.Cedente->Nome, "FRIGORIFICO");
    EXPECT_EQ(a.Cedente->ContaBancaria->NumeroConta, "00000056789");
    EXPECT_EQ(a.Cedente->ContaBancaria->DigitoConta, "X");
    EXPECT_EQ(a.NossoNumero, "0000000011");
    EXPECT_EQ(a.Carteira, "14");
    EXPECT_EQ(a.ValorDocumento, rtl::Currency::FromRaw(12345600));
    // "          005" at 280, with blanks before the digits, reads as 0.05.
    EXPECT_EQ(a.ValorOutrosCreditos, rtl::Currency::FromRaw(500));
    EXPECT_EQ(a.DataCredito, rtl::EncodeDate(2026, 1, 15));
    // The 400 reader keeps the trailing blanks of the name's 30-position field.
    EXPECT_EQ(a.Sacado.Nome, "MARIA" + std::string(25, ' '));
    EXPECT_EQ(a.EspecieDocumento, edRecibo); // not read: the value a new title starts with
    EXPECT_EQ(cobranca.Titulos[1].TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(cobranca.Titulos[2].TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(cobranca.Titulos[3].TipoOcorrencia, toRetornoDadosAlterados);
}

TEST(Retorno104, Cnab400CabecalhosRecusados) {
    TcbCobranca cob;
    cob.NomeArquivo = "ret.txt";
    // Each list is a header followed by two one-character lines; each refusal here comes from the
    // header alone.
    rtl::TStringList curto{Linha(240, {}), "1", "9"};
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno104CNAB400(cob, curto); }),
              "Tamanho de registro diferente de 400 caracteres. Tamanho = 240 caracteres");
    EXPECT_EQ(cob.LayoutArquivo, laOutro);
    rtl::TStringList prefixo{Linha(400, {{1, "02RETORNO01COBRANCX"}, {77, "104"}}), "1", "9"};
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno104CNAB400(cob, prefixo); }),
              "ret.txt não é um arquivo de retorno de cobrança com layout CNAB400");
    rtl::TStringList banco{Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "341"}}), "1", "9"};
    EXPECT_EQ(Mensagem([&] { cnab::LerRetorno104CNAB400(cob, banco); }),
              "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal");
}

namespace {

using Linhas = std::vector<std::string>;

// The refusal of line Linha carrying the number Lido where its place calls for Esperado.
std::string ForaDoLugar(int Linha, int Lido, int Esperado) {
    // Lido is the number found at 9 of the line and Esperado the one its place calls for; the
    // cases pair it with files renumbered by remessa_teste::Numerar.
    return rtl::Format("Registro fora do lugar na linha %d: o número do registro no lote é %d, e o registro "
                       "desta linha é o %d (registro repetido, trocado ou fora de ordem)",
                       {Linha, Lido, Esperado});
}

// The two trailers counted anew for the lines before them.
void Recontar(Linhas& l) {
    // Drops the last two lines, which must exist, and appends trailers counted for the lines kept
    // plus the two new ones. A case that inserts or removes a record calls this so that only its
    // own damage is found, not a wrong count.
    l.resize(l.size() - 2);
    for (const auto& t : remessa_teste::Trailers240(static_cast<int>(l.size()) + 2))
        l.push_back(t);
}

} // namespace

// Return files as they come, and as they come damaged: every title read once, or a clear error and no
// title passed as data.
TEST_F(Arquivo104, Cnab240RetornoDanificado) {
    struct Caso {
        const char* Nome;
        std::function<void(Linhas&)> Danificar;
        std::string Erro; // empty: read, with Titulos titles
        int Titulos = 0;
    };
    const std::vector<Caso> casos{
        {"intacto", [](Linhas&) {}, "", 2},
        {"datas zeradas ou em branco",
         [](Linhas& l) {
             // Offsets are 0-based: 191 is the batch date at 192, and 145 is the credit date at
             // 146 of each U. Zeros or blanks there read as no date.
             l[1].replace(191, 8, "00000000");
             l[3].replace(145, 8, "00000000");
             l[5].replace(145, 8, "        ");
         },
         "", 2},
        {"segmento Y depois do par",
         [](Linhas& l) {
             // A Y segment after the first pair is skipped; Recontar keeps the counts right, so
             // the file still gives two titles.
             l.insert(l.begin() + 4, Linha(240, {{1, "10400013"}, {14, "Y"}}));
             Recontar(l);
         },
         "", 2},
        {"linhas vazias no fim", [](Linhas& l) { l.push_back(""); }, "", 2},
        {"data impossível", [](Linhas& l) { l[4].replace(73, 8, "31022026"); },
         "Linha 5, posição 74: data inválida \"31022026\"", 1},
        {"data do lote impossível", [](Linhas& l) { l[1].replace(191, 8, "00002026"); },
         "Linha 2, posição 192: data inválida \"00002026\""},
        {"sem trailer do arquivo", [](Linhas& l) { l.pop_back(); },
         "Retorno incompleto: falta o trailer do arquivo (registro tipo 9) na última linha"},
        {"sem trailer do lote", [](Linhas& l) { l.erase(l.end() - 2); },
         "Retorno incompleto: falta o trailer do lote (registro tipo 5) na penúltima linha"},
        {"linha curta", [](Linhas& l) { l[3].pop_back(); },
         "Tamanho de registro diferente de 240 caracteres na linha 4. Tamanho = 239 caracteres"},
        {"linha do meio apagada", [](Linhas& l) { l.erase(l.begin() + 3); },
         "O trailer do lote da linha 6 conta 6 registros, mas o lote tem 5"},
        {"contagem do arquivo errada", [](Linhas& l) { l.back().replace(23, 6, "000099"); },
         "O trailer do arquivo da linha 8 conta 99 registros, mas o arquivo tem 8"},
        {"trailer do arquivo sem lote", [](Linhas& l) { l.back().replace(17, 6, "000000"); },
         "O trailer do arquivo da linha 8 conta 0 lotes, mas o arquivo tem 1"},
        {"trailer do arquivo com dois lotes", [](Linhas& l) { l.back().replace(17, 6, "000002"); },
         "O trailer do arquivo da linha 8 conta 2 lotes, mas o arquivo tem 1"},
        {"T sem U",
         [](Linhas& l) {
             l.erase(l.begin() + 3);
             Recontar(l);
         },
         "Segmento T na linha 3 sem o segmento U depois dele"},
        {"T sem U no fim do lote",
         [](Linhas& l) {
             // Removing the last U leaves the second T just before the batch trailer; the first
             // pair stays read as one title.
             l.erase(l.begin() + 5);
             Recontar(l);
         },
         "Segmento T na linha 5 sem o segmento U depois dele", 1},
        {"U sozinho",
         [](Linhas& l) {
             l.insert(l.begin() + 4, l[3]);
             Recontar(l);
         },
         "Segmento U na linha 5 sem o segmento T antes dele", 1},
        {"U antes do T", [](Linhas& l) { std::swap(l[2], l[3]); },
         "Segmento U na linha 3 sem o segmento T antes dele"},
        // Amounts as banks send them: blanks for no amount, blanks after the digits.
        {"valores em branco no U",
         [](Linhas& l) {
             // Blanks across both amounts at 108 read as no amount, and digits followed by blanks
             // read as written, so both files still give two titles.
             l[3].replace(107, 30, std::string(30, ' '));
             l[5].replace(107, 30, "000000000000005" + std::string(15, ' '));
         },
         "", 2},
        {"valor com sinal", [](Linhas& l) { l[3].replace(17, 15, "-00000000000101"); },
         "Linha 4, posição 18: valor inválido \"-00000000000101\""},
        {"valor com branco no meio", [](Linhas& l) { l[4].replace(81, 15, "00000000012 456"); },
         "Linha 5, posição 82: valor inválido \"00000000012 456\"", 1},
        {"valor hexadecimal", [](Linhas& l) { l[5].replace(122, 15, "0x0000000000FFF"); },
         "Linha 6, posição 123: valor inválido \"0x0000000000FFF\"", 1},
        {"marca de fim de arquivo",
         [](Linhas& l) {
             // 0x1A, the end-of-file mark of DOS text files, is ignored after the trailer, whether
             // it sits on its own line or is appended to the trailer.
             l.insert(l.end(), {"\x1A", ""});
         },
         "", 2},
        {"marca de fim de arquivo colada no trailer", [](Linhas& l) { l.back() += "\x1A"; }, "", 2},
        {"marcas de fim de arquivo coladas no trailer",
         [](Linhas& l) { l.back() += std::string(16, '\x1A'); }, "", 2},
        {"marcas de fim de arquivo depois do trailer",
         [](Linhas& l) {
             l.insert(l.end(), {"\x1A\x1A\x1A", ""});
         },
         "", 2},
        {"marca depois de um trailer curto",
         [](Linhas& l) {
             // The mark counts in the length: a 239-character trailer with a mark appended is 240
             // long and is still refused, and the message says that one of those characters is the
             // mark.
             l.back().pop_back();
             l.back() += "\x1A";
         },
         "Tamanho de registro diferente de 240 caracteres na linha 8. Tamanho = 240 caracteres, dos quais 1 "
         "de marca "
         "de "
         "fim de arquivo (0x1A)"},
        {"marca antes do trailer", [](Linhas& l) { l[6] += "\x1A"; },
         "Tamanho de registro diferente de 240 caracteres na linha 7. Tamanho = 241 caracteres"},
        // Two batches are refused as such, not as a damaged count.
        {"dois lotes",
         [](Linhas& l) {
             const std::string trailerLote = l[6];
             l.resize(6);
             l.insert(l.begin() + 4, Linha(240, {{1, "10400015"}, {18, "000004"}}));
             l.insert(l.begin() + 5,
                      Linha(240, {{1, "10400021"}, {9, "T01"}, {184, "     77"}, {192, "03022026"}}));
             l.push_back(Linha(240, {{1, "10400025"}, {18, "000004"}}));
             l.push_back(Linha(240, {{1, "10499999"}, {18, "000002"}, {24, "000010"}}));
         },
         "Retorno não lido: o arquivo tem mais de um lote (trailer de lote na linha 5), e o retorno CNAB240 "
         "é "
         "lido com um lote só"},
        // Every record in its place (the numbers as written, before the damage): segments swapped or a pair
        // repeated are no other title's values.
        {"segmentos U trocados",
         [](Linhas& l) {
             l = remessa_teste::Numerar(l);
             std::swap(l[3], l[5]);
         },
         ForaDoLugar(4, 4, 2)},
        {"par repetido no lugar do seguinte",
         [](Linhas& l) {
             l = remessa_teste::Numerar(l);
             l[4] = l[2];
             l[5] = l[3];
         },
         ForaDoLugar(5, 1, 3)},
        {"número que não é número", [](Linhas& l) { l[4].replace(8, 5, "0003X"); },
         "Linha 5, posição 9: número do registro no lote inválido \"0003X\""},
        // No record type or segment passed over in silence; the types and segments the layout defines
        // and the reader does not use (Y, records of types 2 and 4) stay passed over.
        {"segmento T em branco", [](Linhas& l) { l[4][13] = ' '; },
         "Segmento \" \" na linha 5 não é definido no retorno CNAB240"},
        {"segmento U em branco", [](Linhas& l) { l[3][13] = ' '; },
         "Segmento \" \" na linha 4 não é definido no retorno CNAB240"},
        {"segmento de remessa", [](Linhas& l) { l[2][13] = 'P'; },
         "Segmento \"P\" na linha 3 não é definido no retorno CNAB240"},
        {"tipo de registro em branco", [](Linhas& l) { l[5][7] = ' '; },
         "Tipo de registro \" \" na linha 6 não é definido no leiaute CNAB240"},
        {"T num registro de outro tipo", [](Linhas& l) { l[4][7] = '4'; },
         "Segmento T na linha 5 num registro do tipo 4: os segmentos T e U são registros de detalhe (tipo "
         "3)"},
        {"header do arquivo no lote",
         [](Linhas& l) {
             l.insert(l.begin() + 4, HeaderArquivo());
             Recontar(l);
         },
         "Registro header do arquivo (tipo 0) na linha 5, dentro do lote"},
        {"trailer do arquivo no lote",
         [](Linhas& l) {
             l.insert(l.begin() + 2, l.back());
             Recontar(l);
         },
         "Registro trailer do arquivo (tipo 9) na linha 3, dentro do lote"},
        {"registros dos tipos 2 e 4 em volta dos detalhes",
         [](Linhas& l) {
             // Records of types 2 and 4 around the details are allowed and skipped. The insertion
             // at 6 goes first so that its index still falls after the last U.
             l.insert(l.begin() + 6, Linha(240, {{1, "10400014"}}));
             l.insert(l.begin() + 2, Linha(240, {{1, "10400012"}}));
             Recontar(l);
         },
         "", 2},
        {"header de outro lote",
         [](Linhas& l) {
             l.insert(l.begin() + 4, HeaderLote());
             Recontar(l);
         },
         "Retorno não lido: o arquivo tem mais de um lote (header de lote na linha 5), e o retorno CNAB240 é "
         "lido com um lote só"},
        // Every record of the batch names its one batch and the bank, and the batch opens with its header:
        // a record of another batch or bank is no record of this file.
        {"detalhe de outro lote", [](Linhas& l) { l[3].replace(3, 4, "0002"); },
         "Registro do lote \"0002\" na linha 4, dentro do lote 0001"},
        {"trailer do lote sem lote", [](Linhas& l) { l[6].replace(3, 4, "0000"); },
         "Registro do lote \"0000\" na linha 7, dentro do lote 0001"},
        {"header do lote de outro lote", [](Linhas& l) { l[1].replace(3, 4, "0002"); },
         "Registro do lote \"0002\" na linha 2, dentro do lote 0001"},
        {"detalhe de outro banco", [](Linhas& l) { l[4].replace(0, 3, "237"); },
         "Registro do banco \"237\" na linha 5, num retorno do banco 104"},
        {"header do lote de outro banco", [](Linhas& l) { l[1].replace(0, 3, "237"); },
         "Registro do banco \"237\" na linha 2, num retorno do banco 104"},
        {"header do lote de outro tipo", [](Linhas& l) { l[1][7] = '3'; },
         "Registro do tipo \"3\" na linha 2, onde o retorno CNAB240 tem o header do lote (tipo 1)"},
        // What closes the file after the trailer, line by line: marks, blanks and tabs are no records.
        {"duas linhas de marcas no fim",
         [](Linhas& l) {
             l.insert(l.end(), {"\x1A", "\x1A"});
         },
         "", 2},
        {"linha de um branco no fim", [](Linhas& l) { l.push_back(" "); }, "", 2},
        {"brancos, tabulações e marcas no fim",
         [](Linhas& l) {
             l.insert(l.end(), {"\t", std::string(240, ' '), " \x1A\t", ""});
         },
         "", 2},
        {"linha de um branco antes do último registro",
         [](Linhas& l) {
             // A blank line between the batch trailer and the file trailer pushes the batch
             // trailer off the penultimate line.
             const std::string trailer = l.back();
             l.insert(l.end(), {" ", trailer});
         },
         "Retorno incompleto: falta o trailer do lote (registro tipo 5) na penúltima linha"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // Every case starts from the same eight-line file: file header, batch header, two T and U
        // pairs, and two trailers.
        Linhas l{HeaderArquivo(),      HeaderLote(),          T("06", "0000000011"),
                 U("000000000000101"), T("02", "0000000012"), U("000000000000202")};
        // Two empty lines that Recontar replaces with trailers counted for the six records.
        l.resize(l.size() + 2);
        Recontar(l);
        c.Danificar(l);
        // ConfereRetorno reads l and checks the message (empty for none) and how many titles were
        // read.
        remessa_teste::ConfereRetorno(cobranca, l, c.Erro, c.Titulos);
    }
}

TEST_F(Arquivo104, Cnab400RetornoDanificado) {
    // A 400 detail whose only varying field is the credit date at 294; the 117 zeros fill the
    // amounts from 176.
    auto detalhe = [](const std::string& credito) {
        return Linha(400, {{1, "10212345678000199123400000056789X"},
                           {80, "021"},
                           {153, "0000000123456"},
                           {176, std::string(117, '0')},
                           {294, credito}});
    };
    // The header date "000000" at 95 reads as no date, which the cases that are read check.
    const std::string h =
        Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "104"}, {95, "000000"}, {390, "00055"}});
    struct Caso {
        Linhas Arquivo;
        std::string Erro;
        int Titulos = 0;
    };
    const std::vector<Caso> casos{
        {{h, detalhe("000000"), detalhe("      "), remessa_teste::Trailer400(4)}, "", 2},
        {{h, detalhe("150126"), detalhe("300226"), remessa_teste::Trailer400(4)},
         "Linha 3, posição 294: data inválida \"300226\"",
         1},
        {{h, detalhe("000000"), detalhe("000000")},
         "Retorno incompleto: falta o registro trailer (tipo 9) na última linha"},
        {{h, detalhe("000000"), remessa_teste::Trailer400(4)},
         "O trailer da linha 3 traz o sequencial 4, mas o arquivo tem 3 registros"},
        // A detail replaced by a copy of the one before; a detail whose record type was damaged.
        {{h, detalhe("000000"), detalhe("000000").replace(394, 6, "000002"), remessa_teste::Trailer400(4)},
         "Registro fora do lugar na linha 3: o sequencial do registro é 2, e o registro desta linha é o 3 "
         "(registro repetido, trocado ou fora de ordem)"},
        {{h, detalhe("000000"), detalhe("000000").replace(0, 1, " "), remessa_teste::Trailer400(4)},
         "Tipo de registro \" \" na linha 3 não é definido no leiaute CNAB400"},
        {{h, detalhe("000000") + " ", remessa_teste::Trailer400(3)},
         "Tamanho de registro diferente de 400 caracteres na linha 2. Tamanho = 401 caracteres"},
        {{h, detalhe("000000"), detalhe("000000"), remessa_teste::Trailer400(4) + "\x1A"}, "", 2},
        {{h, detalhe("000000"), detalhe("000000"), remessa_teste::Trailer400(4), "\x1A"}, "", 2},
        {{h, detalhe("000000").replace(279, 13, std::string(13, ' ')), remessa_teste::Trailer400(3)}, "", 1},
        {{h, detalhe("000000").replace(152, 13, "-000000123456"), remessa_teste::Trailer400(3)},
         "Linha 2, posição 153: valor inválido \"-000000123456\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Erro);
        remessa_teste::GravarLinhas(cobranca.NomeArquivo, c.Arquivo);
        if (c.Erro.empty()) {
            ASSERT_TRUE(LerRetorno(cobranca));
            // The zero header date and the zero or blank credit dates read as 0.
            EXPECT_EQ(cobranca.DataArquivo, 0.0);
            for (int i = 0; i < cobranca.Titulos.Count(); ++i)
                EXPECT_EQ(cobranca.Titulos[i].DataCredito, 0.0);
        } else {
            EXPECT_EQ(Mensagem([&] { LerRetorno(cobranca); }), c.Erro);
        }
        // Checked in both branches: a refusal keeps the titles read before the refused line.
        EXPECT_EQ(cobranca.Titulos.Count(), c.Titulos);
    }
}

// Occurrence codes, file numbers and counts are digits, as the amounts are: a sign, "$" or a hexadecimal
// number is refused naming the line, the position and the field, in both layouts of the bank.
TEST_F(Arquivo104, NumerosDoRetornoSoComDigitos) {
    struct Campo {
        int Linha; // 1-based
        int Posicao, Tamanho;
        const char* Nome;
    };
    struct Leiaute {
        Linhas Arquivo;
        std::vector<Campo> Campos;
    };
    Linhas cnab240{HeaderArquivo(),      HeaderLote(),          T("06", "0000000011"),
                   U("000000000000101"), T("02", "0000000012"), U("000000000000202")};
    cnab240.resize(cnab240.size() + 2);
    Recontar(cnab240);
    const std::string detalhe400 = Linha(400, {{1, "10212345678000199123400000056789X"},
                                               {80, "021"},
                                               {153, "0000000123456"},
                                               {176, std::string(117, '0')},
                                               {294, "000000"}});
    const std::vector<Leiaute> leiautes{
        {cnab240,
         {{2, 184, 8, "número do arquivo"},
          {3, 16, 2, "código de ocorrência"},
          {5, 16, 2, "código de ocorrência"},
          {7, 18, 6, "total de registros do lote"},
          {8, 18, 6, "total de lotes do arquivo"},
          {8, 24, 6, "total de registros do arquivo"}}},
        {{Linha(400, {{1, "02RETORNO01COBRANCA"}, {77, "104"}, {95, "000000"}, {390, "00055"}}), detalhe400,
          detalhe400, remessa_teste::Trailer400(4)},
         {{1, 390, 5, "número do arquivo"},
          {3, 80, 3, "código de ocorrência"},
          {4, 395, 6, "sequencial do registro"}}},
    };
    for (const Leiaute& leiaute : leiautes)
        for (const Campo& c : leiaute.Campos)
            for (const std::string texto : {"+6", "$6", "-2", "-0001", "0x1F0", "1 2", "+00004"}) {
                // Texts longer than the field cannot be placed there, so "-0001" and "+00004" are
                // skipped for the codes of 2 and 3 positions.
                if (static_cast<int>(texto.size()) > c.Tamanho) continue;
                // Right-aligned with blanks: "+6" in the 8-position file number becomes six blanks
                // followed by "+6".
                const std::string campo = std::string(c.Tamanho - texto.size(), ' ') + texto;
                SCOPED_TRACE(std::string(c.Nome) + " " + std::to_string(c.Linha) + " " + campo);
                Linhas l = leiaute.Arquivo;
                l[static_cast<std::size_t>(c.Linha - 1)].replace(static_cast<std::size_t>(c.Posicao - 1),
                                                                 campo.size(), campo);
                // The titles before the refused detail stay read.
                const int antes = c.Posicao == 16 ? (c.Linha - 3) / 2 : c.Posicao == 80 ? c.Linha - 2 : 0;
                remessa_teste::ConfereRetorno(cobranca, l,
                                              rtl::Format("Linha %d, posição %d: %s inválido \"%s\"",
                                                          {c.Linha, c.Posicao, c.Nome, campo}),
                                              antes);
            }
    // Blanks around the digits are read as the amounts' are.
    Linhas l = cnab240;
    // "  78    " reads as 78, and " 6" and "2 " read as the occurrences 06 and 02.
    l[1].replace(183, 8, "  78    ");
    l[2].replace(15, 2, " 6");
    l[4].replace(15, 2, "2 ");
    remessa_teste::ConfereRetorno(cobranca, l, "", 2);
    EXPECT_EQ(cobranca.NumeroArquivo, 78);
    EXPECT_EQ(cobranca.Titulos[0].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(cobranca.Titulos[1].TipoOcorrencia, toRetornoRegistroConfirmado);
    l = leiautes[1].Arquivo;
    // In the 400 file " 21" reads as the settled code like "021", but the reason keeps the three
    // characters as written.
    l[0].replace(389, 5, "  56 ");
    l[1].replace(79, 3, " 21");
    remessa_teste::ConfereRetorno(cobranca, l, "", 2);
    EXPECT_EQ(cobranca.NumeroArquivo, 56);
    EXPECT_EQ(cobranca.Titulos[0].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(cobranca.Titulos[0].MotivoRejeicaoComando, " 21");
}

// The ERP's values in both layouts: identity numbers never cut, a sign, separator or letter inside a number
// refused in the writer's words (a document's own mask left out), dates only in a century they read back in,
// the file number never wrapped. Every refusal names the field, the value and the title (the file's fields no
// title), and leaves no file.
TEST_F(Arquivo104, CamposComoOErpOsGuarda) {
    // Builds the title part of a refusal from the nosso número given.
    auto de = [](std::string nome) {
        return " em remessa - Nosso número: " + nome + " / Seu número: abc123";
    };
    // Most cases keep seu número abc123, so one suffix per layout serves them; cases that change a
    // number spell out the whole message.
    const std::string t240 = de("14000000012"), t400 = de("1400000001");
    struct Caso {
        TLayoutArquivo Layout;
        std::function<void(TcbTitulo&)> Mudar;
        int Registro; // index of the record
        int Posicao;
        std::string Esperado; // the field as written, or "!" and the refusal
    };
    const std::vector<Caso> casos{
        // 240
        {laCNAB240, [](TcbTitulo& t) { t.NossoNumero = "140000000123"; }, 2, 47,
         "!Nosso número \"140000000123\" não cabe no campo de 11 posições (posição 47) em remessa - Nosso "
         "número: 140000000123 / Seu número: abc123"},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->ContaBancaria->CodigoAgencia = "123456"; }, 0, 53,
         "!Agência \"123456\" não cabe no campo de 5 posições (posição 53)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->ContaBancaria->CodigoAgencia = "12B4"; }, 0, 53,
         "!Agência \"12B4\" tem caracteres que não são dígitos (posição 53)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->ContaBancaria->NumeroConta = "5678-9"; }, 0, 59,
         "!Conta \"5678-9\" tem caracteres que não são dígitos (posição 59)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->ContaBancaria->DigitoConta = "X"; }, 0, 71,
         "!Dígito da conta \"X\" tem caracteres que não são dígitos (posição 71)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->ContaBancaria->DigitoAgencia = "12"; }, 0, 58,
         "!Dígito da agência \"12\" não cabe no campo de 1 posição (posição 58)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->CodigoCedente = "12345678901234567"; }, 0, 33,
         "!Código do cedente \"12345678901234567\" não cabe no campo de 16 posições (posição 33)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.SeuNumero = "NF-123456789"; }, 2, 63,
         "!Seu número \"NF-123456789\" não cabe no campo de 11 posições (posição 63) em remessa - Nosso "
         "número: "
         "14000000012 / Seu número: NF-123456789"},
        {laCNAB240, [](TcbTitulo& t) { t.Cedente->NumeroCPFCGC = "12.345.678/0001-99"; }, 1, 19,
         "012345678000199"},
        {laCNAB240, [](TcbTitulo& t) { t.Sacado.NumeroCPFCGC = "123.456.789-01"; }, 3, 19, "000012345678901"},
        {laCNAB240, [](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13000-000"; }, 3, 129, "13000000"},
        {laCNAB240, [](TcbTitulo& t) { t.Sacado.Endereco->CEP = "1310100"; }, 3, 129,
         "!CEP do sacado \"1310100\" tem 7 dígitos, e um CEP tem 8 ou 5: guardado como número, perdeu os "
         "zeros à esquerda (posição 129)" +
             t240},
        {laCNAB240, [](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13000"; }, 3, 129, "13000000"},
        {laCNAB240, [](TcbTitulo& t) { t.Sacado.Endereco->CEP = "CEP 13000"; }, 3, 129,
         "!CEP do sacado \"CEP 13000\" tem caracteres que não são dígitos (posição 129)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.ValorIOF = rtl::Currency::FromRaw(-100); }, 2, 166,
         "!Valor do IOF \"-0,01\" é negativo (posição 166)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.DataVencimento = rtl::EncodeDate(2100, 3, 1); }, 2, 78, "01032100"},
        {laCNAB240, [](TcbTitulo& t) { t.DataVencimento = -700000; }, 2, 78,
         "!Data de vencimento não é uma data do calendário (posição 78)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.DataVencimento = std::numeric_limits<double>::quiet_NaN(); }, 2, 78,
         "!Data de vencimento não é uma data do calendário (posição 78)" + t240},
        {laCNAB240, [](TcbTitulo& t) { t.DataDocumento = rtl::EncodeDate(9999, 12, 31) + 1; }, 2, 110,
         "!Data de emissão não é uma data do calendário (posição 110)" + t240},
        // "A1" and "0A1" are two titles: filled with zeros, the second would be written as the first.
        {laCNAB240, [](TcbTitulo& t) { t.SeuNumero = "A1"; }, 2, 63, "000000000A1"},
        {laCNAB240, [](TcbTitulo& t) { t.SeuNumero = "0A1"; }, 2, 63,
         "!Seu número \"0A1\" começa com zeros, que o campo preenchido com zeros à esquerda não distingue "
         "(posição 63) em remessa - Nosso número: 14000000012 / Seu número: 0A1"},
        {laCNAB240, [](TcbTitulo& t) { t.SeuNumero = "０１２"; }, 2, 63,
         "!Seu número \"０１２\" não tem nenhum caractere que o campo comporte (posição 63) em remessa - "
         "Nosso "
         "número: 14000000012 / Seu número: ０１２"},
        {laCNAB240, [](TcbTitulo& t) { t.SeuNumero = "0012"; }, 2, 63, "00000000012"},
        {laCNAB240, [](TcbTitulo& t) { t.Sacado.Nome = "Conceic\u0327a\u0303o"; }, 3, 34, "CONCEICAO "},
        // 400
        {laCNAB400, [](TcbTitulo& t) { t.NossoNumero = "123456789012"; }, 1, 63,
         "!Nosso número \"123456789012\" não cabe no campo de 10 posições (posição 63) em remessa - Nosso "
         "número: 123456789012 / Seu número: abc123"},
        {laCNAB400, [](TcbTitulo& t) { t.NossoNumero = "12AB"; }, 1, 63,
         "!Nosso número \"12AB\" tem caracteres que não são dígitos (posição 63) em remessa - Nosso número: "
         "12AB / Seu número: abc123"},
        {laCNAB400, [](TcbTitulo& t) { t.Cedente->ContaBancaria->CodigoAgencia = "12345"; }, 0, 27,
         "!Agência \"12345\" não cabe no campo de 4 posições (posição 27)" + t400},
        {laCNAB400, [](TcbTitulo& t) { t.Cedente->ContaBancaria->NumeroConta = "1234567890AB"; }, 0, 31,
         "!Conta \"1234567890AB\" tem caracteres que não são dígitos (posição 31)" + t400},
        {laCNAB400, [](TcbTitulo& t) { t.Carteira = "109"; }, 1, 107,
         "!Carteira \"109\" não cabe no campo de 2 posições (posição 107)" + t400},
        {laCNAB400, [](TcbTitulo& t) { t.SeuNumero = "abc1234567X"; }, 1, 111,
         "!Seu número \"abc1234567X\" não cabe no campo de 10 posições (posição 111) em remessa - Nosso "
         "número: "
         "1400000001 / Seu número: abc1234567X"},
        {laCNAB400, [](TcbTitulo& t) { t.Sacado.NumeroCPFCGC = "123.456.789-01"; }, 1, 221, "00012345678901"},
        {laCNAB400, [](TcbTitulo& t) { t.Sacado.Endereco->CEP = "13000-000"; }, 1, 327, "13000000"},
        {laCNAB400, [](TcbTitulo& t) { t.Sacado.Endereco->CEP = "131010"; }, 1, 327,
         "!CEP do sacado \"131010\" tem 6 dígitos, e um CEP tem 8 ou 5: guardado como número, perdeu os "
         "zeros à esquerda (posição 327)" +
             t400},
        {laCNAB400, [](TcbTitulo& t) { t.DataVencimento = rtl::EncodeDate(2100, 3, 1); }, 1, 121,
         "!Data de vencimento \"01/03/2100\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
         "dígitos comporta (posição 121)" +
             t400},
        {laCNAB400, [](TcbTitulo& t) { t.DataDocumento = rtl::EncodeDate(1969, 12, 31); }, 1, 151,
         "!Data de emissão \"31/12/1969\" está fora dos anos 1970 a 2069, os que o campo de ano com dois "
         "dígitos comporta (posição 151)" +
             t400},
        {laCNAB400, [](TcbTitulo& t) { t.DataVencimento = -700000; }, 1, 121,
         "!Data de vencimento não é uma data do calendário (posição 121)" + t400},
        {laCNAB400, [](TcbTitulo& t) { t.Cedente->ContaBancaria->DigitoConta = "０"; }, 0, 42,
         "!Dígito da conta \"０\" não tem nenhum caractere que o campo comporte (posição 42)" + t400},
        {laCNAB400, [](TcbTitulo& t) { t.NossoNumero = "1.400.000.001"; }, 1, 63,
         "!Nosso número \"1.400.000.001\" tem caracteres que não são dígitos (posição 63) em remessa - Nosso "
         "número: 1.400.000.001 / Seu número: abc123"},
        {laCNAB400, [](TcbTitulo& t) { t.Sacado.Nome = "Jose\u0301"; }, 1, 235, "JOSE "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Esperado);
        cobranca.LayoutArquivo = c.Layout;
        std::filesystem::remove(cobranca.NomeArquivo);
        // Cases without "!" write the record and compare the field. For example, the CNPJ
        // "12.345.678/0001-99" loses its mask and becomes "012345678000199", the CEP "13000" gains
        // three zeros to become "13000000", and seu número "0012" is zero-filled to "00000000012".
        if (c.Esperado[0] != '!') {
            const auto r = Um(c.Mudar);
            const std::string& l = r[static_cast<std::size_t>(c.Registro)];
            // Each record keeps its layout's length even when a value is stripped, such as the
            // name whose combining accents are dropped to "CONCEICAO".
            EXPECT_EQ(l.size(), c.Layout == laCNAB240 ? 240u : 400u);
            EXPECT_EQ(At(l, c.Posicao, static_cast<int>(c.Esperado.size())), c.Esperado);
            continue;
        }
        // Refusal cases get a fresh title with one field broken. A 6- or 7-digit CEP is refused,
        // not padded, and the year 2100 fits the four-digit year of 240 but not the 1970 to 2069
        // of 400.
        auto t = Titulo();
        c.Mudar(*t);
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        // substr(1) drops the "!" marker.
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Esperado.substr(1));
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    }
}

// A check digit is computed over the numbers their own fields wrote: a number with a separator in it is
// refused by its own field, before any digit is computed from it.
TEST_F(Arquivo104, DigitosSobreOsNumerosEscritos) {
    // The plain title, and one whose agency has a leading blank and whose account has extra
    // leading zeros.
    const auto limpo = Um();
    const auto zeros = Um([](TcbTitulo& t) {
        t.Cedente->ContaBancaria->CodigoAgencia = " 01234";
        t.Cedente->ContaBancaria->NumeroConta = "00056789";
    });
    // Positions 53 to 72 hold agency, account and their digits, and positions 18 to 37 of P hold
    // them again; both titles write the same 20 characters in each.
    EXPECT_EQ(At(zeros[0], 53, 20), At(limpo[0], 53, 20));
    EXPECT_EQ(At(zeros[2], 18, 20), At(limpo[2], 18, 20));
    const std::string t240 = " em remessa - Nosso número: 14000000012 / Seu número: abc123";
    // A separator inside agency or account is refused by that field, at its position, with the
    // title named.
    for (const auto& [agencia, conta, erro] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"1.234", "56789", "Agência \"1.234\" tem caracteres que não são dígitos (posição 53)" + t240},
             {"1234", "5678-9", "Conta \"5678-9\" tem caracteres que não são dígitos (posição 59)" + t240}}) {
        SCOPED_TRACE(erro);
        auto t = Titulo();
        t->Cedente->ContaBancaria->CodigoAgencia = agencia;
        t->Cedente->ContaBancaria->NumeroConta = conta;
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*t);
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), erro);
    }
}

// The file number is written whole or refused before anything is written, as the record counters are.
TEST_F(Arquivo104, NumeroDoArquivoNuncaDaAVolta) {
    struct Caso {
        TLayoutArquivo Layout;
        int Numero;
        std::string Esperado; // header fields (240: file and batch headers) or "!" and the refusal
    };
    const std::vector<Caso> casos{
        {laCNAB400, 99999, "99999"},
        {laCNAB400, 100000,
         "!Número do arquivo \"100000\" não cabe no campo de 5 posições (posição 390) em remessa"},
        {laCNAB400, -5, "!Número do arquivo \"-5\" não é um número sem sinal (posição 390) em remessa"},
        {laCNAB240, 999999, "99999900999999"},
        {laCNAB240, 1000000,
         "!Número do arquivo \"1000000\" não cabe no campo de 6 posições (posição 158) em remessa"},
        {laCNAB240, -5, "!Número do arquivo \"-5\" não é um número sem sinal (posição 158) em remessa"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Esperado);
        cobranca.LayoutArquivo = c.Layout;
        cobranca.NumeroArquivo = c.Numero;
        std::filesystem::remove(cobranca.NomeArquivo);
        // For 240 the six digits at 158 of the file header are joined with the eight at 184 of the
        // batch header, so 999999 gives "999999" and "00999999".
        if (c.Esperado[0] != '!') {
            const auto r = Um();
            if (c.Layout == laCNAB400)
                EXPECT_EQ(At(r[0], 390, 5), c.Esperado);
            else
                EXPECT_EQ(At(r[0], 158, 6) + At(r[1], 184, 8), c.Esperado);
            continue;
        }
        cobranca.Titulos.Clear();
        cobranca.Titulos.Add(*Titulo());
        // The refusal names the field and the position but no title, and no file is left.
        EXPECT_EQ(Mensagem([&] { GerarRemessa(cobranca); }), c.Esperado.substr(1));
        EXPECT_FALSE(std::filesystem::exists(cobranca.NomeArquivo));
    }
}
