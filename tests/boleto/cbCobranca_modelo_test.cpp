// Domain model: starting values, bank-code normalisation, Assign (copied and kept members), the owning list.
#include "boleto/cbCobranca.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace boleto;

namespace {

// A title and a collection built with no arguments already carry these values, so a caller that
// writes nothing still gets a complete slip or file header.
TEST(Modelo, NewTitleAndCollection) {
    TcbTitulo t;
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.ImprimeComprovanteEntrega, aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro, tNao);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.Sacado.TipoInscricao, tiPessoaFisica);
    // Reading the bank code through Cedente and ContaBancaria on a fresh title gives an empty
    // string, not an error.
    EXPECT_EQ(t.Cedente->ContaBancaria->Banco.Codigo(), "");
    EXPECT_EQ(t.Instrucoes.Count(), 0);

    TcbCobranca c;
    EXPECT_EQ(c.LayoutArquivo, laCNAB400);
    EXPECT_EQ(c.TipoMovimento, tmRetorno);
    EXPECT_EQ(c.Titulos.Count(), 0);

    // ordinal values the files and the slip layouts rely on
    EXPECT_EQ(edWarrant, 30);
    EXPECT_EQ(toRemessaOutrasOcorrencias, 13);
    EXPECT_EQ(toRetornoRegistroConfirmado, 14);
    EXPECT_EQ(toRetornoOutrasOcorrencias, 70);
}

// Each input is traced through SetCodigo: it trims, uppercases and strips accents, keeps the last
// three characters and left-pads with zeros. So "1" gives "001", "1234" gives "234", "34 " gives
// "034" and "ção" gives "CAO". A code made only of zeros becomes empty, and "3-4" is kept as it
// is.
TEST(Modelo, BankCodeAndDigit) {
    const std::pair<const char*, const char*> codigos[] = {
        {"0", ""},       {"00", ""},     {"000", ""},   {"33", "033"}, {" 341 ", "341"}, {"1234", "234"},
        {"1", "001"},    {"341", "341"}, {"a41", "A41"}, {"34 ", "034"}, {"3-4", "3-4"}, {"ção", "CAO"}};
    for (const auto& [in, out] : codigos) {
        TcbBanco b;
        // A different code is set first, so an empty result proves the second SetCodigo replaced
        // it and was not ignored.
        b.SetCodigo("104");
        b.SetCodigo(in);
        EXPECT_EQ(b.Codigo(), out) << in;
    }
    // The check digit comes from the normalised code, and an empty code yields an empty digit.
    const std::pair<const char*, const char*> digitos[] = {
        {"", ""}, {"001", "9"}, {"104", "0"}, {"237", "2"}, {"341", "7"}};
    for (const auto& [codigo, digito] : digitos) {
        TcbBanco b;
        b.SetCodigo(codigo);
        EXPECT_EQ(b.Digito(), digito) << codigo;
    }
}

// Estado is capped at two characters, so "SPX" reads "SP", while CEP is stored whole.
TEST(Modelo, ShortTexts) {
    TcbEndereco e;
    e.Estado = "SPX";
    e.CEP = "13.000-000"; // whole, as the ERP holds it: the writers take out its punctuation
    EXPECT_EQ(e.Estado.str(), "SP");
    EXPECT_EQ(e.CEP.str(), "13.000-000");
    e.Estado = "ÉÃÕ"; // counted in characters, never a broken UTF-8 sequence
    EXPECT_EQ(e.Estado.str(), "ÉÃ");
}

// One member of a class for the Assign tables: writes a value chosen by a tag and reads it back as text.
template <class T> struct Membro {
    const char* nome;
    // Tells whether Assign must carry this member from the source (true) or leave the target's
    // value (false).
    bool copiado;
    // Tag 1 or 2 selects one of two distinct values, so source and target always differ before
    // Assign.
    std::function<void(T&, int)> escrever;
    // Reads the member back as text, so members of every type compare with one EXPECT_EQ.
    std::function<std::string(const T&)> ler;
};

