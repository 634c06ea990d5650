/*
 * Writes and reads the 400-position remittance and return files of bank 341. For writing, three
 * layouts (header, detail, trailer) are built once as tables of positioned fields, each with a
 * getter over a TContexto that holds the collection, the current title and its record sequence.
 * GerarRemessa341 hands the layouts in that order to a TSaidaRemessa. For reading, LerRetorno341
 * checks the return header's literal and bank code, then fills one new title per detail through
 * two TLeitura tables: one for the payee, read through TCedenteLido, and one for the title itself.
 * Code tables turn enums into the layout's two-digit codes when writing and turn the return's
 * numeric codes back into enums when reading.
 */
#include "boleto/cbRemessa341.h"

#include "boleto/cbRemessaLeitura.h"

#include "boleto/cbRemessa.h"
#include "boleto/cbRemessaCampos.h"
#include "boleto/cbRemessaMotor.h"
#include "platform/rtl/SysUtils.h"
#include <memory>

namespace boleto::cnab {

namespace {

using T = TTipoCampo;
using C = const TContexto&;
using S = const std::string&;
using V = std::string_view;

// The header and trailer take the payee and account from the first title only, so the title list
// must not be empty.
const TcbTitulo& Primeiro(C c) {
    return c.Cobranca.Titulos[0];
}

// A natural person writes 01 and a legal person 02; every other inscription kind falls to 03. This
// is used for the payee at position 2 and for the payer at position 219.
V Inscricao(TTipoInscricao t) {
    switch (t) {
    case tiPessoaFisica:
        return "01";
    case tiPessoaJuridica:
        return "02";
    default:
        return "03";
    }
}

// The command code at position 109. Any other occurrence raises, naming the title. Obter catches
// only calendar and conversion errors, so this exception reaches MontarRegistro, which drops the
// partly written record.
V Comando(C c) {
    switch (c.Titulo.TipoOcorrencia) {
    case toRemessaRegistrar:
        return "01";
    case toRemessaBaixar:
        return "02";
    case toRemessaConcederAbatimento:
        return "04";
    case toRemessaCancelarAbatimento:
        return "05";
    case toRemessaAlterarVencimento:
        return "06";
    case toRemessaAlterarNumeroControle:
        return "08";
    case toRemessaProtestar:
        return "09";
    case toRemessaCancelarInstrucaoProtesto:
        return "18";
    case toRemessaDispensarJuros:
        return "47";
    default:
        throw rtl::Exception("Ocorrência inválida em remessa - " + TituloDaRemessa(c));
    }
}

// The indication variants share their base kind's code, and any kind not listed becomes 99.
V Especie(TEspecieDocumento e) {
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao:
        return "01";
    case edNotaPromissoria:
    case edNotaPromissoriaRural:
        return "02";
    case edNotaSeguro:
        return "03";
    case edMensalidadeEscolar:
        return "04";
    case edRecibo:
        return "05";
    case edContrato:
        return "06";
    case edCosseguros:
        return "07";
    case edDuplicataServico:
    case edDuplicataServicoIndicacao:
        return "08";
    case edLetraCambio:
        return "09";
    case edNotaDebito:
        return "13";
    default:
        return "99";
    }
}

// A code of fixed width chosen from a member of the title.
template <class F> TCampo Codigo(int Posicao, int Tamanho, F Obter) {
    // Type N, so the two-digit codes of Inscricao, Comando and Especie go through the digit writer
    // and fill their 2-wide fields exactly.
    return Campo(Posicao, Tamanho, T::N, Obter);
}

// The layout is built once, on the first call. Each field starts where the previous one ends,
// which MontarRegistro checks: 1+11=12, 12+15=27, and so on up to the sequence at 395+6=401, so
// the record is exactly 400 positions.
const TLayout& Header() {
    static const TLayout l{
        Literal(1, "01REMESSA01"),
        Campo(12, 15, T::A, [](C) { return "COBRANCA"; }),
        Campo(27, 4, T::N, "Agência",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Literal(31, "00"),
        Campo(33, 5, T::N, "Conta", [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(38, 1, T::Identificacao, "Dígito da conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Brancos(39, 8),
        Campo(47, 30, T::A, [](C c) -> S { return Primeiro(c).Cedente->Nome; }),
        Campo(77, 3, T::N, "Código do banco",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->Banco.Codigo(); }),
        Campo(80, 15, T::A,
              [](C c, std::string& s) {
                  // The bank name is upper-cased and cut to 15 characters here, so a long name is
                  // shortened rather than refused.
                  s = Trecho(rtl::AnsiUpperCase(Primeiro(c).Cedente->ContaBancaria->Banco.Nome()), 1, 15);
              }),
        DataArquivo(95, "ddmmyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Brancos(101, 294),
        Literal(395, "000001"),
    };
    return l;
}

// One record per title, every value taken from c.Titulo. The due and emission dates are required
// fields, so a title without either raises. Seu número and the document number are identification
// fields, which are never cut and are refused instead when too long.
const TLayout& Detalhe() {
    static const TLayout l{
        Literal(1, "1"),
        Codigo(2, 2, [](C c) { return Inscricao(c.Titulo.Cedente->TipoInscricao); }),
        Documento(4, 14, T::N, "CNPJ/CPF do cedente", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return c.Titulo.Cedente->NumeroCPFCGC; }),
        Campo(18, 4, T::N, "Agência",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->CodigoAgencia; }),
        Literal(22, "00"),
        Campo(24, 5, T::N, "Conta", [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->NumeroConta; }),
        Campo(29, 1, T::Identificacao, "Dígito da conta",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->DigitoConta; }),
        Brancos(30, 8),
        Campo(38, 25, T::Identificacao, "Seu número", [](C c) -> S { return c.Titulo.SeuNumero; }),
        Campo(63, 8, T::N, "Nosso número", [](C c) -> S { return c.Titulo.NossoNumero; }),
        Zeros(71, 13),
        Campo(84, 3, T::N, "Carteira", [](C c) -> S { return c.Titulo.Carteira; }),
        Brancos(87, 21),
        Literal(108, "I"),
        Codigo(109, 2, [](C c) { return Comando(c); }),
        Campo(111, 10, T::Identificacao, "Número do documento",
              [](C c) -> S { return c.Titulo.NumeroDocumento; }),
        Data(121, "ddmmyy", "Data de vencimento", [](C c) { return c.Titulo.DataVencimento; }),
        Campo(127, 13, T::Valor, "Valor do documento", [](C c) { return c.Titulo.ValorDocumento; }),
        Campo(140, 3, T::N, "Código do banco",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->Banco.Codigo(); }),
        Zeros(143, 5),
        Codigo(148, 2, [](C c) { return Especie(c.Titulo.EspecieDocumento); }),
        Campo(150, 1, T::A, [](C c) { return c.Titulo.AceiteDocumento == adSim ? "A" : "N"; }),
        Data(151, "ddmmyy", "Data de emissão", [](C c) { return c.Titulo.DataDocumento; }),
        Brancos(157, 4),
        Campo(161, 13, T::Valor, "Valor de juros de mora", [](C c) { return c.Titulo.ValorMoraJuros; }),
        DataOpcional(174, "ddmmyy", "Data de desconto", [](C c) { return c.Titulo.DataDesconto; }),
        Campo(180, 13, T::Valor, "Valor do desconto", [](C c) { return c.Titulo.ValorDesconto; }),
        Campo(193, 13, T::Valor, "Valor do IOF", [](C c) { return c.Titulo.ValorIOF; }),
        Campo(206, 13, T::Valor, "Valor do abatimento", [](C c) { return c.Titulo.ValorAbatimento; }),
        Codigo(219, 2, [](C c) { return Inscricao(c.Titulo.Sacado.TipoInscricao); }),
        Documento(221, 14, T::N, "CNPJ/CPF do sacado", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return c.Titulo.Sacado.NumeroCPFCGC; }),
        Campo(235, 30, T::A, [](C c) -> S { return c.Titulo.Sacado.Nome; }),
        Brancos(265, 10),
        Campo(275, 40, T::A, [](C c, std::string& s) { EnderecoSacado(c.Titulo, s); }),
        Campo(315, 12, T::A, [](C c) -> S { return c.Titulo.Sacado.Endereco->Bairro; }),
        Documento(327, 8, T::A0, "CEP do sacado", TMascaraDocumento::CEP,
                  [](C c) -> S { return c.Titulo.Sacado.Endereco->CEP; }),
        Campo(335, 15, T::A, [](C c) -> S { return c.Titulo.Sacado.Endereco->Cidade; }),
        Campo(350, 2, T::Ab, [](C c) -> S { return c.Titulo.Sacado.Endereco->Estado; }),
        Brancos(352, 43),
        Campo(395, 6, T::Numero, [](C c) { return c.Sequencia; }),
    };
    return l;
}

