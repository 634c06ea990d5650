/*
 * Builds the remittance records of bank 104 (Caixa) in the 240- and 400-character layouts and
 * reads its return files of both sizes into the titles of a collection. Each record kind is a
 * static field table: a TLayout lists the positions to write, a TLeitura the positions to read
 * into a title. The public entry points check the titles, choose a table per record and hand it,
 * with a TContexto carrying the collection, the title and a sequence number, to a TSaidaRemessa
 * output. On reading, the first line's length picks the layout, and a TLeitorRegistros walks the
 * lines under a framing table while the titles are filled from the field tables.
 */
#include "boleto/cbRemessa104.h"

#include "boleto/cbRemessa.h"
#include "boleto/cbRemessaCampos.h"
#include "boleto/cbRemessaLeitura.h"
#include "boleto/cbRemessaMotor.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace boleto::cnab {

namespace {

using T = TTipoCampo;
using C = const TContexto&;
using S = const std::string&;
using V = std::string_view;

// Bank code written at position 1 of the 240 records and checked in every title and in the return
// headers; its three characters are compared with the bank code padded to 3.
constexpr const char* kCodigo = "104";
// Bank name used only in the refusal messages, after the code.
constexpr const char* kNome = "Caixa Econ. Federal";

// Header and trailer fields come from the first title's assignor, so each caller holds a
// collection with at least one title.
const TcbTitulo& Primeiro(C c) {
    return c.Cobranca.Titulos[0];
}

// Formats x to width n with the fill '0' through FormatarCampo; used to pad a bank code to 3 and
// the agency and account to 5 and 12.
std::string N(const std::string& x, int n) {
    return FormatarCampo(x, n, false, '0');
}

// Raised when the splitter yields no first line, before any layout is chosen.
[[noreturn]] void Vazio() {
    throw rtl::Exception("O retorno está vazio. Não há dados para processar");
}

// Raised when a return header carries another bank's code at the position its layout keeps it.
[[noreturn]] void OutroBanco() {
    throw rtl::Exception(rtl::Format("Este não é um retorno de cobrança do banco %s - %s", {kCodigo, kNome}));
}

// Maps the inscription text read from a return onto the type: "1"/"2" in 240, "01"/"02" in 400;
// any other text, blanks among them, gives tiOutro.
TTipoInscricao InscricaoLida(V s, V pf, V pj) {
    return s == pf ? tiPessoaFisica : s == pj ? tiPessoaJuridica : tiOutro;
}

// Inscription type as one digit in 240 records; outro is the code for a type that is neither
// person nor company ("3" for the assignor, "9" for the payer).
V Inscricao240(TTipoInscricao t, const char* outro) {
    return t == tiPessoaFisica ? "1" : t == tiPessoaJuridica ? "2" : outro;
}

// Inscription type as two digits in 400 records; anything else is "03".
V Inscricao400(TTipoInscricao t) {
    return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03";
}

// Modulo 11 (base 9) over agency (5) and account (12), the digits their fields write (fields written
// before it, which refuse any character but digits).
void DigitoAgenciaConta(const TcbTitulo& t, std::string& Digito) {
    // The digits are taken as the agency and account fields write them, padded with zeros: agency
    // "123" and account "4567" give "00123000000004567", 17 digits whose modulo-11 digit is
    // written at its own position.
    const auto& conta = *t.Cedente->ContaBancaria;
    Digito = Modulo11(N(conta.CodigoAgencia, 5) + N(conta.NumeroConta, 12), 9, false);
}

// Movement code of a 240 segment, from the title's occurrence. Both the interest waiver and the
// payer name/address change go out as "31"; any other occurrence stops the remittance naming the
// title.
V Comando240(C c) {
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
    case toRemessaConcederDesconto:
        return "07";
    case toRemessaCancelarDesconto:
        return "08";
    case toRemessaProtestar:
        return "09";
    case toRemessaCancelarInstrucaoProtesto:
        return "10";
    case toRemessaDispensarJuros:
    case toRemessaAlterarNomeEnderecoSacado:
        return "31";
    default:
        throw rtl::Exception("Ocorrência inválida em remessa - " + TituloDaRemessa(c));
    }
}

// Boleto issuer code of the P segment. A value outside the four cases leaves the switch and raises
// the refusal below, so nothing is written for it.
V Emissao240(C c) {
    switch (c.Titulo.EmissaoBoleto) {
    case ebBancoEmite:
        return "11";
    case ebClienteEmite:
        return "22";
    case ebBancoReemite:
        return "41";
    case ebBancoNaoReemite:
        return "52";
    }
    throw rtl::Exception("Identificação inválida de emissão de boleto em remessa - " + TituloDaRemessa(c));
}

// Document kind code of the P segment; every kind not in the list is written as "99" (others)
// instead of refused.
V Especie240(TEspecieDocumento e) {
    switch (e) {
    case edCheque:
        return "01";
    case edDuplicataMercantil:
        return "02";
    case edDuplicataMercantialIndicacao:
        return "03";
    case edDuplicataServico:
        return "04";
    case edDuplicataServicoIndicacao:
        return "05";
    case edDuplicataRural:
        return "06";
    case edLetraCambio:
        return "07";
    case edNotaCreditoComercial:
        return "08";
    case edNotaCreditoExportacao:
        return "09";
    case edNotaCreditoIndustrial:
        return "10";
    case edNotaCreditoRural:
        return "11";
    case edNotaPromissoria:
        return "12";
    case edNotaPromissoriaRural:
        return "13";
    case edTriplicataMercantil:
        return "14";
    case edTriplicataServico:
        return "15";
    case edNotaSeguro:
        return "16";
    case edRecibo:
        return "17";
    case edFatura:
        return "18";
    case edNotaDebito:
        return "19";
    case edApoliceSeguro:
        return "20";
    case edMensalidadeEscolar:
        return "21";
    case edParcelaConsorcio:
        return "22";
    default:
        return "99";
    }
}