// The macros name the member with #m and refer to T without taking it as a parameter, so each test
// declares using T before using them. TEXTO writes "v1" or "v2".
#define TEXTO(m, c)                                                                                          \
    Membro<T> {                                                                                              \
#m, c, [](T & o, int k) { o.m = "v" + std::to_string(k); },                                          \
                                                                 [](const T& o) { return std::string(o.m); } \
    }
// The tag itself is stored, so 1 and 2 read back as "1" and "2".
#define NUMERO(m, c)                                                                                         \
    Membro<T> {                                                                                              \
#m, c, [](T & o, int k) { o.m = k; }, [](const T& o) { return std::to_string(o.m); }                 \
    }
// Tag 1 stores a and any other tag stores b. The value is read back as its ordinal, so the two
// enumerators given must differ.
#define ENUM(m, c, a, b)                                                                                     \
    Membro<T> {                                                                                              \
#m, c,                                                                                               \
            [](T & o,                                                                                        \
               int k) { o.m = k == 1 ? a : b; }, [](const T&                                                 \
                                                        o) { return std::to_string(static_cast<int>(o.m)); } \
    }
// The raw amount is 125 times the tag, 125 for the source and 250 for the target. Comparing Raw
// checks the exact stored value rather than a formatted one.
#define DINHEIRO(m, c)                                                                                       \
    Membro<T> {                                                                                              \
#m, c,                                                                                               \
            [](T & o,                                                                                        \
               int k) { o.m = rtl::Currency::FromRaw(k * 125); },                                            \
                                                               [](const T&                                   \
                                                                      o) { return std::to_string(o.m.Raw); } \
    }

// Source members get tag 1, target members tag 2; after Assign every copied member reads as the source's
// and every other member still reads as the target's.
template <class T> void VerificarAssign(const std::vector<Membro<T>>& membros) {
    // Both objects are fully written before the single Assign, so a member wrongly copied or
    // wrongly kept shows up as the other tag's value.
    T origem, destino;
    for (const auto& m : membros) {
        m.escrever(origem, 1);
        m.escrever(destino, 2);
    }
    destino.Assign(origem);
    for (const auto& m : membros) {
        // A fresh object written directly with the expected tag is the reference. Any setter
        // normalisation, such as Estado's cap or the bank-code padding, is applied to both sides
        // alike.
        T referencia;
        m.escrever(referencia, m.copiado ? 1 : 2);
        // The suffix names the direction of the failure: a copied member that still reads as the
        // target's, or a kept member that took the source's value.
        EXPECT_EQ(m.ler(destino), m.ler(referencia)) << m.nome << (m.copiado ? " not copied" : " copied");
    }
}

// Every address member is copied, so no target value may survive.
TEST(Assign, Endereco) {
    using T = TcbEndereco;
    VerificarAssign<T>({TEXTO(Rua, true), TEXTO(Numero, true), TEXTO(Complemento, true), TEXTO(Bairro, true),
                        TEXTO(Cidade, true), TEXTO(Estado, true), TEXTO(CEP, true), TEXTO(EMail, true)});
}

// Assign reproduces the source's normalised code, so b ends with "041" rather than keeping "237"
// or reading "41".
TEST(Assign, BancoGoesThroughTheSetter) {
    TcbBanco a, b;
    a.SetCodigo("41");
    b.SetCodigo("237");
    b.Assign(a);
    EXPECT_EQ(b.Codigo(), "041");
}

// Writes "c1" or "c2" to a member of the holder's ContaBancaria. This checks that an account
// reached through a person follows the account's own copy rule.
#define CONTA(m, c)                                                                                          \
    Membro<T> {                                                                                              \
#m, c,                                                                                               \
            [](T & o,                                                                                        \
               int k) { o.ContaBancaria->m = "c" + std::to_string(k); },                                      \
                                                                     [](const T&                             \
                                                                            o) { return o.ContaBancaria->m; } \
    }