// Only the literal, the blanks and the sequence. The sequence is n+2, the count of all records in
// the file.
const TLayout& Trailer() {
    static const TLayout l{
        Literal(1, "9"),
        Brancos(2, 393),
        Campo(395, 6, T::Numero, [](C c) { return c.Sequencia; }),
    };
    return l;
}

// Maps a return occurrence code to an enum. Some codes share one outcome: 6 and 8 are both
// liquidated, and 16 and 17 are both a refused command.
TTipoOcorrencia Ocorrencia(int codigo) {
    switch (codigo) {
    case 2:
        return toRetornoRegistroConfirmado;
    case 3:
        return toRetornoRegistroRecusado;
    case 6:
    case 8:
        return toRetornoLiquidado;
    case 9:
        return toRetornoBaixado;
    case 11:
        return toRetornoTituloEmSer;
    case 12:
        return toRetornoAbatimentoConcedido;
    case 13:
        return toRetornoAbatimentoCancelado;
    case 14:
        return toRetornoVencimentoAlterado;
    case 16:
    case 17:
        return toRetornoComandoRecusado;
    case 19:
        return toRetornoRecebimentoInstrucaoProtestar;
    case 20:
        return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23:
        return toRetornoEncaminhadoACartorio;
    case 32:
        return toRetornoProtestado;
    case 34:
    case 45:
        return toRetornoDespesasProtesto;
    case 35:
    case 46:
        return toRetornoDespesasSustacaoProtesto;
    default:
        // The tariff codes. For example, 38 falls in 36 to 44 and is a debit of tariffs, while 31,
        // 47, 49 and 50 fall through to other occurrences.
        if ((codigo >= 26 && codigo <= 30) || codigo == 33 || (codigo >= 36 && codigo <= 44) ||
            codigo == 48 || (codigo >= 51 && codigo <= 56))
            return toRetornoDebitoTarifas;
        return toRetornoOutrasOcorrencias;
    }
}