// The protest or write-off instruction of a title: its code ("1" with a term of days, else Sem) and the
// whole days from the due date to Data. A Data on or before the due date (0, not set, among them) is none.
// Data must be a date of the calendar (Nome in the refusal): one that is no date (not a number, infinite,
// beyond the year 9999) would otherwise be taken for no instruction.
struct TPrazo {
    // True when the title has an instruction term; false makes the code field take its "no
    // instruction" value and Dias 0.
    bool Com;
    // Whole days past the due date, written in a 2-digit (protest) or 3-digit (write-off) numeric
    // field.
    int64_t Dias;
};
TPrazo Prazo(rtl::TDateTime Vencimento, rtl::TDateTime Data, const char* Nome) {
    // Called before the comparison, so a NaN or infinite Data is refused by name instead of
    // failing the >= test and passing as no instruction.
    DataDoCalendario(Data, Nome);
    if (Vencimento >= Data) return {false, 0};
    return {true, static_cast<int64_t>(std::trunc(Data - Vencimento))};
}
// Protest term of the P segment (code at 221, days at 222); each of the two fields calls this
// again.
TPrazo Protesto(const TcbTitulo& t) {
    return Prazo(t.DataVencimento, t.DataProtesto, "Data de protesto");
}
// Write-off term of the P segment (code at 224, days at 225).
TPrazo Baixa(const TcbTitulo& t) {
    return Prazo(t.DataVencimento, t.DataBaixa, "Data de baixa");
}

// The amount written where a title's interest or discount is not above it, and the value the
// U-filled members are reset to before each title is read.
const rtl::Currency kZero{};

// ----- 240: remittance

const TLayout& HeaderArquivo240() {
    // File header of the 240 remittance: assignor, agency and account of the first title, file
    // date and hour, and file number. Position 143 is "1" (remittance), the value the return
    // reader expects as "2"; positions 192 to 211 carry "REMESSA-TESTE" only for a test
    // remittance.
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0000"),
        Literal(8, "0"),
        Brancos(9, 9),
        Campo(18, 1, T::N, [](C c) { return Inscricao240(Primeiro(c).Cedente->TipoInscricao, "3"); }),
        Documento(19, 14, T::N, "CNPJ/CPF do cedente", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return Primeiro(c).Cedente->NumeroCPFCGC; }),
        Campo(33, 16, T::N, "Código do cedente", [](C c) -> S { return Primeiro(c).Cedente->CodigoCedente; }),
        Brancos(49, 4),
        Campo(53, 5, T::N, "Agência",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(58, 1, T::N, "Dígito da agência",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->DigitoAgencia; }),
        Campo(59, 12, T::N, "Conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(71, 1, T::N, "Dígito da conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Campo(72, 1, T::N, "Dígito da agência e conta",
              [](C c, std::string& s) { DigitoAgenciaConta(Primeiro(c), s); }),
        Campo(73, 30, T::A, [](C c) -> S { return Primeiro(c).Cedente->Nome; }),
        Campo(103, 30, T::A, [](C) { return "CAIXA ECONOMICA FEDERAL"; }),
        Brancos(133, 10),
        Literal(143, "1"),
        DataArquivo(144, "ddmmyyyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Hora(152, [](C c) { return c.Cobranca.DataArquivo; }),
        CampoArquivo(158, 6, T::Numero, "Número do arquivo", [](C c) { return c.Cobranca.NumeroArquivo; }),
        Literal(164, "030"),
        Zeros(167, 5),
        Brancos(172, 20),
        Campo(192, 20, T::A,
              [](C c) { return c.Cobranca.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : ""; }),
        Brancos(212, 29),
    };
    // Built once on first call; the lambdas read the context given at each write, so the table
    // holds no title data.
    return l;
}

// Batch header of the 240 remittance (batch 0001, type 1). Positions 9 to 11 read "R01", where a
// return batch header carries "T01"; the assignor's document here takes 15 digits, against 14 in
// the file header.
const TLayout& HeaderLote240() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "1"),
        Literal(9, "R"),
        Literal(10, "01"),
        Literal(12, "00"),
        Literal(14, "020"),
        Literal(17, " "),
        Campo(18, 1, T::N, [](C c) { return Inscricao240(Primeiro(c).Cedente->TipoInscricao, "3"); }),
        Documento(19, 15, T::N, "CNPJ/CPF do cedente", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return Primeiro(c).Cedente->NumeroCPFCGC; }),
        Campo(34, 16, T::N, "Código do cedente", [](C c) -> S { return Primeiro(c).Cedente->CodigoCedente; }),
        Brancos(50, 4),
        Campo(54, 5, T::N, "Agência",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(59, 1, T::N, "Dígito da agência",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->DigitoAgencia; }),
        Campo(60, 12, T::N, "Conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(72, 1, T::N, "Dígito da conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Campo(73, 1, T::N, "Dígito da agência e conta",
              [](C c, std::string& s) { DigitoAgenciaConta(Primeiro(c), s); }),
        Campo(74, 30, T::A, [](C c) -> S { return Primeiro(c).Cedente->Nome; }),
        Brancos(104, 80),
        CampoArquivo(184, 8, T::Numero, "Número do arquivo", [](C c) { return c.Cobranca.NumeroArquivo; }),
        DataArquivo(192, "ddmmyyyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Brancos(200, 41),
    };
    // The same static table serves every remittance.
    return l;
}

// Strict test: a zero or negative amount counts as none, so its code, date and value go out as
// absent.
bool Positivo(rtl::Currency v) {
    return v > kZero;
}