// Correspondent-bank fields, CIP, BoletoResponsabilidade and the two numeric flags are kept by
// Assign, and the rest are copied. Banco is written through SetCodigo with two real codes, so the
// read compares normalised codes.
TEST(Assign, ContaBancaria) {
    using T = TcbContaBancaria;
    VerificarAssign<T>({
        Membro<T>{"Banco", true, [](T& o, int k) { o.Banco.SetCodigo(k == 1 ? "341" : "104"); },
                  [](const T& o) { return o.Banco.Codigo(); }},
        TEXTO(CodigoAgencia, true),
        TEXTO(DigitoAgencia, true),
        TEXTO(PostoAgencia, true),
        TEXTO(NumeroConta, true),
        TEXTO(DigitoConta, true),
        TEXTO(NomeCliente, true),
        TEXTO(TipoConta, true),
        TEXTO(UsoBanco, true),
        TEXTO(TipoContrato, true),
        TEXTO(NumeroContrato, true),
        TEXTO(DigitoContrato, true),
        TEXTO(BancoCorrespondente, false),
        TEXTO(CodigoAgenciaCorrespondente, false),
        TEXTO(DigitoAgenciaCorrespondente, false),
        TEXTO(NumeroContaCorrespondente, false),
        TEXTO(DigitoContaCorrespondente, false),
        TEXTO(CIP, false),
        TEXTO(BoletoResponsabilidade, false),
        NUMERO(ImprimirDigitoBoleto, false),
        NUMERO(NossoNumeroRegraPadrao, false),
    });
}

// The same table serves TcbPessoa and TcbCedente, because both expose these members. Through the
// nested account, NumeroConta is copied but CIP stays the target's.
template <class T> std::vector<Membro<T>> MembrosPessoa() {
    return {
        ENUM(TipoInscricao, true, tiPessoaJuridica, tiOutro),
        TEXTO(NumeroCPFCGC, true),
        TEXTO(Nome, true),
        TEXTO(EnderecoCedente, true),
        TEXTO(RazaoSocial, true),
        Membro<T>{"Endereco.Rua", true, [](T& o, int k) { o.Endereco->Rua = "r" + std::to_string(k); },
                  [](const T& o) { return o.Endereco->Rua; }},
        CONTA(NumeroConta, true),
        CONTA(CIP, false),
    };
}

// Cedente adds its own members to the person table. IdentificacaoEmpresa and CodigoEmpresaBanco
// stay the target's, and the rest are copied.
TEST(Assign, PessoaAndCedente) {
    VerificarAssign<TcbPessoa>(MembrosPessoa<TcbPessoa>());

    using T = TcbCedente;
    auto membros = MembrosPessoa<T>();
    // Each Membro is taken by value and appended, so the person entries and the payee entries run
    // in one VerificarAssign.
    for (auto m : {TEXTO(CodigoConvenio, true), TEXTO(CodigoCedente, true), TEXTO(DigitoCodigoCedente, true),
                   TEXTO(LinhaDigitavelRecibPagador, true), TEXTO(IdentificacaoEmpresa, false),
                   TEXTO(CodigoEmpresaBanco, false),
                   Membro<T>{"Cedente7posicoes", true, [](T&o, int k) { o.Cedente7posicoes = k == 1; },
                             [](const T&o) { return std::to_string(o.Cedente7posicoes); }}})
        membros.push_back(m);
    VerificarAssign<T>(membros);
}

// The stored values are 40001 for the source and 40002 for the target. DATA has no copy flag,
// because every date member listed is expected to be copied.
#define DATA(m)                                                                                              \
    Membro<T> {                                                                                              \
#m, true, [](T & o, int k) { o.m = 40000 + k; }, [](const T& o) { return std::to_string(o.m); }      \
    }