// Each code maps to the base kind. A title written as an indicated duplicate (01) therefore reads
// back as edDuplicataMercantil, and one written as 99 reads back as edOutros.
TEspecieDocumento EspecieLida(std::string_view texto) {
    if (texto.find_first_not_of(' ') == std::string_view::npos) return edOutros; // blanks: no kind given
    switch (LerNumero(texto, "código da espécie do documento")) {
    case 1:
        return edDuplicataMercantil;
    case 2:
        return edNotaPromissoria;
    case 3:
        return edNotaSeguro;
    case 4:
        return edMensalidadeEscolar;
    case 5:
        return edRecibo;
    case 6:
        return edContrato;
    case 7:
        return edCosseguros;
    case 8:
        return edDuplicataServico;
    case 9:
        return edLetraCambio;
    case 13:
        return edNotaDebito;
    default:
        return edOutros;
    }
}

// The payee and its account of a title the reader makes, written without being handed out (TParte::Escrita),
// so that the titles alike share them.
TcbCedente& CedenteDe(TcbTitulo& t) {
    return t.Cedente.Escrita();
}
TcbContaBancaria& ContaDe(TcbTitulo& t) {
    return t.Cedente.Escrita().ContaBancaria.Escrita();
}

// The payee's fields of a detail.
const TLeitura& CedenteLido() {
    // The positions mirror the detail writer's fields: 2, 4, 18, 24 and 29.
    static const TLeitura l{
        {2, 2,
         [](TcbTitulo& t, V s) {
             // The writer's 03 reads back as tiOutro, so every kind other than 01 or 02 returns as
             // tiOutro.
             CedenteDe(t).TipoInscricao = s == "01" ? tiPessoaFisica : s == "02" ? tiPessoaJuridica : tiOutro;
         }},
        {4, 14, [](TcbTitulo& t, V s) { CedenteDe(t).NumeroCPFCGC = s; }},
        {18, 4, [](TcbTitulo& t, V s) { ContaDe(t).CodigoAgencia = s; }},
        {24, 5,
         [](TcbTitulo& t, V s) {
             // The account number also serves as the payee's code, and its digit as the code's
             // digit.
             ContaDe(t).NumeroConta = s;
             CedenteDe(t).CodigoCedente = s;
         }},
        {29, 1,
         [](TcbTitulo& t, V s) {
             ContaDe(t).DigitoConta = s;
             CedenteDe(t).DigitoCodigoCedente = s;
         }},
    };
    return l;
}