// Segment P of a title (type 3): account data, our number, due date, amount, kind, acceptance,
// interest, discount, IOF, abatement and protest and write-off terms. Its sequence number comes
// from TContexto (2i+1 for title i). The title's own number goes out twice, 11 digits at 63 and 25
// characters at 196.
const TLayout& SegmentoP() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "3"),
        Campo(9, 5, T::Numero, [](C c) { return c.Sequencia; }),
        Literal(14, "P"),
        Literal(15, " "),
        Campo(16, 2, T::N, [](C c) { return Comando240(c); }),
        Campo(18, 5, T::N, "Agência",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(23, 1, T::N, "Dígito da agência",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->DigitoAgencia; }),
        Campo(24, 12, T::N, "Conta", [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->NumeroConta; }),
        Campo(36, 1, T::N, "Dígito da conta",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->DigitoConta; }),
        Campo(37, 1, T::N, "Dígito da agência e conta",
              [](C c, std::string& s) { DigitoAgenciaConta(c.Titulo, s); }),
        Brancos(38, 9),
        Campo(47, 11, T::N, "Nosso número", [](C c) -> S { return c.Titulo.NossoNumero; }),
        Literal(58, "111"),
        Campo(61, 2, T::N, [](C c) { return Emissao240(c); }),
        Campo(63, 11, T::IdentificacaoN, "Seu número", [](C c) -> S { return c.Titulo.SeuNumero; }),
        Brancos(74, 4),
        Data(78, "ddmmyyyy", "Data de vencimento", [](C c) { return c.Titulo.DataVencimento; }),
        Campo(86, 15, T::Valor, "Valor do documento", [](C c) { return c.Titulo.ValorDocumento; }),
        Zeros(101, 5),
        Literal(106, " "),
        Campo(107, 2, T::N, [](C c) { return Especie240(c.Titulo.EspecieDocumento); }),
        Campo(109, 1, T::A, [](C c) { return c.Titulo.AceiteDocumento == adSim ? "A" : "N"; }),
        Data(110, "ddmmyyyy", "Data de emissão", [](C c) { return c.Titulo.DataDocumento; }),
        Campo(118, 1, T::N, [](C c) { return Positivo(c.Titulo.ValorMoraJuros) ? "1" : "4"; }),
        DataOpcional(119, "ddmmyyyy", "Data de juros de mora",
                     [](C c) {
                         // Without a positive interest amount the code at 118 is "4" and the date
                         // is written as 0 whatever DataMoraJuros holds, so an optional date field
                         // stays empty.
                         return Positivo(c.Titulo.ValorMoraJuros) ? c.Titulo.DataMoraJuros
                                                                  : rtl::TDateTime{0};
                     }),
        Campo(127, 15, T::Valor, "Valor de juros de mora",
              [](C c) { return Positivo(c.Titulo.ValorMoraJuros) ? c.Titulo.ValorMoraJuros : kZero; }),
        Campo(142, 1, T::N, [](C c) { return Positivo(c.Titulo.ValorDesconto) ? "1" : "0"; }),
        DataOpcional(
            143, "ddmmyyyy", "Data de desconto",
            [](C c) { return Positivo(c.Titulo.ValorDesconto) ? c.Titulo.DataDesconto : rtl::TDateTime{0}; }),
        Campo(151, 15, T::Valor, "Valor do desconto",
              [](C c) { return Positivo(c.Titulo.ValorDesconto) ? c.Titulo.ValorDesconto : kZero; }),
        Campo(166, 15, T::Valor, "Valor do IOF", [](C c) { return c.Titulo.ValorIOF; }),
        Campo(181, 15, T::Valor, "Valor do abatimento", [](C c) { return c.Titulo.ValorAbatimento; }),
        Campo(196, 25, T::Identificacao, "Seu número", [](C c) -> S { return c.Titulo.SeuNumero; }),
        Campo(221, 1, T::N, [](C c) { return Protesto(c.Titulo).Com ? "1" : "3"; }),
        Campo(222, 2, T::Numero, "Prazo de protesto", [](C c) { return Protesto(c.Titulo).Dias; }),
        Campo(224, 1, T::N, [](C c) { return Baixa(c.Titulo).Com ? "1" : "2"; }),
        Campo(225, 3, T::Numero, "Prazo de baixa", [](C c) { return Baixa(c.Titulo).Dias; }),
        Literal(228, "09"),
        Brancos(230, 11),
    };
    // Static, shared by every title of every remittance.
    return l;
}

// Segment Q of a title, right after its P with the next sequence number (2i+2): the payer's
// inscription, name, address, district, CEP, city and state. The payer's inscription falls back to
// "9" where the assignor's uses "3".
const TLayout& SegmentoQ() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "3"),
        Campo(9, 5, T::Numero, [](C c) { return c.Sequencia; }),
        Literal(14, "Q"),
        Literal(15, " "),
        Campo(16, 2, T::N, [](C c) { return Comando240(c); }),
        Campo(18, 1, T::N, [](C c) { return Inscricao240(c.Titulo.Sacado.TipoInscricao, "9"); }),
        Documento(19, 15, T::N, "CNPJ/CPF do sacado", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return c.Titulo.Sacado.NumeroCPFCGC; }),
        Campo(34, 40, T::A, [](C c) -> S { return c.Titulo.Sacado.Nome; }),
        Campo(74, 40, T::A, [](C c, std::string& s) { EnderecoSacado(c.Titulo, s); }),
        Campo(114, 15, T::A, [](C c) -> S { return c.Titulo.Sacado.Endereco->Bairro; }),
        Documento(129, 8, T::A0, "CEP do sacado", TMascaraDocumento::CEP,
                  [](C c) -> S { return c.Titulo.Sacado.Endereco->CEP; }),
        Campo(137, 15, T::A, [](C c) -> S { return c.Titulo.Sacado.Endereco->Cidade; }),
        Campo(152, 2, T::Ab, [](C c) -> S { return c.Titulo.Sacado.Endereco->Estado; }),
        Literal(154, "0"),
        Zeros(155, 15),
        Brancos(170, 71),
    };
    // Static, shared by every title.
    return l;
}

// Batch trailer: its count at 18 is the Sequencia given by the caller, the batch's record count;
// the totals fields after it are written as zeros and blanks.
const TLayout& TrailerLote240() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "5"),
        Brancos(9, 9),
        Campo(18, 6, T::Numero, [](C c) { return c.Sequencia; }),
        Zeros(24, 23),
        Brancos(47, 23),
        Zeros(70, 23),
        Brancos(93, 148),
    };
    // Static, built on first use.
    return l;
}

// File trailer: one batch ("000001" at 18) and the file's record count at 24, given as Sequencia
// by the caller.
const TLayout& TrailerArquivo240() {
    static const TLayout l{
        Literal(1, "104"), Literal(4, "9999"),    Literal(8, "9"),
        Brancos(9, 9),     Literal(18, "000001"), Campo(24, 6, T::Numero, [](C c) { return c.Sequencia; }),
        Brancos(30, 211),
    };
    // Static, built on first use.
    return l;
}

// ----- 240: return