// Nested parts follow their own rules inside a title. The payee is copied except
// CodigoEmpresaBanco, the payer and guarantor are copied, and DataJuliana, ChaveASBACE,
// TipoImpressaoBoleto and both QR parts stay the target's.
TEST(Assign, Titulo) {
    using T = TcbTitulo;
    VerificarAssign<T>({
        TEXTO(OcorrenciaOriginal, true),
        ENUM(TipoOcorrencia, true, toRemessaBaixar, toRetornoLiquidado),
        TEXTO(MotivoRejeicaoComando, true),
        TEXTO(LocalPagamento, true),
        Membro<T>{"Cedente", true, [](T& o, int k) { o.Cedente->CodigoCedente = std::to_string(k); },
                  [](const T& o) { return o.Cedente->CodigoCedente; }},
        Membro<T>{"Cedente.CodigoEmpresaBanco", false,
                  [](T& o, int k) { o.Cedente->CodigoEmpresaBanco = std::to_string(k); },
                  [](const T& o) { return o.Cedente->CodigoEmpresaBanco; }},
        Membro<T>{"Sacado", true, [](T& o, int k) { o.Sacado.Nome = std::to_string(k); },
                  [](const T& o) { return o.Sacado.Nome; }},
        Membro<T>{"SacadoAvalista", true,
                  [](T& o, int k) { o.SacadoAvalista->Endereco->Cidade = std::to_string(k); },
                  [](const T& o) { return o.SacadoAvalista->Endereco->Cidade; }},
        TEXTO(SeuNumero, true),
        TEXTO(NossoNumero, true),
        TEXTO(NumeroDocumento, true),
        TEXTO(Carteira, true),
        ENUM(AceiteDocumento, true, adSim, adNao),
        ENUM(ImprimeComprovanteEntrega, true, aSim, aNao),
        ENUM(ImprimeFichaRegistro, true, tSim, tNao),
        ENUM(EspecieDocumento, true, edFatura, edCheque),
        DATA(DataProcessamento),
        DATA(DataDocumento),
        DATA(DataVencimento),
        DATA(DataOcorrencia),
        DATA(DataCredito),
        DATA(DataAbatimento),
        DATA(DataDesconto),
        DATA(DataMoraJuros),
        DATA(DataProtesto),
        DATA(DataBaixa),
        DINHEIRO(ValorDocumento, true),
        DINHEIRO(ValorDespesaCobranca, true),
        DINHEIRO(ValorAbatimento, true),
        DINHEIRO(ValorDesconto, true),
        DINHEIRO(ValorMoraJuros, true),
        DINHEIRO(ValorIOF, true),
        DINHEIRO(ValorOutrasDespesas, true),
        DINHEIRO(ValorOutrosCreditos, true),
        Membro<T>{"Instrucoes", true,
                  [](T& o, int k) {
                      // The instructions are replaced by a two-line list ending in the tag, and
                      // read back through Text() so the whole list is compared.
                      o.Instrucoes.Assign(rtl::TStringList{"i", std::to_string(k)});
                  },
                  [](const T& o) { return o.Instrucoes.Text(); }},
        ENUM(EmissaoBoleto, true, ebBancoEmite, ebBancoReemite),
        DINHEIRO(DescontoAbatimento, true),
        DINHEIRO(ValorCobrado, true),
        TEXTO(Parcela, true),
        NUMERO(TipoIdentificadorBoleto, true),
        NUMERO(CobrancaRegistrada, true),
        NUMERO(GeraObsevacaoPadraoVariaveis, true),
        TEXTO(DataJuliana, false),
        TEXTO(ChaveASBACE, false),
        NUMERO(TipoImpressaoBoleto, false),
        Membro<T>{"EmissaoQrCode", false, [](T& o, int k) { o.EmissaoQrCode->ChavePIX = std::to_string(k); },
                  [](const T& o) { return o.EmissaoQrCode->ChavePIX; }},
        Membro<T>{"QRCodePix", false, [](T& o, int k) { o.QRCodePix->QrCode = std::to_string(k); },
                  [](const T& o) { return o.QRCodePix->QrCode; }},
    });
}

