/*
 * Builds the plain-text report line by line into one TStringList. GerarRelatorio writes a file
 * block between two 80-character '=' rules, then calls Titulo for each title in index order.
 * Titulo writes only the fields that carry something: non-blank text, non-zero dates and positive
 * amounts. It then calls Pessoa for the payee and the payer. Occurrence texts come from a map
 * built once on first use, so the order of Add calls is the order of the report's lines.
 */
#include "boleto/cbRelatorio.h"

#include "platform/rtl/SysUtils.h"

#include <map>

namespace boleto {

namespace {

// A function-local static, so the map is built on the first call only, and the language runs that
// initialisation once even when first calls overlap.
const std::map<TTipoOcorrencia, const char*>& TextosOcorrencia() {
    static const std::map<TTipoOcorrencia, const char*> t{
        {toRemessaRegistrar, "Registrar o título no banco"},
        {toRemessaBaixar, "Baixar o título no banco"},
        {toRemessaDebitarEmConta, "Debitar em conta"},
        {toRemessaConcederAbatimento, "Conceder abatimento"},
        {toRemessaCancelarAbatimento, "Cancelar abatimento"},
        {toRemessaConcederDesconto, "Conceder desconto"},
        {toRemessaCancelarDesconto, "Cancelar desconto"},
        {toRemessaAlterarVencimento, "Alterar vencimento"},
        {toRemessaProtestar, "Protestar o título"},
        {toRemessaCancelarInstrucaoProtesto, "Cancelar instrução de protesto"},
        {toRemessaDispensarJuros, "Dispensar juros"},
        {toRemessaAlterarNomeEnderecoSacado, "Alterar nome e endereço do sacado"},
        {toRemessaOutrasOcorrencias, "Outras ocorrências de remessa"},
        {toRetornoRegistroConfirmado, "Registro do título foi confirmado"},
        {toRetornoRegistroRecusado, "Registro do título foi recusado"},
        {toRetornoComandoRecusado, "Comando recusado"},
        {toRetornoLiquidado, "O título foi liquidado"},
        {toRetornoBaixado, "O título foi baixado"},
        {toRetornoRecebimentoInstrucaoBaixar, "Recebimento de instrução para baixar título"},
        {toRetornoBaixaOuLiquidacaoEstornada, "Baixa / liquidação estornada"},
        {toRetornoTituloEmSer, "Título em ser"},
        {toRetornoRecebimentoInstrucaoConcederAbatimento,
         "Recebimento de instrução para conceder abatimento"},
        {toRetornoAbatimentoConcedido, "Abatimento concedido"},
        {toRetornoRecebimentoInstrucaoCancelarAbatimento,
         "Recebimento de instrução para cancelar abatimento"},
        {toRetornoAbatimentoCancelado, "Abatimento cancelado"},
        {toRetornoRecebimentoInstrucaoConcederDesconto, "Recebimento de instrução para conceder desconto"},
        {toRetornoDescontoConcedido, "Desconto concedido"},
        {toRetornoRecebimentoInstrucaoCancelarDesconto, "Recebimento de instrução para cancelar desconto"},
        {toRetornoDescontoCancelado, "Desconto cancelado"},
        {toRetornoRecebimentoInstrucaoAlterarDados, "Recebimento de instrução para alterar dados"},
        {toRetornoDadosAlterados, "Dados alterados"},
        {toRetornoRecebimentoInstrucaoAlterarVencimento, "Recebimento de instrução para alterar vencimento"},
        {toRetornoVencimentoAlterado, "Vencimento alterado"},
        {toRetornoRecebimentoInstrucaoProtestar, "Recebimento de instrução para protestar título"},
        {toRetornoProtestado, "Título protestado"},
        {toRetornoRecebimentoInstrucaoSustarProtesto, "Recebimento de instrução para sustar protesto"},
        {toRetornoProtestoSustado, "Protesto sustado"},
        {toRetornoDebitoEmConta, "Debitado em conta"},
        {toRetornoRecebimentoInstrucaoAlterarNomeSacado,
         "Recebimento de instrução para alterar nome do sacado"},
        {toRetornoNomeSacadoAlterado, "Nome do sacado alterado"},
        {toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
         "Recebimento instrução para alterar endereço do sacado"},
        {toRetornoEnderecoSacadoAlterado, "Endereço do sacado alterado"},
        {toRetornoEncaminhadoACartorio, "Título encaminhado para cartório"},
        {toRetornoRetiradoDeCartorio, "Título retirado do cartório"},
        {toRetornoRecebimentoInstrucaoDispensarJuros, "Recebimento de instrucão para dispensar juros"},
        {toRetornoJurosDispensados, "Juros dispensados"},
        {toRetornoManutencaoTituloVencido, "Manutenção de título vencido"},
        {toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
         "Recebimento de instrução para alterar tipo de cobrança"},
        {toRetornoTipoCobrancaAlterado, "Tipo de cobrança alterado"},
        {toRetornoDespesasProtesto, "Despesas com protesto"},
        {toRetornoDespesasSustacaoProtesto, "Despesas com sustação de protesto"},
        {toRetornoProtestoOuSustacaoEstornado, "Protesto ou sustação estornado"},
        {toRetornoDebitoTarifas, "Débito de tarifas"},
        {toRetornoOutrasOcorrencias, "Outra ocorrência de retorno"},
    };
    // The reference stays valid for the program's life because the map is static.
    return t;
}

std::string Ocorrencia(TTipoOcorrencia o) {
    // Any occurrence type absent from the table falls back to the fixed "not identified" text, so
    // the report never fails on an unknown type.
    const auto& t = TextosOcorrencia();
    const auto it = t.find(o);
    // The labels are padded so their colons line up in characters across every line of a title
    // block.
    return std::string("Tipo ocorrência  : ") +
           (it != t.end() ? it->second : "Outra ocorrência não identificada");
}

std::string Valor(rtl::Currency v) {
    // The format always gives two decimals with grouped thousands, so a zero amount still prints a
    // digit before the decimal separator.
    return rtl::FormatCurr("#,##0.00", v);
}

bool Presente(const std::string& s) {
    // A field holding only blanks counts as absent, the same as an empty one.
    return !rtl::Trim(s).empty();
}

bool Positivo(rtl::Currency v) {
    // Zero and negative amounts are both treated as absent by the callers.
    return v > rtl::Currency{};
}

void Pessoa(rtl::TStringList& r, const TcbPessoa& p) {
    // A CPF is shown through an 11-digit mask and a CNPJ through a 14-digit one, each after
    // SemPontuacao; any other inscription type prints the number exactly as stored.
    switch (p.TipoInscricao) {
    case tiPessoaFisica:
        r.Add(" Nome / CPF      : " + p.Nome + " / " +
              FormatarComMascara("!000\\.000\\.000\\-00;0; ",
                                 SemPontuacao(p.NumeroCPFCGC, TMascaraDocumento::CPF)));
        break;
    case tiPessoaJuridica:
        r.Add(" Nome / CNPJ     : " + p.Nome + " / " +
              FormatarComMascara("!##\\.###\\.###\\/####\\-##;0; ",
                                 SemPontuacao(p.NumeroCPFCGC, TMascaraDocumento::CNPJ)));
        break;
    default:
        r.Add(" Nome / Inscrição: " + p.Nome + " / " + p.NumeroCPFCGC);
        break;
    }
    // Requires the party to have an address; Endereco is dereferenced unchecked, and ContaBancaria
    // below likewise.
    const auto& e = *p.Endereco;
    // The parts are tested joined, so the line appears when any one is non-blank, and the
    // separators of the empty parts are still written.
    if (Presente(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado.str() + e.CEP.str()))
        r.Add(" Endereço        : " + e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro +
              " - " + e.Cidade + " - " + e.Estado.str() + " - " +
              FormatarComMascara("#####\\-##;0; ", SemPontuacao(e.CEP.str(), TMascaraDocumento::CEP)));
    const auto& c = *p.ContaBancaria;
    // The code is tested before Nome is asked for, so a party with no bank code never reaches the
    // bank-name lookup.
    if (Presente(c.Banco.Codigo()))
        r.Add(" Banco/Ag./Conta : " + c.Banco.Codigo() + "-" + c.Banco.Digito() + " - " + c.Banco.Nome() +
              " / " + rtl::Trim(c.CodigoAgencia) + " / " + rtl::Trim(c.NumeroConta) + "-" +
              rtl::Trim(c.DigitoConta));
}

// Writes one title's block; the payee is reached through a pointer and must be present, the payer
// is held directly.
void Titulo(rtl::TStringList& r, const TcbTitulo& t) {
    r.Add("");
    r.Add(Ocorrencia(t.TipoOcorrencia));
    if (Presente(t.MotivoRejeicaoComando)) r.Add("Motivo rejeição  : " + t.MotivoRejeicaoComando);
    if (Presente(t.SeuNumero)) r.Add("Seu número       : " + t.SeuNumero);
    if (Presente(t.NossoNumero)) {
        std::string l = "Nosso número     : " + t.NossoNumero;
        // Only the value 1 adds the computed digit; any other value prints the stored number
        // alone.
        if (t.Cedente->ContaBancaria->ImprimirDigitoBoleto == 1) l += "-" + t.CalcularDigitoNossoNumero();
        r.Add(l);
    }
    if (Presente(t.Carteira)) r.Add("Carteira         : " + t.Carteira);
    if (Presente(t.NumeroDocumento)) r.Add("Número documento : " + t.NumeroDocumento);
    // Each date is printed in this order, and a zero TDateTime means no date.
    const std::pair<const char*, rtl::TDateTime> datas[]{{"Data documento   : ", t.DataDocumento},
                                                         {"Data vencimento  : ", t.DataVencimento},
                                                         {"Data ocorrência  : ", t.DataOcorrencia},
                                                         {"Data crédito     : ", t.DataCredito}};
    for (const auto& [rotulo, data] : datas)
        if (data != 0) r.Add(rotulo + rtl::DateToStr(data));
    // The document value is the one amount printed even when zero.
    r.Add("Valor documento  : " + Valor(t.ValorDocumento));
    if (Positivo(t.ValorDespesaCobranca)) r.Add("Despesa cobrança : " + Valor(t.ValorDespesaCobranca));
    if (t.DataAbatimento != 0) r.Add("Abatimento até   : " + rtl::DateToStr(t.DataAbatimento));
    if (Positivo(t.ValorAbatimento)) r.Add("Valor abatimento : " + Valor(t.ValorAbatimento));
    // With a date, the discount is labelled per day until that date; without one, as a single
    // value. Interest below follows the same rule.
    if (Positivo(t.ValorDesconto)) {
        if (t.DataDesconto != 0) {
            r.Add("Desconto até     : " + rtl::DateToStr(t.DataDesconto));
            r.Add("Vr. desconto/dia : " + Valor(t.ValorDesconto));
        } else {
            r.Add("Valor desconto   : " + Valor(t.ValorDesconto));
        }
    }
    if (Positivo(t.ValorMoraJuros)) {
        if (t.DataMoraJuros != 0) {
            r.Add("Juros a partir de: " + rtl::DateToStr(t.DataMoraJuros));
            r.Add("Valor juros/dia  : " + Valor(t.ValorMoraJuros));
        } else {
            r.Add("Valor mora/juros : " + Valor(t.ValorMoraJuros));
        }
    }
    if (Positivo(t.ValorOutrosCreditos)) r.Add("Outros acréscimos: " + Valor(t.ValorOutrosCreditos));
    if (Positivo(t.ValorIOF)) r.Add("Valor IOF        : " + Valor(t.ValorIOF));
    // Example: document 100.00, fee 2.50, rebate 10.00, interest 1.20 and everything else zero
    // give 88.70. The IOF is not part of the sum, and ValorOutrasDespesas is subtracted though it
    // has no line of its own.
    if (t.DataCredito != 0)
        r.Add("Valor do crédito : " +
              Valor(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto +
                    t.ValorMoraJuros + t.ValorOutrosCreditos - t.ValorOutrasDespesas));
    if (t.DataProtesto != 0) r.Add("Protestar em     : " + rtl::DateToStr(t.DataProtesto));
    if (t.DataBaixa != 0) r.Add("Baixar em        : " + rtl::DateToStr(t.DataBaixa));
    r.Add("CEDENTE");
    Pessoa(r, *t.Cedente);
    // The code and digit are tested joined, so the line appears when either is non-blank, with "-"
    // written even for a blank digit.
    if (Presente(t.Cedente->CodigoCedente + t.Cedente->DigitoCodigoCedente))
        r.Add(" Código cedente  : " + rtl::Trim(t.Cedente->CodigoCedente) + "-" +
              rtl::Trim(t.Cedente->DigitoCodigoCedente));
    r.Add("SACADO");
    Pessoa(r, t.Sacado);
    // The instructions' whole text is added as a single entry of the list.
    const std::string instrucoes = t.Instrucoes.Text();
    if (Presente(instrucoes)) {
        r.Add("<INSTRUÇÕES>     :");
        r.Add(instrucoes);
    }
    r.Add("");
    // Each title block ends with an 80-character '-' rule.
    r.Add(std::string(80, '-'));
}

} // namespace

std::unique_ptr<rtl::TStringList> GerarRelatorio(const TcbCobranca& ACobranca) {
    // Held by unique_ptr, so an exception from any title frees the partly written list as it
    // propagates.
    auto r = std::make_unique<rtl::TStringList>();
    r->Add(std::string(80, '='));
    r->Add("");
    r->Add("Nome do arquivo  : " + ACobranca.NomeArquivo);
    r->Add("Número do arquivo: " + std::to_string(ACobranca.NumeroArquivo));
    r->Add("Data do arquivo  : " + rtl::DateTimeToStr(ACobranca.DataArquivo));
    // A layout other than CNAB240 or CNAB400 prints "Outro", and an unlisted movement type does
    // the same in the next switch.
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240:
        r->Add("Layout do arquivo: CNAB240");
        break;
    case laCNAB400:
        r->Add("Layout do arquivo: CNAB400");
        break;
    default:
        r->Add("Layout do arquivo: Outro");
        break;
    }
    switch (ACobranca.TipoMovimento) {
    case tmRemessa:
        r->Add("Tipo de movimento: Remessa");
        break;
    case tmRetorno:
        r->Add("Tipo de movimento: Retorno");
        break;
    case tmRemessaTeste:
        r->Add("Tipo de movimento: Remessa - Teste");
        break;
    case tmRetornoTeste:
        r->Add("Tipo de movimento: Retorno - Teste");
        break;
    default:
        r->Add("Tipo de movimento: Outro");
        break;
    }
    r->Add("");
    r->Add(std::string(80, '='));
    // With no titles the report is the file block alone.
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i)
        Titulo(*r, ACobranca.Titulos[i]);
    return r;
}

} // namespace boleto