TTipoOcorrencia Ocorrencia240(int codigo) {
    // Return occurrence of a T segment from its numeric code at 16. Two codes map to each of
    // refused (3, 30) and settled (6, 17); any code not listed, 0 among them, is
    // toRetornoOutrasOcorrencias, so a new code is read without error.
    switch (codigo) {
    case 2:
        return toRetornoRegistroConfirmado;
    case 3:
    case 30:
        return toRetornoRegistroRecusado;
    case 6:
    case 17:
        return toRetornoLiquidado;
    case 9:
        return toRetornoBaixado;
    case 12:
        return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13:
        return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14:
        return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19:
        return toRetornoRecebimentoInstrucaoProtestar;
    case 20:
        return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23:
        return toRetornoEncaminhadoACartorio;
    case 24:
        return toRetornoRetiradoDeCartorio;
    case 25:
        return toRetornoProtestado;
    case 26:
        return toRetornoComandoRecusado;
    case 27:
        return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28:
        return toRetornoDebitoTarifas;
    case 36:
        return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37:
        return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43:
        return toRetornoProtestoOuSustacaoEstornado;
    case 44:
        return toRetornoBaixaOuLiquidacaoEstornada;
    case 45:
        return toRetornoDadosAlterados;
    default:
        return toRetornoOutrasOcorrencias;
    }
}

const TLeitura& CedenteLido240() {
    static const TLeitura l{
        {1, 3, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->Banco.SetCodigo(std::string(s)); }},
        {18, 1, [](TcbTitulo& t, V s) { t.Cedente->TipoInscricao = InscricaoLida(s, "1", "2"); }},
        {19, 14, [](TcbTitulo& t, V s) { t.Cedente->NumeroCPFCGC = s; }},
        {33, 16, [](TcbTitulo& t, V s) { t.Cedente->CodigoCedente = s; }},
        {53, 5, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->CodigoAgencia = s; }},
        {58, 1, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->DigitoAgencia = s; }},
        {59, 12, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->NumeroConta = s; }},
        {71, 1, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->DigitoConta = s; }},
        {73, 30, [](TcbTitulo& t, V s) { t.Cedente->Nome = rtl::Trim(s); }},
    };
    // Static, read for every title.
    return l;
}

// Fields of the T segment: the occurrence code goes through LerNumero, so a non-numeric code fails
// naming the field; dates and amounts through their readers.
const TLeitura& SegmentoT() {
    static const TLeitura l{
        NumeroLido(16, 2, "código de ocorrência",
                   [](TcbTitulo& t, int c) { t.TipoOcorrencia = Ocorrencia240(c); }),
        {47, 10, [](TcbTitulo& t, V s) { t.NossoNumero = s; }},
        {59, 11, [](TcbTitulo& t, V s) { t.SeuNumero = s; }},
        {74, 8, [](TcbTitulo& t, V s) { t.DataVencimento = LerDataDDMMAAAA(s, 1); }},
        ValorLido(82, 15, &TcbTitulo::ValorDocumento),
        {133, 1, [](TcbTitulo& t, V s) { t.Sacado.TipoInscricao = InscricaoLida(s, "1", "2"); }},
        {134, 15, [](TcbTitulo& t, V s) { t.Sacado.NumeroCPFCGC = s; }},
        {149, 40, [](TcbTitulo& t, V s) { t.Sacado.Nome = rtl::Trim(s); }},
        ValorLido(199, 15, &TcbTitulo::ValorDespesaCobranca),
        {214, 10, [](TcbTitulo& t, V s) { t.MotivoRejeicaoComando = std::string(s); }},
    };
    // Static, read for every T segment.
    return l;
}

// Fields of the U segment: the amounts of interest, discount, abatement, IOF, other expenses and
// other credits, and the credit date (zeros or blanks give 0).
const TLeitura& SegmentoU() {
    static const TLeitura l{
        ValorLido(18, 15, &TcbTitulo::ValorMoraJuros),
        ValorLido(33, 15, &TcbTitulo::ValorDesconto),
        ValorLido(48, 15, &TcbTitulo::ValorAbatimento),
        ValorLido(63, 15, &TcbTitulo::ValorIOF),
        ValorLido(108, 15, &TcbTitulo::ValorOutrasDespesas),
        ValorLido(123, 15, &TcbTitulo::ValorOutrosCreditos),
        {146, 8, [](TcbTitulo& t, V s) { t.DataCredito = LerDataDDMMAAAA(s, 1); }},
    };
    // Static, read for every U segment.
    return l;
}

// ----- 400

// The title's instructions, two blanks between them, appended to Texto.
void Instrucoes(const TcbTitulo& t, std::string& Texto) {
    // Each instruction after the first is preceded by two blanks; with no instruction Texto is
    // left as it was.
    for (int i = 0; i < t.Instrucoes.Count(); ++i) {
        if (i > 0) Texto += "  ";
        Texto += t.Instrucoes[i];
    }
}