// Add returns the new index and stores a separate copy, so the later write to t does not reach the
// list.
TEST(Lista, AddKeepsACopy) {
    TcbTituloList l;
    TcbTitulo t;
    t.NossoNumero = "1";
    t.ChaveASBACE = "K";
    t.DataJuliana = "J";
    t.EmissaoQrCode->Gerar = 1;
    t.Cedente->CodigoEmpresaBanco = "E";
    EXPECT_EQ(l.Add(t), 0);
    t.NossoNumero = "2";
    EXPECT_EQ(l[0].NossoNumero, "1");
    EXPECT_NE(&l[0], &t);
    // Members that Assign keeps read as built in the stored copy: ChaveASBACE, DataJuliana, the QR
    // part and the payee's CodigoEmpresaBanco.
    EXPECT_EQ(l[0].ChaveASBACE, "");
    EXPECT_EQ(l[0].DataJuliana, "");
    EXPECT_EQ(l[0].EmissaoQrCode->Gerar, 0);
    EXPECT_EQ(l[0].Cedente->CodigoEmpresaBanco, "");
    // IndexOf searches by address, and the caller's t was never stored.
    EXPECT_EQ(l.IndexOf(&t), -1);
}

// The list owns what it holds: run under AddressSanitizer, a double free or leak fails here.
TEST(Lista, OwnershipOfStoredTitles) {
    // Inserting at 0 twice leaves the second title first, as IndexOf(p2) == 0 confirms.
    TcbTituloList l;
    l.Insert(0, std::make_unique<TcbTitulo>());
    auto segundo = std::make_unique<TcbTitulo>();
    TcbTitulo* p2 = segundo.get();
    l.Insert(0, std::move(segundo));
    EXPECT_EQ(l.IndexOf(p2), 0);
    EXPECT_EQ(l.Count(), 2);

    l.SetItems(1, std::make_unique<TcbTitulo>()); // frees the title that was there
    TcbTitulo* p1 = &l[1];
    l.SetItems(1, std::unique_ptr<TcbTitulo>(p1)); // the same title again: kept, not freed
    EXPECT_EQ(&l[1], p1);
    // If SetItems had freed p1, this write would touch freed memory and the sanitizer would fail
    // the test.
    p1->NossoNumero = "still alive";

    // Remove returns the index the title had, and -1 once it is gone. A second Remove neither
    // frees nor shrinks anything.
    EXPECT_EQ(l.Remove(p2), 0);
    EXPECT_EQ(l.Remove(p2), -1);
    EXPECT_EQ(l.Count(), 1);
    l.Delete(0);
    EXPECT_EQ(l.Count(), 0);

    // Insert at index 1 equals Count here and appends. Both titles are released when the
    // collection goes out of scope.
    TcbCobranca c;
    c.Titulos.Add(TcbTitulo());
    c.Titulos.Insert(1, std::make_unique<TcbTitulo>());
}

// On an empty list both -1 and 0 are out of range. The message carries the bad index.
TEST(Lista, IndexErrorsAndFindInstanceOf) {
    struct TituloDerivado : TcbTitulo {};
    TcbTituloList l;
    EXPECT_EQ(l.FindInstanceOf<TcbTitulo>(true, 0), -1);
    for (int i : {-1, 0}) {
        try {
            (void)l[i];
            ADD_FAILURE();
        } catch (const rtl::EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(i) + ")");
        }
    }
    // Insert accepts at most Count, and SetItems needs an existing index. Every failing call here
    // throws and leaves Count at 0.
    EXPECT_THROW(l.Insert(1, std::make_unique<TcbTitulo>()), rtl::EListError);
    EXPECT_THROW(l.SetItems(0, std::make_unique<TcbTitulo>()), rtl::EListError);
    EXPECT_THROW(l.Insert(0, nullptr), rtl::EInvalidArgument);
    EXPECT_EQ(l.Count(), 0);

    l.Add(TcbTitulo());
    l.Insert(1, std::make_unique<TituloDerivado>());
    // The first argument demands an exact type match. The derived title is therefore skipped by
    // <TcbTitulo>(true, 1) but found by <TcbTitulo>(false, 1). A start past the end gives -1
    // rather than an error.
    EXPECT_EQ(l.FindInstanceOf<TcbTitulo>(true, 0), 0);
    EXPECT_EQ(l.FindInstanceOf<TituloDerivado>(true, 0), 1);
    EXPECT_EQ(l.FindInstanceOf<TcbTitulo>(false, 1), 1);
    EXPECT_EQ(l.FindInstanceOf<TcbTitulo>(true, 1), -1);
    EXPECT_EQ(l.FindInstanceOf<TcbTitulo>(false, 5), -1);
}

