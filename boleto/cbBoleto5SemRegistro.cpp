/*
 * Draws and fills the unregistered bank-399 slip, which uses the older "Cedente"/"Sacado" wording
 * and adds an installment row. Drawing places the bars once and installs no BeforePrint hook, so
 * the image is set only by the end of Executar. The filling overrides make the agency box show the
 * cedent code alone and print the nosso número without its check digit. Through SemRegistro they
 * also blank the acceptance and processing-date fields and skip moving the beneficiary's address.
 */
#include "boleto/cbBoleto5SemRegistro.h"

#include <array>
#include <vector>

namespace boleto {

using namespace detalhe;

namespace {

// Two logos per part, as banks 399 and 356 of the standard layout; the first is the one shown.
const std::vector<TLogo>& Logos() {
    static const std::vector<TLogo> logos{
        {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
        {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
    };
    return logos;
}

// The unregistered slip keeps the older vocabulary ("Cedente", "Sacado").
constexpr bool kAntigo = true;

void Montar(TFormBoleto& f) {
    TDesenhoBoleto d(f);
    // The second band is 388 tall, leaving room for the CNR heading and the receipt's extra
    // address labels.
    d.Pagina({187, 388, 339, 378});
    d.Cabecalho(f.QRBandComprovanteEntrega, kEntrega, Logos(), true);
    d.Entrega(f.QRBandComprovanteEntrega, kAntigo);
    const std::array<rpt::TppBand*, 4> bandas{nullptr, &f.QRSubDetail1, &f.QRFichaRegistro, &f.bandDetalhe};
    for (int p : {kRecibo, kFicha, kCompensacao}) {
        rpt::TppBand& b = *bandas[static_cast<std::size_t>(p)];
        d.Cabecalho(b, p, Logos(), true);
        if (p == kRecibo) {
            // The heading that marks the slip as unregistered, in bold on the receipt only.
            d.Texto(b, "lblCNR", "CNR - COBRANÇA NÃO REGISTRADA", 218, 8, 300, 10, true);
            d.Texto(b, "lblReciboSacado", "Recibo do Sacado", 414, 8, 300, 11, false,
                    rpt::TAlignment::taRightJustify);
        } else if (p == kFicha) {
            d.Texto(b, "lblFichaRegistro", "Ficha de Registro", 214, 7, 500, 12, false,
                    rpt::TAlignment::taRightJustify);
        } else {
            d.Texto(b, "txtLinhaDigitavel3", "", 214, 6, 504, 12, false, rpt::TAlignment::taCenter);
        }
        d.LocalVencimento(
            b, p, "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)");
        // The older wording with no address label; in its place, the receipt gets the two cedent
        // address labels drawn under the name.
        d.Beneficiario(b, p, kAntigo, false);
        d.Documento(b, p, kAntigo);
        d.UsoBanco(b, p, {"Para Uso do Banco", false, "Quantidade", "Valor"});
        d.Instrucoes(b, p, false);
        // The installment row sits above the values column, and every row becomes 20 tall so the
        // column still ends at 256.
        d.Valores(b, p, {}, true);
        d.Pagador(b, p, kAntigo);
        d.SacadorAutenticacao(b, p);
        if (p == kRecibo) d.AvisoCheque(b, kAntigo);
    }
    // The compensation part's bars are set once by the filling; no BeforePrint repaints them.
    d.CodigoBarras(f.bandDetalhe);
}

class TPreenchimentoSemRegistro : public TPreenchimento {
public:
    using TPreenchimento::TPreenchimento;

private:
    // This sets the starting value of agencia_ before the nosso número check; AposFormatar sets it
    // again later.
    std::string AgenciaCodigo() const override { return t_.Cedente->CodigoCedente; }
    // No check digit is appended, so nosso_ starts as the title's raw value.
    bool DigitoNoNossoNumero() const override { return false; }
    void AposFormatar() override {
        // AposFormatar runs after the bank's formatting step, so these two values replace whatever
        // that step produced for agency and nosso número.
        agencia_ = t_.Cedente->CodigoCedente;
        nosso_ = t_.NossoNumero;
    }
    std::string TituloRelatorio() const override {
        // Differs from the default title only in the leading space and the separator before the
        // bank name.
        return "Cobrança - " + t_.NumeroDocumento + " - " + nomeBanco_ + " - Sacado: " + t_.Sacado.Nome;
    }
    // Two lines only: no "do not pay" line.
    void LinhasFiduciarias() override {
        // Fiduciary lines apply only to correspondent 320, as in the default; this version omits
        // the first, "do not pay", line.
        if (corresp_ != "320") return;
        const auto& c = *t_.Cedente;
        const auto& e = *c.Endereco;
        instrucoes_.Add(c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC);
        instrucoes_.Add(e.Rua + ", " + e.Numero + " - " + e.CEP.str() + " " + e.Bairro + " " + e.Cidade +
                        " " + e.Estado.str());
    }
    // Both logos emptied, the bank-399 logo given back; without its picture the name shows.
    void Cabecalho(int p) override {
        bool comLogo = false;
        // Index 0 is the bank-399 entry. The bank-356 images are emptied with the rest and not
        // restored.
        rpt::TppLabel* nome = CabecalhoLogos(p, Logos(), &Logos()[0], true, comLogo);
        if (!comLogo) NomeNaCaixa(nome);
    }
    // The payment-place title is fixed, whatever the bank's name.
    void LocalPagamento(int p) override {
        Set(N("lblLocalPagamento", p), "Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
        Set(N("txtLocalPagamento", p), Maiusculas(t_.LocalPagamento));
    }
    // Because cnpjSempre is true, the CNPJ follows the name on every part except the delivery
    // receipt whenever it is filled in. SemRegistro then makes LinhaBeneficiario return before
    // touching the address label, which this layout never draws.
    void Beneficiario(int p) override { LinhaBeneficiario(p, true, true, false); }
    // This layout draws no txtLinhaDigitavel, so the receipt's toggling is skipped.
    bool LinhaDigitavelNoRecibo() const override { return false; }
    std::string EspecieDocumento() const override { return ""; }
    // Blanks the acceptance and processing-date fields in Parte and makes LinhaBeneficiario return
    // right after the name.
    bool SemRegistro() const override { return true; }
    bool SemCodigoBaixa() const override { return true; }
    void Extras(int p) override {
        if (p == kRecibo) {
            // The receipt's two address labels come from Beneficiario's older-wording branch. They
            // get the street and the complement, not the full address.
            Set("txtCedenteRuaNumeroComplementoBairro", t_.Cedente->Endereco->Rua);
            Set("txtCedenteCEPEstado", t_.Cedente->Endereco->Complemento);
        }
        // Runs for every part; the delivery receipt is not filled through Parte, so it never
        // reaches here.
        Set(N("txtParcela", p), t_.Parcela);
    }
};

} // namespace

TBoletoSemRegistro::TBoletoSemRegistro() : TFormBoleto(TModeloBoleto::SemRegistro) {
    Montar(*this);
}

void PreencherBoletoSemRegistro(TcbTitulo& Titulo, TBoletoSemRegistro& Boleto) {
    TPreenchimentoSemRegistro(Titulo, Boleto).Executar();
}

} // namespace boleto