// Header of the 400 remittance: "01REMESSA01" at 1 to 11, agency and account of the first title,
// the bank code from the account, a six-character date, and the file number at 390. The sequence
// at 395 is the literal "000001", the header always being the first record.
const TLayout& Header400() {
    static const TLayout l{
        Literal(1, "01REMESSA01"),
        Campo(12, 15, T::A, [](C) { return "COBRANCA"; }),
        Campo(27, 4, T::N, "Agência",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(31, 11, T::N, "Conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(42, 1, T::Identificacao, "Dígito da conta",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Brancos(43, 4),
        Campo(47, 30, T::A, [](C c) -> S { return Primeiro(c).Cedente->Nome; }),
        Campo(77, 3, T::N, "Código do banco",
              [](C c) -> S { return Primeiro(c).Cedente->ContaBancaria->Banco.Codigo(); }),
        Campo(80, 15, T::A, [](C) { return "C ECON FEDERAL"; }),
        DataArquivo(95, "ddmmyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Brancos(101, 289),
        CampoArquivo(390, 5, T::Numero, "Número do arquivo", [](C c) { return c.Cobranca.NumeroArquivo; }),
        Literal(395, "000001"),
    };
    // Static, built on first use.
    return l;
}

// Detail of one title in the 400 remittance: assignor and payer inscriptions, our number with its
// check digit from the title, the instructions at 77 (30 characters), wallet, due date, amount and
// payer address. The sequence number at 395 is given by the caller (i+2 for title i).
const TLayout& Detalhe400() {
    static const TLayout l{
        Literal(1, "1"),
        Campo(2, 2, T::N, [](C c) { return Inscricao400(c.Titulo.Cedente->TipoInscricao); }),
        Documento(4, 14, T::N, "CNPJ/CPF do cedente", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return c.Titulo.Cedente->NumeroCPFCGC; }),
        Campo(18, 4, T::N, "Agência",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(22, 11, T::N, "Conta", [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->NumeroConta; }),
        Campo(33, 1, T::Identificacao, "Dígito da conta",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->DigitoConta; }),
        Brancos(34, 2),
        Literal(36, "00"),
        Campo(38, 25, T::Identificacao, "Seu número", [](C c) -> S { return c.Titulo.SeuNumero; }),
        Campo(63, 10, T::N, "Nosso número", [](C c) -> S { return c.Titulo.NossoNumero; }),
        Campo(73, 1, T::N, "Dígito do nosso número",
              [](C c, std::string& s) { s = c.Titulo.CalcularDigitoNossoNumero(); }),
        Brancos(74, 3),
        Campo(77, 30, T::A, [](C c, std::string& s) { Instrucoes(c.Titulo, s); }),
        Campo(107, 2, T::N, "Carteira", [](C c) -> S { return c.Titulo.Carteira; }),
        Literal(109, "01"),
        Campo(111, 10, T::Identificacao, "Seu número", [](C c) -> S { return c.Titulo.SeuNumero; }),
        Data(121, "ddmmyy", "Data de vencimento", [](C c) { return c.Titulo.DataVencimento; }),
        Campo(127, 13, T::Valor, "Valor do documento", [](C c) { return c.Titulo.ValorDocumento; }),
        Campo(140, 3, T::N, "Código do banco",
              [](C c) -> S { return c.Titulo.Cedente->ContaBancaria->Banco.Codigo(); }),
        Zeros(143, 5),
        Literal(148, "09"),
        Literal(150, "N"),
        Data(151, "ddmmyy", "Data de emissão", [](C c) { return c.Titulo.DataDocumento; }),
        Brancos(157, 4),
        Zeros(161, 58),
        Campo(219, 2, T::N, [](C c) { return Inscricao400(c.Titulo.Sacado.TipoInscricao); }),
        Documento(221, 14, T::N, "CNPJ/CPF do sacado", TMascaraDocumento::CPFouCNPJ,
                  [](C c) -> S { return c.Titulo.Sacado.NumeroCPFCGC; }),
        Campo(235, 40, T::A, [](C c) -> S { return c.Titulo.Sacado.Nome; }),
        Campo(275, 40, T::A, [](C c, std::string& s) { EnderecoSacado(c.Titulo, s); }),
        Campo(315, 12, T::A, [](C c) -> S { return c.Titulo.Sacado.Endereco->Bairro; }),
        Documento(327, 8, T::A0, "CEP do sacado", TMascaraDocumento::CEP,
                  [](C c) -> S { return c.Titulo.Sacado.Endereco->CEP; }),
        Campo(335, 15, T::A, [](C c) -> S { return c.Titulo.Sacado.Endereco->Cidade; }),
        Campo(350, 2, T::Ab, [](C c) -> S { return c.Titulo.Sacado.Endereco->Estado; }),
        Zeros(352, 16),
        Brancos(368, 22),
        Literal(390, "0000"),
        Literal(394, "1"),
        Campo(395, 6, T::Numero, [](C c) { return c.Sequencia; }),
    };
    // Static, shared by every detail.
    return l;
}

// Trailer of the 400 remittance: type 9, blanks, and its own sequence number, the file's record
// count.
const TLayout& Trailer400() {
    static const TLayout l{
        Literal(1, "9"),
        Brancos(2, 393),
        Campo(395, 6, T::Numero, [](C c) { return c.Sequencia; }),
    };
    // Static, built on first use.
    return l;
}

// Return occurrence of a 400 detail. Beyond the listed codes, 6 to 12 and 30 are data changes:
// code 9 gives toRetornoDadosAlterados, 13 or 0 toRetornoOutrasOcorrencias.
TTipoOcorrencia Ocorrencia400(int codigo) {
    switch (codigo) {
    case 1:
        return toRetornoRegistroConfirmado;
    case 2:
    case 23:
    case 24:
        return toRetornoBaixado;
    case 3:
        return toRetornoAbatimentoConcedido;
    case 4:
        return toRetornoAbatimentoCancelado;
    case 5:
        return toRetornoVencimentoAlterado;
    case 20:
        return toRetornoTituloEmSer;
    case 21:
    case 22:
        return toRetornoLiquidado;
    case 25:
        return toRetornoProtestado;
    case 26:
        return toRetornoEncaminhadoACartorio;
    case 27:
        return toRetornoProtestoSustado;
    case 28:
    case 29:
        return toRetornoProtestoOuSustacaoEstornado;
    case 31:
    case 32:
        return toRetornoDebitoTarifas;
    case 33:
        return toRetornoBaixaOuLiquidacaoEstornada;
    case 99:
        return toRetornoRegistroRecusado;
    default:
        // Checked only after the cases above, so 6 to 12 never collide with a listed code.
        if ((codigo >= 6 && codigo <= 12) || codigo == 30) return toRetornoDadosAlterados;
        return toRetornoOutrasOcorrencias;
    }
}

// Fields of a 400 return detail. The same three characters at 80 give both the occurrence (through
// LerNumero) and the rejection text kept as read.
const TLeitura& DetalheLido400() {
    static const TLeitura l{
        {2, 2, [](TcbTitulo& t, V s) { t.Cedente->TipoInscricao = InscricaoLida(s, "01", "02"); }},
        {4, 14, [](TcbTitulo& t, V s) { t.Cedente->NumeroCPFCGC = s; }},
        {18, 4, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->CodigoAgencia = s; }},
        {22, 11, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->NumeroConta = s; }},
        {33, 1, [](TcbTitulo& t, V s) { t.Cedente->ContaBancaria->DigitoConta = s; }},
        {38, 25, [](TcbTitulo& t, V s) { t.SeuNumero = s; }},
        {63, 10, [](TcbTitulo& t, V s) { t.NossoNumero = s; }},
        NumeroLido(80, 3, "código de ocorrência",
                   [](TcbTitulo& t, int c) { t.TipoOcorrencia = Ocorrencia400(c); }),
        {80, 3, [](TcbTitulo& t, V s) { t.MotivoRejeicaoComando = std::string(s); }},
        {107, 2, [](TcbTitulo& t, V s) { t.Carteira = s; }},
        ValorLido(153, 13, &TcbTitulo::ValorDocumento),
        ValorLido(176, 13, &TcbTitulo::ValorDespesaCobranca),
        ValorLido(215, 13, &TcbTitulo::ValorIOF),
        ValorLido(228, 13, &TcbTitulo::ValorAbatimento),
        ValorLido(241, 13, &TcbTitulo::ValorDesconto),
        ValorLido(267, 13, &TcbTitulo::ValorMoraJuros),
        ValorLido(280, 13, &TcbTitulo::ValorOutrosCreditos),
        {294, 6, [](TcbTitulo& t, V s) { t.DataCredito = LerDataDDMMAA(s, 1); }},
        {325, 30, [](TcbTitulo& t, V s) { t.Sacado.Nome = s; }},
    };
    // Static, read for every detail.
    return l;
}

} // namespace