// Parts never written read as built, and reading them through a const holder makes none.
TEST(Partes, ReadBeforeWrittenIsEmptyAndMakesNothing) {
    // Each part read here through the const reference yields its default value, and every Feita
    // afterwards is false.
    TcbTitulo t;
    const TcbTitulo& c = t;
    EXPECT_EQ(c.Cedente->Nome, "");
    EXPECT_EQ(c.Cedente->ContaBancaria->Banco.Codigo(), "");
    EXPECT_FALSE(c.Cedente->Cedente7posicoes);
    EXPECT_EQ(c.Sacado.Endereco->Rua, "");
    EXPECT_EQ(c.Sacado.ContaBancaria->ImprimirDigitoBoleto, 0);
    EXPECT_EQ(c.SacadoAvalista->TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(c.EmissaoQrCode->Gerar, 0);
    EXPECT_EQ(c.QRCodePix->QrCode, "");
    EXPECT_EQ(c.MotivoRejeicaoComando, "");
    for (bool feita : {c.Cedente.Feita(), c.Sacado.Endereco.Feita(), c.Sacado.ContaBancaria.Feita(),
                       c.SacadoAvalista.Feita(), c.EmissaoQrCode.Feita(), c.QRCodePix.Feita()})
        EXPECT_FALSE(feita);

    // Writing through the non-const title creates SacadoAvalista and its Endereco. The guarantor's
    // other members read as built, and the untouched payee stays unmade.
    t.SacadoAvalista->Endereco->Cidade = "Campinas";
    EXPECT_TRUE(c.SacadoAvalista.Feita());
    EXPECT_EQ(c.SacadoAvalista->Endereco->Cidade, "Campinas");
    EXPECT_EQ(c.SacadoAvalista->Nome, "");
    EXPECT_FALSE(c.Cedente.Feita());

    t.LocalPagamento = "NA AGÊNCIA";
    EXPECT_EQ(t.LocalPagamento, "NA AGÊNCIA");
    TcbTitulo outro;
    // Assign copies the text itself, so clearing the source afterwards leaves outro unchanged.
    outro.Assign(t);
    t.LocalPagamento = "";
    EXPECT_EQ(outro.LocalPagamento, "NA AGÊNCIA");
    // Assigning a fresh title brings back its default text, so the default is a real value that
    // gets copied.
    outro.Assign(TcbTitulo());
    EXPECT_EQ(outro.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
}

// The titles of a list hold one payee while theirs are alike; a write to one title's payee, at any depth,
// reaches that title only.
TEST(Partes, PayeeSharedByAListUntilATitleWritesToIt) {
    // Builds a title whose payee differs only in NumeroConta, and stores it in the list as a copy
    // through Add.
    const auto novo = [](const std::string& conta) {
        auto t = std::make_unique<TcbTitulo>();
        t->Cedente->Nome = "FRIGORIFICO";
        t->Cedente->ContaBancaria->Banco.SetCodigo("341");
        t->Cedente->ContaBancaria->NumeroConta = conta;
        return t;
    };
    TcbTituloList l;
    l.Add(*novo("1"));
    l.Add(*novo("1"));
    l.Add(*novo("1"));
    l.Add(*novo("2"));
    const TcbTituloList& c = l;
    // The first three titles have alike payees and share one part. The fourth, with account "2",
    // has its own.
    EXPECT_TRUE(std::as_const(c[0]).Cedente.MesmaParte(std::as_const(c[1]).Cedente));
    EXPECT_TRUE(std::as_const(c[1]).Cedente.MesmaParte(std::as_const(c[2]).Cedente));
    EXPECT_FALSE(std::as_const(c[2]).Cedente.MesmaParte(std::as_const(c[3]).Cedente));
    EXPECT_EQ(std::as_const(c[3]).Cedente->ContaBancaria->NumeroConta, "2");

    // A write through the non-const title, even two levels deep into the account, gives title 1 a
    // payee of its own. Titles 0 and 2 still read account "1".
    l[1].Cedente->ContaBancaria->NumeroConta = "9";
    l[2].Cedente->Nome = "OUTRO";
    // The readers go through std::as_const so that reading never separates a shared payee.
    const auto conta = [&](int i) { return std::as_const(c[i]).Cedente->ContaBancaria->NumeroConta; };
    const auto nome = [&](int i) { return std::as_const(c[i]).Cedente->Nome; };
    EXPECT_EQ(conta(0), "1");
    EXPECT_EQ(conta(1), "9");
    EXPECT_EQ(conta(2), "1");
    EXPECT_EQ(nome(0), "FRIGORIFICO");
    EXPECT_EQ(nome(1), "FRIGORIFICO");
    EXPECT_EQ(nome(2), "OUTRO");
    EXPECT_EQ(std::as_const(c[0]).Cedente->ContaBancaria->Banco.Codigo(), "341");

    // A title copied out of the list holds its own payee.
    TcbTitulo copia;
    // The copy holds its own payee, so changing its bank leaves title 0 at "341".
    copia.Assign(c[0]);
    copia.Cedente->ContaBancaria->Banco.SetCodigo("104");
    EXPECT_EQ(std::as_const(c[0]).Cedente->ContaBancaria->Banco.Codigo(), "341");
}

// A reference a caller holds to a title's payee, or to a part of it, is that title's alone: a title alike
// added after it gets a payee of its own, an inserted title keeps the very payee its caller holds, and a
// copy of a holder of it copies it.
TEST(Partes, AReferenceToAPayeeReachesItsTitleOnly) {
    const auto novo = [](const std::string& conta) {
        auto t = std::make_unique<TcbTitulo>();
        t->Cedente->Nome = "FRIGORIFICO";
        t->Cedente->ContaBancaria->NumeroConta = conta;
        return t;
    };
    TcbTituloList l;
    const TcbTituloList& c = l;
    const auto nome = [&](int i) { return std::as_const(c[i]).Cedente->Nome; };
    const auto conta = [&](int i) { return std::as_const(c[i]).Cedente->ContaBancaria->NumeroConta; };
    l.Add(*novo("1"));
    // The caller now holds title 0's payee. The alike title added next must not share it, so
    // "OUTRO" reaches title 0 only.
    TcbCedente& cedente = *l[0].Cedente;
    l.Add(*novo("1"));
    cedente.Nome = "OUTRO";
    EXPECT_EQ(nome(0), "OUTRO");
    EXPECT_EQ(nome(1), "FRIGORIFICO");

    // The same holds for a reference to a nested account: title 2 keeps "1" while title 1 reads
    // "9".
    TcbContaBancaria& contaDe1 = *l[1].Cedente->ContaBancaria;
    l.Add(*novo("1"));
    contaDe1.NumeroConta = "9";
    EXPECT_EQ(conta(1), "9");
    EXPECT_EQ(conta(2), "1");

    // Inserted after a title alike: its payee is still the one its caller holds.
    auto t = novo("1");
    TcbCedente& proprio = *t->Cedente;
    l.Insert(3, std::move(t));
    // Insert keeps the exact object the caller passed, even next to an alike title, so proprio
    // still reaches title 3.
    ASSERT_EQ(&*std::as_const(c[3]).Cedente, &proprio);
    proprio.Nome = "INSERIDO";
    EXPECT_EQ(nome(3), "INSERIDO");
    EXPECT_EQ(nome(2), "FRIGORIFICO");
    auto u = novo("1");
    // The const read before the insert created nothing, and the pointer still matches after
    // Insert.
    const TcbCedente& lido = *std::as_const(*u).Cedente;
    l.Insert(0, std::move(u));
    ASSERT_EQ(&*std::as_const(c[0]).Cedente, &lido);

    // A holder's copy of a part handed out is a copy.
    TcbTitulo outro;
    // After Insert(0, u), l[1] is the first title added, whose payee cedente refers to. outro
    // receives a copy, so "DE NOVO" written through cedente leaves outro at "OUTRO".
    outro.Cedente = l[1].Cedente;
    cedente.Nome = "DE NOVO";
    EXPECT_EQ(std::as_const(outro).Cedente->Nome, "OUTRO");
}

} // namespace