// The title's own fields of a detail.
const TLeitura& DetalheLido() {
    // The return's positions differ from the remittance's. For example, the carteira is at 83 here
    // and at 84 in the detail written, and the document value is at 153 instead of 127.
    static const TLeitura l{
        {38, 25, [](TcbTitulo& t, V s) { t.SeuNumero = s; }},
        {63, 8, [](TcbTitulo& t, V s) { t.NossoNumero = s; }},
        {83, 3, [](TcbTitulo& t, V s) { t.Carteira = s; }},
        NumeroLido(109, 2, "código de ocorrência",
                   [](TcbTitulo& t, int c) { t.TipoOcorrencia = Ocorrencia(c); }),
        ValorLido(153, 13, &TcbTitulo::ValorDocumento),
        {174, 2, [](TcbTitulo& t, V s) { t.EspecieDocumento = EspecieLida(s); }},
        ValorLido(176, 13, &TcbTitulo::ValorDespesaCobranca),
        ValorLido(215, 13, &TcbTitulo::ValorIOF),
        ValorLido(228, 13, &TcbTitulo::ValorAbatimento),
        ValorLido(241, 13, &TcbTitulo::ValorDesconto),
        ValorLido(267, 13, &TcbTitulo::ValorMoraJuros),
        ValorLido(280, 13, &TcbTitulo::ValorOutrosCreditos),
        {296, 6, [](TcbTitulo& t, V s) { t.DataCredito = LerDataDDMMAA(s, 1); }},
        {325, 30, [](TcbTitulo& t, V s) { t.Sacado.Nome = s; }},
    };
    return l;
}

} // namespace

// This is the single counter that ConferirContadores checks against the title count before any
// record is built.
const std::vector<TContador>& Contadores341() {
    static const std::vector<TContador> c{{"sequencial do registro", 6, 1, 2}};
    return c;
}

bool GerarRemessa341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                     rtl::TStringList& Remessa) {
    // The list is cleared first so it holds only this file's records.
    Remessa.Clear();
    TSaidaLista lista(Remessa);
    return GerarRemessa341(Codigo, NomeBanco, ACobranca, lista);
}

