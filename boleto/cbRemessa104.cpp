#include "boleto/cbRemessa104.h"

#include "boleto/cbRemessa.h"
#include "platform/rtl/SysUtils.h"

#include <charconv>
#include <cmath>

namespace boleto::cnab {

namespace {

using T = TTipoCampo;
using C = const TContexto&;
using S = const std::string&;

constexpr const char* kCodigo = "104";
constexpr const char* kNome = "Caixa Econ. Federal";

const TcbTitulo& Primeiro(C c) {
    return c.Cobranca.Titulos[0];
}

std::string N(const std::string& x, int n) {
    return FormatarCampo(x, n, false, '0');
}

[[noreturn]] void Vazio() {
    throw rtl::Exception("O retorno está vazio. Não há dados para processar");
}

[[noreturn]] void OutroBanco() {
    throw rtl::Exception(rtl::Format("Este não é um retorno de cobrança do banco %s - %s", {kCodigo, kNome}));
}

TTipoInscricao InscricaoLida(S s, S pf, S pj) {
    return s == pf ? tiPessoaFisica : s == pj ? tiPessoaJuridica : tiOutro;
}

std::string Inscricao240(TTipoInscricao t, const char* outro) {
    return t == tiPessoaFisica ? "1" : t == tiPessoaJuridica ? "2" : outro;
}

std::string Inscricao400(TTipoInscricao t) {
    return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03";
}

// Modulo 11 (base 9) over agency (5) and account (12), the digits their fields write.
std::string DigitoAgenciaConta(const TcbTitulo& t) {
    const auto& conta = *t.Cedente->ContaBancaria;
    return Modulo11(N(SemPontuacao(conta.CodigoAgencia), 5) + N(SemPontuacao(conta.NumeroConta), 12), 9,
                    false);
}

// The title's nosso número check digit over the digits its field writes (the punctuation typed inside the
// number left out, as the field leaves it out).
std::string DigitoNossoNumero(const TcbTitulo& t) {
    const std::string digitos = SemPontuacao(t.NossoNumero);
    if (digitos == t.NossoNumero) return t.CalcularDigitoNossoNumero();
    TcbTitulo copia;
    copia.Assign(t);
    copia.NossoNumero = digitos;
    return copia.CalcularDigitoNossoNumero();
}

std::string Comando240(const TcbTitulo& t) {
    switch (t.TipoOcorrencia) {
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
        throw rtl::Exception(rtl::Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                                         {t.NossoNumero, t.SeuNumero}));
    }
}

std::string Emissao240(const TcbTitulo& t) {
    switch (t.EmissaoBoleto) {
    case ebBancoEmite:
        return "11";
    case ebClienteEmite:
        return "22";
    case ebBancoReemite:
        return "41";
    case ebBancoNaoReemite:
        return "52";
    }
    throw rtl::Exception(rtl::Format(
        "Identificação inválida de emissão de boleto em remessa - Nosso número: %s / Seu número: %s",
        {t.NossoNumero, t.SeuNumero}));
}

std::string Especie240(TEspecieDocumento e) {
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

// Whole days between two date-times, either order. A difference that is no number or beyond any day count
// is given as it is (never converted to an integer), and the field refuses it.
std::string Dias(rtl::TDateTime a, rtl::TDateTime b) {
    const double d = std::fabs(a - b);
    if (!(d < 1e9)) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    }
    return std::to_string(static_cast<long long>(std::trunc(d)));
}

const rtl::Currency kZero{};

// ----- 240: remittance

const TLayout& HeaderArquivo240() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0000"),
        Literal(8, "0"),
        Brancos(9, 9),
        Campo(18, 1, T::N, [](C c) { return Inscricao240(Primeiro(c).Cedente->TipoInscricao, "3"); }),
        Campo(19, 14, T::N, "CNPJ/CPF do cedente", [](C c) { return Primeiro(c).Cedente->NumeroCPFCGC; }),
        Campo(33, 16, T::N, "Código do cedente", [](C c) { return Primeiro(c).Cedente->CodigoCedente; }),
        Brancos(49, 4),
        Campo(53, 5, T::N, "Agência", [](C c) { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(58, 1, T::N, "Dígito da agência",
              [](C c) { return Primeiro(c).Cedente->ContaBancaria->DigitoAgencia; }),
        Campo(59, 12, T::N, "Conta", [](C c) { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(71, 1, T::N, "Dígito da conta",
              [](C c) { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Campo(72, 1, T::N, "Dígito da agência e conta", [](C c) { return DigitoAgenciaConta(Primeiro(c)); }),
        Campo(73, 30, T::A, [](C c) { return Primeiro(c).Cedente->Nome; }),
        Campo(103, 30, T::A, [](C) { return std::string("CAIXA ECONOMICA FEDERAL"); }),
        Brancos(133, 10),
        Literal(143, "1"),
        DataArquivo(144, "ddmmyyyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Hora(152, [](C c) { return c.Cobranca.DataArquivo; }),
        CampoArquivo(158, 6, T::Numero, "Número do arquivo",
                     [](C c) { return std::to_string(c.Cobranca.NumeroArquivo); }),
        Literal(164, "030"),
        Zeros(167, 5),
        Brancos(172, 20),
        Campo(192, 20, T::A,
              [](C c) {
                  return std::string(c.Cobranca.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : "");
              }),
        Brancos(212, 29),
    };
    return l;
}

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
        Campo(19, 15, T::N, "CNPJ/CPF do cedente", [](C c) { return Primeiro(c).Cedente->NumeroCPFCGC; }),
        Campo(34, 16, T::N, "Código do cedente", [](C c) { return Primeiro(c).Cedente->CodigoCedente; }),
        Brancos(50, 4),
        Campo(54, 5, T::N, "Agência", [](C c) { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(59, 1, T::N, "Dígito da agência",
              [](C c) { return Primeiro(c).Cedente->ContaBancaria->DigitoAgencia; }),
        Campo(60, 12, T::N, "Conta", [](C c) { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(72, 1, T::N, "Dígito da conta",
              [](C c) { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Campo(73, 1, T::N, "Dígito da agência e conta", [](C c) { return DigitoAgenciaConta(Primeiro(c)); }),
        Campo(74, 30, T::A, [](C c) { return Primeiro(c).Cedente->Nome; }),
        Brancos(104, 80),
        CampoArquivo(184, 8, T::Numero, "Número do arquivo",
                     [](C c) { return std::to_string(c.Cobranca.NumeroArquivo); }),
        DataArquivo(192, "ddmmyyyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Brancos(200, 41),
    };
    return l;
}

bool Positivo(rtl::Currency v) {
    return v > kZero;
}

const TLayout& SegmentoP() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "3"),
        Campo(9, 5, T::Numero, [](C c) { return std::to_string(c.Sequencia); }),
        Literal(14, "P"),
        Literal(15, " "),
        Campo(16, 2, T::N, [](C c) { return Comando240(c.Titulo); }),
        Campo(18, 5, T::N, "Agência", [](C c) { return c.Titulo.Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(23, 1, T::N, "Dígito da agência",
              [](C c) { return c.Titulo.Cedente->ContaBancaria->DigitoAgencia; }),
        Campo(24, 12, T::N, "Conta", [](C c) { return c.Titulo.Cedente->ContaBancaria->NumeroConta; }),
        Campo(36, 1, T::N, "Dígito da conta", [](C c) { return c.Titulo.Cedente->ContaBancaria->DigitoConta; }),
        Campo(37, 1, T::N, "Dígito da agência e conta", [](C c) { return DigitoAgenciaConta(c.Titulo); }),
        Brancos(38, 9),
        Campo(47, 11, T::N, "Nosso número", [](C c) { return c.Titulo.NossoNumero; }),
        Literal(58, "111"),
        Campo(61, 2, T::N, [](C c) { return Emissao240(c.Titulo); }),
        Campo(63, 11, T::IdentificacaoN, "Seu número", [](C c) { return c.Titulo.SeuNumero; }),
        Brancos(74, 4),
        Data(78, "ddmmyyyy", "Data de vencimento", [](C c) { return c.Titulo.DataVencimento; }),
        Campo(86, 15, T::Valor, "Valor do documento", [](C c) { return c.Titulo.ValorDocumento; }),
        Zeros(101, 5),
        Literal(106, " "),
        Campo(107, 2, T::N, [](C c) { return Especie240(c.Titulo.EspecieDocumento); }),
        Campo(109, 1, T::A, [](C c) { return std::string(c.Titulo.AceiteDocumento == adSim ? "A" : "N"); }),
        Data(110, "ddmmyyyy", "Data de emissão", [](C c) { return c.Titulo.DataDocumento; }),
        Campo(118, 1, T::N, [](C c) { return std::string(Positivo(c.Titulo.ValorMoraJuros) ? "1" : "4"); }),
        DataOpcional(119, "ddmmyyyy", "Data de juros de mora",
                     [](C c) {
                         return Positivo(c.Titulo.ValorMoraJuros) ? c.Titulo.DataMoraJuros
                                                                  : rtl::TDateTime{0};
                     }),
        Campo(127, 15, T::Valor, "Valor de juros de mora",
              [](C c) { return Positivo(c.Titulo.ValorMoraJuros) ? c.Titulo.ValorMoraJuros : kZero; }),
        Campo(142, 1, T::N, [](C c) { return std::string(Positivo(c.Titulo.ValorDesconto) ? "1" : "0"); }),
        DataOpcional(
            143, "ddmmyyyy", "Data de desconto",
            [](C c) { return Positivo(c.Titulo.ValorDesconto) ? c.Titulo.DataDesconto : rtl::TDateTime{0}; }),
        Campo(151, 15, T::Valor, "Valor do desconto",
              [](C c) { return Positivo(c.Titulo.ValorDesconto) ? c.Titulo.ValorDesconto : kZero; }),
        Campo(166, 15, T::Valor, "Valor do IOF", [](C c) { return c.Titulo.ValorIOF; }),
        Campo(181, 15, T::Valor, "Valor do abatimento", [](C c) { return c.Titulo.ValorAbatimento; }),
        Campo(196, 25, T::Identificacao, "Seu número", [](C c) { return c.Titulo.SeuNumero; }),
        Campo(221, 1, T::N,
              [](C c) { return std::string(c.Titulo.DataVencimento >= c.Titulo.DataProtesto ? "3" : "1"); }),
        Campo(222, 2, T::Numero, "Prazo de protesto",
              [](C c) {
                  const auto& t = c.Titulo;
                  return t.DataVencimento >= t.DataProtesto ? std::string("0")
                                                            : Dias(t.DataVencimento, t.DataProtesto);
              }),
        Campo(224, 1, T::N,
              [](C c) { return std::string(c.Titulo.DataVencimento >= c.Titulo.DataBaixa ? "2" : "1"); }),
        Campo(225, 3, T::Numero, "Prazo de baixa",
              [](C c) {
                  const auto& t = c.Titulo;
                  return t.DataVencimento >= t.DataBaixa ? std::string("0")
                                                         : Dias(t.DataVencimento, t.DataBaixa);
              }),
        Literal(228, "09"),
        Brancos(230, 11),
    };
    return l;
}

const TLayout& SegmentoQ() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "3"),
        Campo(9, 5, T::Numero, [](C c) { return std::to_string(c.Sequencia); }),
        Literal(14, "Q"),
        Literal(15, " "),
        Campo(16, 2, T::N, [](C c) { return Comando240(c.Titulo); }),
        Campo(18, 1, T::N, [](C c) { return Inscricao240(c.Titulo.Sacado.TipoInscricao, "9"); }),
        Campo(19, 15, T::N, "CNPJ/CPF do sacado", [](C c) { return c.Titulo.Sacado.NumeroCPFCGC; }),
        Campo(34, 40, T::A, [](C c) { return c.Titulo.Sacado.Nome; }),
        Campo(74, 40, T::A, [](C c) { return EnderecoSacado(c.Titulo); }),
        Campo(114, 15, T::A, [](C c) { return c.Titulo.Sacado.Endereco->Bairro; }),
        Campo(129, 8, T::A0, "CEP do sacado", [](C c) { return c.Titulo.Sacado.Endereco->CEP.str(); }),
        Campo(137, 15, T::A, [](C c) { return c.Titulo.Sacado.Endereco->Cidade; }),
        Campo(152, 2, T::Ab, [](C c) { return c.Titulo.Sacado.Endereco->Estado.str(); }),
        Literal(154, "0"),
        Zeros(155, 15),
        Brancos(170, 71),
    };
    return l;
}

const TLayout& TrailerLote240() {
    static const TLayout l{
        Literal(1, "104"),
        Literal(4, "0001"),
        Literal(8, "5"),
        Brancos(9, 9),
        Campo(18, 6, T::Numero, [](C c) { return std::to_string(c.Sequencia); }),
        Zeros(24, 23),
        Brancos(47, 23),
        Zeros(70, 23),
        Brancos(93, 148),
    };
    return l;
}

const TLayout& TrailerArquivo240() {
    static const TLayout l{
        Literal(1, "104"),     Literal(4, "9999"),
        Literal(8, "9"),       Brancos(9, 9),
        Literal(18, "000001"), Campo(24, 6, T::Numero, [](C c) { return std::to_string(c.Sequencia); }),
        Brancos(30, 211),
    };
    return l;
}

// ----- 240: return

TTipoOcorrencia Ocorrencia240(int codigo) {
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
        {1, 3, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->Banco.SetCodigo(s); }},
        {18, 1, [](TcbTitulo& t, S s) { t.Cedente->TipoInscricao = InscricaoLida(s, "1", "2"); }},
        {19, 14, [](TcbTitulo& t, S s) { t.Cedente->NumeroCPFCGC = s; }},
        {33, 16, [](TcbTitulo& t, S s) { t.Cedente->CodigoCedente = s; }},
        {53, 5, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->CodigoAgencia = s; }},
        {58, 1, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->DigitoAgencia = s; }},
        {59, 12, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->NumeroConta = s; }},
        {71, 1, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->DigitoConta = s; }},
        {73, 30, [](TcbTitulo& t, S s) { t.Cedente->Nome = rtl::Trim(s); }},
    };
    return l;
}

const TLeitura& SegmentoT() {
    static const TLeitura l{
        NumeroLido(16, 2, "código de ocorrência",
                   [](TcbTitulo& t, int c) { t.TipoOcorrencia = Ocorrencia240(c); }),
        {47, 10, [](TcbTitulo& t, S s) { t.NossoNumero = s; }},
        {59, 11, [](TcbTitulo& t, S s) { t.SeuNumero = s; }},
        {74, 8, [](TcbTitulo& t, S s) { t.DataVencimento = LerDataDDMMAAAA(s, 1); }},
        ValorLido(82, 15, &TcbTitulo::ValorDocumento),
        {133, 1, [](TcbTitulo& t, S s) { t.Sacado.TipoInscricao = InscricaoLida(s, "1", "2"); }},
        {134, 15, [](TcbTitulo& t, S s) { t.Sacado.NumeroCPFCGC = s; }},
        {149, 40, [](TcbTitulo& t, S s) { t.Sacado.Nome = rtl::Trim(s); }},
        ValorLido(199, 15, &TcbTitulo::ValorDespesaCobranca),
        {214, 10, [](TcbTitulo& t, S s) { t.MotivoRejeicaoComando = s; }},
    };
    return l;
}

const TLeitura& SegmentoU() {
    static const TLeitura l{
        ValorLido(18, 15, &TcbTitulo::ValorMoraJuros),
        ValorLido(33, 15, &TcbTitulo::ValorDesconto),
        ValorLido(48, 15, &TcbTitulo::ValorAbatimento),
        ValorLido(63, 15, &TcbTitulo::ValorIOF),
        ValorLido(108, 15, &TcbTitulo::ValorOutrasDespesas),
        ValorLido(123, 15, &TcbTitulo::ValorOutrosCreditos),
        {146, 8, [](TcbTitulo& t, S s) { t.DataCredito = LerDataDDMMAAAA(s, 1); }},
    };
    return l;
}

// ----- 400

std::string Instrucoes(const TcbTitulo& t) {
    std::string r;
    for (int i = 0; i < t.Instrucoes.Count(); ++i) {
        if (i > 0) r += "  ";
        r += t.Instrucoes[i];
    }
    return r;
}

const TLayout& Header400() {
    static const TLayout l{
        Literal(1, "01REMESSA01"),
        Campo(12, 15, T::A, [](C) { return std::string("COBRANCA"); }),
        Campo(27, 4, T::N, "Agência", [](C c) { return Primeiro(c).Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(31, 11, T::N, "Conta", [](C c) { return Primeiro(c).Cedente->ContaBancaria->NumeroConta; }),
        Campo(42, 1, T::Identificacao, "Dígito da conta",
              [](C c) { return Primeiro(c).Cedente->ContaBancaria->DigitoConta; }),
        Brancos(43, 4),
        Campo(47, 30, T::A, [](C c) { return Primeiro(c).Cedente->Nome; }),
        Campo(77, 3, T::N, "Código do banco",
              [](C c) { return Primeiro(c).Cedente->ContaBancaria->Banco.Codigo(); }),
        Campo(80, 15, T::A, [](C) { return std::string("C ECON FEDERAL"); }),
        DataArquivo(95, "ddmmyy", [](C c) { return c.Cobranca.DataArquivo; }),
        Brancos(101, 289),
        CampoArquivo(390, 5, T::Numero, "Número do arquivo",
                     [](C c) { return std::to_string(c.Cobranca.NumeroArquivo); }),
        Literal(395, "000001"),
    };
    return l;
}

const TLayout& Detalhe400() {
    static const TLayout l{
        Literal(1, "1"),
        Campo(2, 2, T::N, [](C c) { return Inscricao400(c.Titulo.Cedente->TipoInscricao); }),
        Campo(4, 14, T::N, "CNPJ/CPF do cedente", [](C c) { return c.Titulo.Cedente->NumeroCPFCGC; }),
        Campo(18, 4, T::N, "Agência", [](C c) { return c.Titulo.Cedente->ContaBancaria->CodigoAgencia; }),
        Campo(22, 11, T::N, "Conta", [](C c) { return c.Titulo.Cedente->ContaBancaria->NumeroConta; }),
        Campo(33, 1, T::Identificacao, "Dígito da conta",
              [](C c) { return c.Titulo.Cedente->ContaBancaria->DigitoConta; }),
        Brancos(34, 2),
        Literal(36, "00"),
        Campo(38, 25, T::Identificacao, "Seu número", [](C c) { return c.Titulo.SeuNumero; }),
        Campo(63, 10, T::N, "Nosso número", [](C c) { return c.Titulo.NossoNumero; }),
        Campo(73, 1, T::N, "Dígito do nosso número", [](C c) { return DigitoNossoNumero(c.Titulo); }),
        Brancos(74, 3),
        Campo(77, 30, T::A, [](C c) { return Instrucoes(c.Titulo); }),
        Campo(107, 2, T::N, "Carteira", [](C c) { return c.Titulo.Carteira; }),
        Literal(109, "01"),
        Campo(111, 10, T::Identificacao, "Seu número", [](C c) { return c.Titulo.SeuNumero; }),
        Data(121, "ddmmyy", "Data de vencimento", [](C c) { return c.Titulo.DataVencimento; }),
        Campo(127, 13, T::Valor, "Valor do documento", [](C c) { return c.Titulo.ValorDocumento; }),
        Campo(140, 3, T::N, "Código do banco",
              [](C c) { return c.Titulo.Cedente->ContaBancaria->Banco.Codigo(); }),
        Zeros(143, 5),
        Literal(148, "09"),
        Literal(150, "N"),
        Data(151, "ddmmyy", "Data de emissão", [](C c) { return c.Titulo.DataDocumento; }),
        Brancos(157, 4),
        Zeros(161, 58),
        Campo(219, 2, T::N, [](C c) { return Inscricao400(c.Titulo.Sacado.TipoInscricao); }),
        Campo(221, 14, T::N, "CNPJ/CPF do sacado", [](C c) { return c.Titulo.Sacado.NumeroCPFCGC; }),
        Campo(235, 40, T::A, [](C c) { return c.Titulo.Sacado.Nome; }),
        Campo(275, 40, T::A, [](C c) { return EnderecoSacado(c.Titulo); }),
        Campo(315, 12, T::A, [](C c) { return c.Titulo.Sacado.Endereco->Bairro; }),
        Campo(327, 8, T::A0, "CEP do sacado", [](C c) { return c.Titulo.Sacado.Endereco->CEP.str(); }),
        Campo(335, 15, T::A, [](C c) { return c.Titulo.Sacado.Endereco->Cidade; }),
        Campo(350, 2, T::Ab, [](C c) { return c.Titulo.Sacado.Endereco->Estado.str(); }),
        Zeros(352, 16),
        Brancos(368, 22),
        Literal(390, "0000"),
        Literal(394, "1"),
        Campo(395, 6, T::Numero, [](C c) { return std::to_string(c.Sequencia); }),
    };
    return l;
}

const TLayout& Trailer400() {
    static const TLayout l{
        Literal(1, "9"),
        Brancos(2, 393),
        Campo(395, 6, T::Numero, [](C c) { return std::to_string(c.Sequencia); }),
    };
    return l;
}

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
        if ((codigo >= 6 && codigo <= 12) || codigo == 30) return toRetornoDadosAlterados;
        return toRetornoOutrasOcorrencias;
    }
}

const TLeitura& DetalheLido400() {
    static const TLeitura l{
        {2, 2, [](TcbTitulo& t, S s) { t.Cedente->TipoInscricao = InscricaoLida(s, "01", "02"); }},
        {4, 14, [](TcbTitulo& t, S s) { t.Cedente->NumeroCPFCGC = s; }},
        {18, 4, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->CodigoAgencia = s; }},
        {22, 11, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->NumeroConta = s; }},
        {33, 1, [](TcbTitulo& t, S s) { t.Cedente->ContaBancaria->DigitoConta = s; }},
        {38, 25, [](TcbTitulo& t, S s) { t.SeuNumero = s; }},
        {63, 10, [](TcbTitulo& t, S s) { t.NossoNumero = s; }},
        NumeroLido(80, 3, "código de ocorrência",
                   [](TcbTitulo& t, int c) { t.TipoOcorrencia = Ocorrencia400(c); }),
        {80, 3, [](TcbTitulo& t, S s) { t.MotivoRejeicaoComando = s; }},
        {107, 2, [](TcbTitulo& t, S s) { t.Carteira = s; }},
        ValorLido(153, 13, &TcbTitulo::ValorDocumento),
        ValorLido(176, 13, &TcbTitulo::ValorDespesaCobranca),
        ValorLido(215, 13, &TcbTitulo::ValorIOF),
        ValorLido(228, 13, &TcbTitulo::ValorAbatimento),
        ValorLido(241, 13, &TcbTitulo::ValorDesconto),
        ValorLido(267, 13, &TcbTitulo::ValorMoraJuros),
        ValorLido(280, 13, &TcbTitulo::ValorOutrosCreditos),
        {294, 6, [](TcbTitulo& t, S s) { t.DataCredito = LerDataDDMMAA(s, 1); }},
        {325, 30, [](TcbTitulo& t, S s) { t.Sacado.Nome = s; }},
    };
    return l;
}

} // namespace