// Sequence counters of the 240 remittance by name and width: the record in the batch (5 digits, as
// the segments write it), the batch total and the file total (6 digits, as the trailers write
// them). ConferirContadores gets them with the title count before any record is written.
const std::vector<TContador>& Contadores104CNAB240() {
    static const std::vector<TContador> c{{"número do registro no lote", 5, 2, 0},
                                          {"total de registros do lote", 6, 2, 2},
                                          {"total de registros do arquivo", 6, 2, 4}};
    return c;
}

// The 400 layout's single counter, the 6-digit record sequence at 395.
const std::vector<TContador>& Contadores104CNAB400() {
    static const std::vector<TContador> c{{"sequencial do registro", 6, 1, 2}};
    return c;
}

// Clears the list before building, so a call that throws after the clear leaves it without its old
// lines.
bool GerarRemessa104(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    // laOutro: nothing written, the list left as it is.
    if (ACobranca.LayoutArquivo != laCNAB240 && ACobranca.LayoutArquivo != laCNAB400) return false;
    // Reached only for the two layouts this bank writes.
    Remessa.Clear();
    // Adapter through which the records go into the string list.
    TSaidaLista lista(Remessa);
    return GerarRemessa104(ACobranca, lista);
}

// Picks the writer from the collection's layout; any other layout answers false with nothing
// written.
bool GerarRemessa104(TcbCobranca& ACobranca, TSaidaRemessa& Remessa) {
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        return GerarRemessa104CNAB240(ACobranca, Remessa);
    case laCNAB400:
        return GerarRemessa104CNAB400(ACobranca, Remessa);
    default:
        return false;
    }
}

// Wraps the list's lines as a splitter for the reader below.
bool LerRetorno104(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    TDivisorLista registros(Retorno);
    return LerRetorno104(ACobranca, registros);
}

// The titles are cleared first, so even a refused file leaves none from an earlier read.
bool LerRetorno104(TcbCobranca& ACobranca, TDivisor& Registros) {
    ACobranca.Titulos.Clear();
    std::string h;
    if (!Registros.Inicio(h)) Vazio();
    // The layout comes from the first line's length alone: 240 or 400 sets LayoutArquivo and reads
    // with that layout; any other length sets laOutro and raises naming the length.
    const int n = TamanhoRegistro(h);
    if (n == 240) {
        ACobranca.LayoutArquivo = laCNAB240;
        return LerRetorno104CNAB240(ACobranca, Registros);
    }
    if (n == 400) {
        ACobranca.LayoutArquivo = laCNAB400;
        return LerRetorno104CNAB400(ACobranca, Registros);
    }
    ACobranca.LayoutArquivo = laOutro;
    throw rtl::Exception(rtl::Format("Tamanho de registro inválido: %d", {n}));
}

// Same wrapping as for the dispatching writer, fixed to CNAB240.
bool GerarRemessa104CNAB240(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    Remessa.Clear();
    TSaidaLista lista(Remessa);
    return GerarRemessa104CNAB240(ACobranca, lista);
}

// Writes file header, batch header, a P and a Q for each title, the batch trailer and the file
// trailer. With n titles the file has 2n+4 records: for n=1, P is 1 and Q 2 in the batch, the
// batch trailer counts 4 and the file trailer 6.
bool GerarRemessa104CNAB240(TcbCobranca& ACobranca, TSaidaRemessa& Remessa) {
    const int n = ACobranca.Titulos.Count();
    // Checked before the first title is touched, since both headers take their fields from it.
    if (n == 0) throw rtl::Exception("Não há títulos para gerar remessa");
    // Done before any record, so a title count too large for a counter refuses the whole
    // remittance.
    ConferirContadores(Contadores104CNAB240(), n);
    // The bank code of each title is padded to 3 before the comparison, so "104" and a code given
    // without its zeros compare the same way.
    auto conferir = [&ACobranca](const TcbTitulo& t) {
        if (N(t.Cedente->ContaBancaria->Banco.Codigo(), 3) != kCodigo)
            throw rtl::Exception(rtl::Format("O título (%s) não pertence ao banco %s (%s)",
                                             {TituloDaRemessa(ACobranca, t), kCodigo, kNome}));
    };
    // The headers and trailers take their assignor data from the first title only.
    const TcbTitulo& primeiro = ACobranca.Titulos[0];
    conferir(primeiro);
    Remessa.Registro(HeaderArquivo240(), TContexto{ACobranca, primeiro, 0});
    Remessa.Registro(HeaderLote240(), TContexto{ACobranca, primeiro, 0});
    for (int i = 0; i < n; ++i) {
        // Called for title i before it is read and written.
        ACobranca.Titulos.Antecipar(i);
        const TcbTitulo& t = ACobranca.Titulos[i];
        conferir(t);
        // P and Q numbers follow the title's place: title i takes 2i+1 and 2i+2.
        Remessa.Registro(SegmentoP(), TContexto{ACobranca, t, 2 * i + 1});
        Remessa.Registro(SegmentoQ(), TContexto{ACobranca, t, 2 * i + 2});
    }
    // With Count() as the records written so far (two headers and 2n segments), the batch
    // trailer's count is 2n+2: its batch header, segments and itself.
    Remessa.Registro(TrailerLote240(), TContexto{ACobranca, primeiro, Remessa.Count()});
    // After the batch trailer Count() is 2n+3, and the +1 counts the file trailer itself.
    Remessa.Registro(TrailerArquivo240(), TContexto{ACobranca, primeiro, Remessa.Count() + 1});
    return true;
}