bool GerarRemessa341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                     TSaidaRemessa& Remessa) {
    const int n = ACobranca.Titulos.Count();
    ConferirContadores(Contadores341(), n);
    // The header is record 1. Its context's title is the first one, whose payee fills the header.
    Remessa.Registro(Header(), TContexto{ACobranca, ACobranca.Titulos[0], 1});
    for (int i = 0; i < n; ++i) {
        ACobranca.Titulos.Antecipar(i);
        const TcbTitulo& t = ACobranca.Titulos[i];
        const std::string& banco = t.Cedente->ContaBancaria->Banco.Codigo();
        // The title's bank code is accepted as stored or after zero-filling it to 3 places. A
        // stored "653" matches Codigo "653" directly, and a code stored without its leading zeros
        // matches once padded.
        if (banco != Codigo && FormatarCampo(banco, 3, false, '0') != Codigo)
            throw rtl::Exception(rtl::Format("Titulo não pertence ao banco %s - %s - %s",
                                             {Codigo, NomeBanco, TituloDaRemessa(ACobranca, t)}));
        // The details follow the header: title i is record i+2, so the first title is record 2.
        Remessa.Registro(Detalhe(), TContexto{ACobranca, t, i + 2});
    }
    // With 3 titles, the details are records 2 to 4 and the trailer is record 5, so n+2.
    Remessa.Registro(Trailer(), TContexto{ACobranca, ACobranca.Titulos[0], n + 2});
    return true;
}

bool LerRetorno341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                   rtl::TStringList& Retorno) {
    TDivisorLista registros(Retorno);
    return LerRetorno341(Codigo, NomeBanco, ACobranca, registros);
}

bool LerRetorno341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                   TDivisor& Registros) {
    // The titles are cleared before any check, so a refused file leaves the collection empty.
    ACobranca.Titulos.Clear();
    std::string inicio;
    // An empty input has no first line and raises before any field is looked at.
    if (!Registros.Inicio(inicio)) throw rtl::Exception("O retorno está vazio. Não há dados para processar");
    // The header must start with these 19 characters, which are the return literal followed by the
    // service name.
    if (Trecho(inicio, 1, 19) != "02RETORNO01COBRANCA")
        throw rtl::Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança");
    // Unlike the writer, the reader compares the header's bank code exactly, with no zero-fill.
    if (Trecho(inicio, 77, 3) != Codigo)
        throw rtl::Exception(
            rtl::Format("Este não é um retorno de cobrança do banco %s - %s", {Codigo, NomeBanco}));
    TLeitorRegistros registros(Enquadramento400(), Registros, ACobranca);
    const std::string h = registros.Primeira();
    registros.ConferirExtremos();
    return registros.Ler([&] {
        // The payee's name, at positions 47 to 76 of the header, is trimmed and given to every
        // payee read anew.
        const std::string nomeCedente = rtl::Trim(Trecho(h, 47, 30));
        NaPosicao(1, 95, [&] { ACobranca.DataArquivo = LerDataDDMMAA(h, 95); });
        ACobranca.NumeroArquivo = LerNumeroNa(h, 1, 109, 5, "número do arquivo");
        // Every detail sets the same fields: each is read into a title of its own as its record is
        // split, handed to the list as it is (no copy through Add). The payee, the same in the details
        // of a file, is read once for the details that carry the same payee's fields as the one before.
        const TLeitura& leitura = DetalheLido();
        TCedenteLido cedentes(CedenteLido());
        TRegistro r;
        while (registros.Proxima(r)) {
            // Only detail records become titles; the header, the trailer and any other records are
            // skipped.
            if (!r.Detalhe) continue;
            auto t = NovoTitulo();
            // Only a payee read anew gets the bank code and the header's name; a payee shared with
            // the previous detail already has them.
            if (cedentes.Ler(r, *t)) {
                ContaDe(*t).Banco.SetCodigo(Codigo);
                CedenteDe(*t).Nome = nomeCedente;
            }
            LerRegistro(leitura, r, *t);
            // DetalheLido reads no inscription kind for the payer, so every payer is marked
            // tiOutro.
            t->Sacado.TipoInscricao = tiOutro;
            // The title is moved into the list, which owns it from here on.
            ACobranca.Titulos.Acrescentar(std::move(t));
        }
        return true;
    });
}

} // namespace boleto::cnab