const std::vector<TContador>& Contadores104CNAB240() {
    static const std::vector<TContador> c{{"número do registro no lote", 5, 2, 0},
                                          {"total de registros do lote", 6, 2, 2},
                                          {"total de registros do arquivo", 6, 2, 4}};
    return c;
}

const std::vector<TContador>& Contadores104CNAB400() {
    static const std::vector<TContador> c{{"sequencial do registro", 6, 1, 2}};
    return c;
}

bool GerarRemessa104(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        return GerarRemessa104CNAB240(ACobranca, Remessa);
    case laCNAB400:
        return GerarRemessa104CNAB400(ACobranca, Remessa);
    default:
        return false;
    }
}

bool LerRetorno104(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) Vazio();
    const int n = TamanhoRegistro(Retorno[0]);
    if (n == 240) {
        ACobranca.LayoutArquivo = laCNAB240;
        return LerRetorno104CNAB240(ACobranca, Retorno);
    }
    if (n == 400) {
        ACobranca.LayoutArquivo = laCNAB400;
        return LerRetorno104CNAB400(ACobranca, Retorno);
    }
    ACobranca.LayoutArquivo = laOutro;
    throw rtl::Exception(rtl::Format("Tamanho de registro inválido: %d", {n}));
}

bool GerarRemessa104CNAB240(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    Remessa.Clear();
    const int n = ACobranca.Titulos.Count();
    if (n == 0) throw rtl::Exception("Não há títulos para gerar remessa");
    ConferirContadores(Contadores104CNAB240(), n);
    auto conferir = [](const TcbTitulo& t) {
        if (N(t.Cedente->ContaBancaria->Banco.Codigo(), 3) != kCodigo)
            throw rtl::Exception(rtl::Format("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                             {t.NossoNumero, kCodigo, kNome}));
    };
    const TcbTitulo& primeiro = ACobranca.Titulos[0];
    conferir(primeiro);
    Remessa.Add(MontarRegistro(HeaderArquivo240(), TContexto{ACobranca, primeiro, 0}));
    Remessa.Add(MontarRegistro(HeaderLote240(), TContexto{ACobranca, primeiro, 0}));
    for (int i = 0; i < n; ++i) {
        const TcbTitulo& t = ACobranca.Titulos[i];
        conferir(t);
        Remessa.Add(MontarRegistro(SegmentoP(), TContexto{ACobranca, t, 2 * i + 1}));
        Remessa.Add(MontarRegistro(SegmentoQ(), TContexto{ACobranca, t, 2 * i + 2}));
    }
    Remessa.Add(MontarRegistro(TrailerLote240(), TContexto{ACobranca, primeiro, Remessa.Count()}));
    Remessa.Add(MontarRegistro(TrailerArquivo240(), TContexto{ACobranca, primeiro, Remessa.Count() + 1}));
    return true;
}

bool LerRetorno104CNAB240(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) Vazio();
    const std::string& h = Retorno[0];
    if (TamanhoRegistro(h) != 240) {
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(
            rtl::Format("Tamanho de registro diferente de 240 caracteres. Tamanho = %d caracteres",
                        {TamanhoRegistro(h)}));
    }
    ACobranca.LayoutArquivo = laCNAB240;
    if (Trecho(h, 143, 1) != "2")
        throw rtl::Exception(ACobranca.NomeArquivo +
                             " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (Trecho(h, 1, 3) != kCodigo) OutroBanco();
    if (Trecho(h, 8, 1) != "0")
        throw rtl::Exception(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
    if (Retorno.Count() < 2 || Trecho(Retorno[1], 9, 3) != "T01")
        throw rtl::Exception("Este não é um lote de retorno de cobrança");
    const int n = ConferirTamanhos(Retorno, 240);
    if (n < 3 || Trecho(Retorno[n - 1], 8, 1) != "9")
        throw rtl::Exception(
            "Retorno incompleto: falta o trailer do arquivo (registro tipo 9) na última linha");
    if (n < 4 || Trecho(Retorno[n - 2], 8, 1) != "5")
        throw rtl::Exception(
            "Retorno incompleto: falta o trailer do lote (registro tipo 5) na penúltima linha");
    // The titles of a file take the file date and number of its one batch header: a batch header or
    // trailer between them and the closing trailers is a second batch, which this reader does not take.
    // Every record of the batch is of a type and segment the layout defines there, and a detail carries
    // its place in the batch as its number (a detail repeated or swapped is no other title's record).
    for (int i = 2; i < n - 2; ++i) {
        const std::string& l = Retorno[i];
        const std::string tipo = Trecho(l, 8, 1);
        const std::string segmento = Trecho(l, 14, 1);
        if (tipo == "1" || tipo == "5")
            throw rtl::Exception(rtl::Format("Retorno não lido: o arquivo tem mais de um lote (%s de lote na "
                                             "linha %d), e o retorno CNAB240 é lido com um lote só",
                                             {tipo == "1" ? "header" : "trailer", i + 1}));
        if (tipo == "0" || tipo == "9")
            throw rtl::Exception(rtl::Format("Registro %s do arquivo (tipo %s) na linha %d, dentro do lote",
                                             {tipo == "0" ? "header" : "trailer", tipo, i + 1}));
        if (tipo == "2" || tipo == "4") {
            // Records before and after the details, which this reader does not use; a T or U there is a
            // title's segment under another record type.
            if (segmento == "T" || segmento == "U")
                throw rtl::Exception(rtl::Format("Segmento %s na linha %d num registro do tipo %s: os "
                                                 "segmentos T e U são registros de detalhe (tipo 3)",
                                                 {segmento, i + 1, tipo}));
            continue;
        }
        if (tipo != "3")
            throw rtl::Exception(rtl::Format(
                "Tipo de registro \"%s\" na linha %d não é definido no leiaute CNAB240", {tipo, i + 1}));
        if (segmento != "T" && segmento != "U" && segmento != "Y")
            throw rtl::Exception(rtl::Format("Segmento \"%s\" na linha %d não é definido no retorno CNAB240",
                                             {segmento, i + 1}));
        ConferirSequencial(Retorno, i, 9, 5, i - 1, "número do registro no lote");
    }
    ConferirContagem(Retorno, n - 2, 18, 6, n - 2, "total de registros do lote",
                     "O trailer do lote da linha %d conta %d registros, mas o lote tem %d");
    ConferirContagem(Retorno, n - 1, 18, 6, 1, "total de lotes do arquivo",
                     "O trailer do arquivo da linha %d conta %d lotes, mas o arquivo tem %d");
    ConferirContagem(Retorno, n - 1, 24, 6, n, "total de registros do arquivo",
                     "O trailer do arquivo da linha %d conta %d registros, mas o arquivo tem %d");
    const std::string& lote = Retorno[1];
    NaPosicao(2, 192, [&] { ACobranca.DataArquivo = LerDataDDMMAAAA(lote, 192); });
    ACobranca.NumeroArquivo = LerNumeroNa(lote, 2, 184, 8, "número do arquivo");

    // Each T segment is one title, completed by the U segment right after it; the other records of the
    // batch (Y segments, records of types 2 and 4) are no title and are passed over.
    TcbTitulo w;
    const int fim = n - 2; // the two trailers
    for (int i = 2; i < fim; ++i) {
        const std::string segmento = Trecho(Retorno[i], 14, 1);
        if (segmento == "U")
            throw rtl::Exception(rtl::Format("Segmento U na linha %d sem o segmento T antes dele", {i + 1}));
        if (segmento != "T") continue;
        if (i + 1 >= fim || Trecho(Retorno[i + 1], 14, 1) != "U")
            throw rtl::Exception(rtl::Format("Segmento T na linha %d sem o segmento U depois dele", {i + 1}));
        // What the U fills belongs to this title only.
        w.ValorMoraJuros = w.ValorDesconto = w.ValorAbatimento = w.ValorIOF = kZero;
        w.ValorOutrasDespesas = w.ValorOutrosCreditos = kZero;
        w.DataCredito = 0;
        LerRegistro(SegmentoT(), Retorno[i], w, i + 1);
        LerRegistro(CedenteLido240(), h, w, 1);
        LerRegistro(SegmentoU(), Retorno[i + 1], w, i + 2);
        ++i;
        ACobranca.Titulos.Add(w);
    }
    return true;
}

bool GerarRemessa104CNAB400(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    Remessa.Clear();
    const int n = ACobranca.Titulos.Count();
    ConferirContadores(Contadores104CNAB400(), n);
    Remessa.Add(MontarRegistro(Header400(), TContexto{ACobranca, ACobranca.Titulos[0], 1}));
    for (int i = 0; i < n; ++i) {
        const TcbTitulo& t = ACobranca.Titulos[i];
        if (N(t.Cedente->ContaBancaria->Banco.Codigo(), 3) != kCodigo)
            throw rtl::Exception(rtl::Format("Titulo não pertence ao banco %s - %s", {kCodigo, kNome}));
        // The layout carries the registration command only: any other would reach the bank as a new title.
        if (t.TipoOcorrencia != toRemessaRegistrar)
            throw rtl::Exception(
                rtl::Format("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                            {t.NossoNumero, t.SeuNumero}));
        Remessa.Add(MontarRegistro(Detalhe400(), TContexto{ACobranca, t, i + 2}));
    }
    Remessa.Add(MontarRegistro(Trailer400(), TContexto{ACobranca, ACobranca.Titulos[0], n + 2}));
    return true;
}

bool LerRetorno104CNAB400(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    ACobranca.Titulos.Clear();
    if (Retorno.Count() == 0) Vazio();
    const std::string& h = Retorno[0];
    if (TamanhoRegistro(h) != 400) {
        ACobranca.LayoutArquivo = laOutro;
        throw rtl::Exception(
            rtl::Format("Tamanho de registro diferente de 400 caracteres. Tamanho = %d caracteres",
                        {TamanhoRegistro(h)}));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    if (Trecho(h, 1, 19) != "02RETORNO01COBRANCA")
        throw rtl::Exception(ACobranca.NomeArquivo +
                             " não é um arquivo de retorno de cobrança com layout CNAB400");
    if (Trecho(h, 77, 3) != kCodigo) OutroBanco();
    const int n = ConferirTrailer400(Retorno);
    const std::string nomeCedente = rtl::Trim(Trecho(h, 47, 30));
    NaPosicao(1, 95, [&] { ACobranca.DataArquivo = LerDataDDMMAA(h, 95); });
    ACobranca.NumeroArquivo = LerNumeroNa(h, 1, 390, 5, "número do arquivo");

    TcbTitulo w;
    for (int i = 1; i < n - 1; ++i) {
        if (!Detalhe400(Retorno, i)) continue;
        const std::string& linha = Retorno[i];
        LerRegistro(DetalheLido400(), linha, w, i + 1);
        w.Cedente->ContaBancaria->Banco.SetCodigo(kCodigo);
        w.Cedente->Nome = nomeCedente;
        ACobranca.Titulos.Add(w);
    }
    return true;
}

} // namespace boleto::cnab