namespace {

// The framing of the 240-character return: one batch (0001) of this bank between the file's header and
// trailer, the details (type 3) of T, U and Y segments numbered in the batch.
const TEnquadramento& Enquadramento240() {
    // Framing of the 240 return: the file trailer (type 9) on the last line counts the file's
    // batches (1) and records, the batch trailer (type 5) on the second-to-last its batch's
    // records. The second line must be type 1; inside the batch, types 2 and 4 are passed over,
    // type 3 is a detail whose segment at 14 must be T, U or Y, and types 0, 1, 5 and 9 are
    // refused. The number at 9 (5 digits) is checked on type 3 only, and every batch record must
    // carry this bank at 1 and batch 0001 at 4.
    static const TEnquadramento e{
        .Leiaute = "CNAB240",
        .Tamanho = 240,
        .PosicaoTipo = 8,
        .PosicaoSegmento = 14,
        .Trailers = {{'9',
                      3,
                      "Retorno incompleto: falta o trailer do arquivo (registro tipo 9) na última linha",
                      false,
                      {{18, 6, "total de lotes do arquivo", 1, 0,
                        "O trailer do arquivo da linha %d conta %d lotes, mas o arquivo tem %d"},
                       {24, 6, "total de registros do arquivo", 0, 0,
                        "O trailer do arquivo da linha %d conta %d registros, mas o arquivo tem %d"}}},
                     {'5',
                      4,
                      "Retorno incompleto: falta o trailer do lote (registro tipo 5) na penúltima linha",
                      true,
                      {{18, 6, "total de registros do lote", 0, -1,
                        "O trailer do lote da linha %d conta %d registros, mas o lote tem %d"}}}},
        .TipoSegunda = '1',
        .SegundaErrada = "Registro do tipo \"%s\" na linha %d, onde o retorno CNAB240 tem o header do lote "
                         "(tipo 1)",
        .Meio = {{'3', TEnquadramento::TAcao::Detalhe, nullptr, "TUY"},
                 {'2', TEnquadramento::TAcao::Passar, nullptr, "TU"},
                 {'4', TEnquadramento::TAcao::Passar, nullptr, "TU"},
                 {'1', TEnquadramento::TAcao::Recusar,
                  "Retorno não lido: o arquivo tem mais de um lote (header de lote na linha %d), e o retorno "
                  "CNAB240 é lido com um lote só"},
                 {'5', TEnquadramento::TAcao::Recusar,
                  "Retorno não lido: o arquivo tem mais de um lote (trailer de lote na linha %d), e o "
                  "retorno CNAB240 é lido com um lote só"},
                 {'0', TEnquadramento::TAcao::Recusar,
                  "Registro header do arquivo (tipo 0) na linha %d, dentro do lote"},
                 {'9', TEnquadramento::TAcao::Recusar,
                  "Registro trailer do arquivo (tipo 9) na linha %d, dentro do lote"}},
        .SegmentoIndefinido = "Segmento \"%s\" na linha %d não é definido no retorno CNAB240",
        .SegmentoForaDoTipo =
            "Segmento %s na linha %d num registro do tipo %s: os segmentos T e U são registros de detalhe "
            "(tipo 3)",
        .PosicaoSequencia = 9,
        .TamanhoSequencia = 5,
        .NomeSequencia = "número do registro no lote",
        .DesvioSequencia = -2,
        .TiposSequencia = "3",
        .DoLote = {{1, 3, kCodigo, "Registro do banco \"%s\" na linha %d, num retorno do banco %s"},
                   {4, 4, "0001", "Registro do lote \"%s\" na linha %d, dentro do lote %s"}},
    };
    // Static, shared by every 240 read.
    return e;
}

// Declared here so LerRetorno104CNAB240 can hand over the reader once the header and batch checks
// have passed.
void LerTitulos240(TcbCobranca& ACobranca, TLeitorRegistros& registros, const std::string& h);

} // namespace

// Wraps the list's lines as a splitter.
bool LerRetorno104CNAB240(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    TDivisorLista registros(Retorno);
    return LerRetorno104CNAB240(ACobranca, registros);
}

// Direct 240 reader: like the dispatcher, it clears the titles and sets laOutro before refusing a
// first line of another length.
bool LerRetorno104CNAB240(TcbCobranca& ACobranca, TDivisor& Registros) {
    ACobranca.Titulos.Clear();
    std::string inicio;
    if (!Registros.Inicio(inicio)) Vazio();
    if (TamanhoRegistro(inicio) != 240) {
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(
            rtl::Format("Tamanho de registro diferente de 240 caracteres. Tamanho = %d caracteres",
                        {TamanhoRegistro(inicio)}));
    }
    ACobranca.LayoutArquivo = laCNAB240;
    TLeitorRegistros registros(Enquadramento240(), Registros, ACobranca);
    // The file header, kept for the checks below and for the assignor fields every title reads
    // from it.
    const std::string h = registros.Primeira();
    // Position 143 is the file code: a return carries "2", so a remittance, whose header writes
    // "1", is refused here.
    if (Trecho(h, 143, 1) != "2")
        throw rtl::Exception(ACobranca.NomeArquivo +
                             " não é um arquivo de retorno de cobrança com layout CNAB240");
    // Bank and record type are checked after the file code, so a 240 remittance is refused as no
    // return before any bank check.
    if (Trecho(h, 1, 3) != kCodigo) OutroBanco();
    if (Trecho(h, 8, 1) != "0")
        throw rtl::Exception(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
    // The titles of a file take the file date and number of its one batch header: a batch header or
    // trailer between it and the closing trailers is a second batch, which this reader does not take, as
    // is a record of the batch naming another batch or bank.
    TRegistro r;
    // The batch header must be the next record and read "T01" at 9 to 11; a remittance batch
    // header ("R01") or no record at all is refused.
    if (!registros.Proxima(r) || Trecho(r.Linha, 9, 3) != "T01")
        throw rtl::Exception("Este não é um lote de retorno de cobrança");
    // Done before any title is read, so a file with a missing or wrong trailer yields no title.
    registros.ConferirExtremos();
    // A copy of the batch header's text, for the file date and number read inside Ler.
    const std::string lote(r.Linha);
    return registros.Ler([&] {
        NaPosicao(2, 192, [&] { ACobranca.DataArquivo = LerDataDDMMAAAA(lote, 192); });
        ACobranca.NumeroArquivo = LerNumeroNa(lote, 2, 184, 8, "número do arquivo");
        LerTitulos240(ACobranca, registros, h);
        return true;
    });
}

namespace {

// The titles of a 240 return after its batch header: each T segment is one title, completed by the U
// segment right after it; the other records of the batch (Y segments, records of types 2 and 4) are no
// title and are passed over. A T is read once its U is there.
void LerTitulos240(TcbCobranca& ACobranca, TLeitorRegistros& registros, const std::string& h) {
    // One title reused for every record pair: the T, header and U tables overwrite its fields
    // before each Add.
    TcbTitulo w;
    TRegistro r;
    std::string t;  // the T segment waiting for its U
    int linhaT = 0; // its line, 0 when none waits
    // Records come in file order with their line numbers; a detail carries its segment letter, any
    // other record reads as segment '\0'.
    while (registros.Proxima(r)) {
        const char segmento = r.Detalhe ? r.Segmento : '\0';
        // Once a T waits, the next record must be its U: a second T, a Y or a record of another
        // type stops the read naming the T's line.
        if (linhaT != 0 && segmento != 'U')
            throw rtl::Exception(
                rtl::Format("Segmento T na linha %d sem o segmento U depois dele", {linhaT}));
        if (segmento == 'T') {
            t.assign(r.Linha);
            linhaT = r.Numero;
            continue;
        }
        // Y segments and the non-detail records of types 2 and 4 pass through here without
        // touching the title.
        if (segmento != 'U') continue;
        if (linhaT == 0)
            throw rtl::Exception(
                rtl::Format("Segmento U na linha %d sem o segmento T antes dele", {r.Numero}));
        // What the U fills belongs to this title only.
        w.ValorMoraJuros = w.ValorDesconto = w.ValorAbatimento = w.ValorIOF = kZero;
        w.ValorOutrasDespesas = w.ValorOutrosCreditos = kZero;
        w.DataCredito = 0;
        // T first, then the header, then U, each error naming its own line: linhaT for T, 1 for
        // the header, the U's number carried in r.
        LerRegistro(SegmentoT(), t, w, linhaT);
        LerRegistro(CedenteLido240(), h, w, 1);
        LerRegistro(SegmentoU(), r, w);
        // Cleared only after the three reads succeed, then the title is added.
        linhaT = 0;
        ACobranca.Titulos.Add(w);
    }
}

} // namespace

// Same wrapping as the 240 writer, fixed to CNAB400.
bool GerarRemessa104CNAB400(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    Remessa.Clear();
    TSaidaLista lista(Remessa);
    return GerarRemessa104CNAB400(ACobranca, lista);
}

// Writes the header (sequence 1), one detail per title (i+2), and the trailer (n+2): with three
// titles the details are 2, 3 and 4 and the trailer 5.
bool GerarRemessa104CNAB400(TcbCobranca& ACobranca, TSaidaRemessa& Remessa) {
    const int n = ACobranca.Titulos.Count();
    // The count is checked against the 6-digit sequence before the header is written.
    ConferirContadores(Contadores104CNAB400(), n);
    Remessa.Registro(Header400(), TContexto{ACobranca, ACobranca.Titulos[0], 1});
    for (int i = 0; i < n; ++i) {
        ACobranca.Titulos.Antecipar(i);
        const TcbTitulo& t = ACobranca.Titulos[i];
        // The bank code is padded to 3 before the comparison, as in the 240 writer.
        if (N(t.Cedente->ContaBancaria->Banco.Codigo(), 3) != kCodigo)
            throw rtl::Exception(rtl::Format("Titulo não pertence ao banco %s - %s - %s",
                                             {kCodigo, kNome, TituloDaRemessa(ACobranca, t)}));
        // The layout carries the registration command only: any other would reach the bank as a new title.
        if (t.TipoOcorrencia != toRemessaRegistrar)
            throw rtl::Exception("Ocorrência inválida em remessa - " + TituloDaRemessa(ACobranca, t));
        // The detail is written only after both checks pass for this title.
        Remessa.Registro(Detalhe400(), TContexto{ACobranca, t, i + 2});
    }
    // The trailer's context takes the first title only because TContexto needs one; its fields
    // read just the sequence.
    Remessa.Registro(Trailer400(), TContexto{ACobranca, ACobranca.Titulos[0], n + 2});
    return true;
}

// Wraps the list's lines as a splitter.
bool LerRetorno104CNAB400(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    TDivisorLista registros(Retorno);
    return LerRetorno104CNAB400(ACobranca, registros);
}

// Direct 400 reader: the titles are cleared first, and a first line of another length sets laOutro
// before the refusal.
bool LerRetorno104CNAB400(TcbCobranca& ACobranca, TDivisor& Registros) {
    ACobranca.Titulos.Clear();
    std::string inicio;
    if (!Registros.Inicio(inicio)) Vazio();
    if (TamanhoRegistro(inicio) != 400) {
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(
            rtl::Format("Tamanho de registro diferente de 400 caracteres. Tamanho = %d caracteres",
                        {TamanhoRegistro(inicio)}));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    TLeitorRegistros registros(Enquadramento400(), Registros, ACobranca);
    // The file header, checked before any framing of the rest.
    const std::string h = registros.Primeira();
    // A return header starts with "02RETORNO01COBRANCA"; a 400 remittance ("01REMESSA01...") fails
    // here before the bank check.
    if (Trecho(h, 1, 19) != "02RETORNO01COBRANCA")
        throw rtl::Exception(ACobranca.NomeArquivo +
                             " não é um arquivo de retorno de cobrança com layout CNAB400");
    // The bank code sits at 77 to 79, where Header400 writes it.
    if (Trecho(h, 77, 3) != kCodigo) OutroBanco();
    // Checks the file's first and last records before any title is read.
    registros.ConferirExtremos();
    return registros.Ler([&] {
        // Taken once from the header and set on every title, since the detail carries no assignor
        // name.
        const std::string nomeCedente = rtl::Trim(Trecho(h, 47, 30));
        NaPosicao(1, 95, [&] { ACobranca.DataArquivo = LerDataDDMMAA(h, 95); });
        ACobranca.NumeroArquivo = LerNumeroNa(h, 1, 390, 5, "número do arquivo");
        TcbTitulo w;
        TRegistro r;
        // Only detail records become titles; the header and trailer framed by Enquadramento400 are
        // passed over.
        while (registros.Proxima(r)) {
            if (!r.Detalhe) continue;
            LerRegistro(DetalheLido400(), r, w);
            // The detail carries no bank code of its own, so every title gets this bank's code
            // after its fields are read.
            w.Cedente->ContaBancaria->Banco.SetCodigo(kCodigo);
            w.Cedente->Nome = nomeCedente;
            // Added after the detail fields and the header's values are all set on the reused
            // title.
            ACobranca.Titulos.Add(w);
        }
        return true;
    });
}

} // namespace boleto::cnab
