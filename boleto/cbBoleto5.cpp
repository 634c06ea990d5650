/*
 * Draws and fills the standard slip layout used by every bank that has no layout of its own. The
 * logo table gives each bank four image names, one per part. Drawing places the images of every
 * bank in each header; filling empties them all and restores only the current bank's. Rules that
 * vary by bank are handled in the TPreenchimentoPadrao overrides, which test banco_ and corresp_.
 * The shared Executar calls these overrides in its fixed order.
 */
#include "boleto/cbBoleto5.h"

#include <array>
#include <vector>

namespace boleto {

using namespace detalhe;
using rpt::Px;

namespace {

// The logo images of the standard layout, by bank.
const std::vector<TLogo>& Logos() {
    // Each entry is a bank code and its image names indexed by part (delivery, receipt,
    // registration copy, compensation). An empty name means the part has no image for that bank,
    // as for 707 and 224 on the delivery receipt; both drawing and filling skip empty names.
    static const std::vector<TLogo> logos{
        {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
        {"356", {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
        {"748",
         {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2",
          "imgNomeBancoSicredi3"}},
        {"341", {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}},
        {"653",
         {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2", "imgNomeBancoVoiter3"}},
        {"033",
         {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2",
          "imgNomeBancoSantander3"}},
        {"246", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}},
        {"212",
         {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2",
          "imgNomeBancoOriginal3"}},
        {"756",
         {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2", "imgNomeBancoSicoob3"}},
        {"707", {"", "imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}},
        {"224", {"", "imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}},
        {"643", {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}},
        {"329", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}},
        {"604",
         {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2",
          "imgNomeBancoIndustrial3"}},
        {"457", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}},
        {"094",
         {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2",
          "imgNomeBancoFinaxis3"}},
        {"274", {"imgNomeBancoEntregaBMP", "imgNomeBancoBMP", "imgNomeBancoBMP2", "imgNomeBancoBMP3"}},
        {"133",
         {"imgNomeBancoEntregaCresol", "imgNomeBancoCresol", "imgNomeBancoCresol2", "imgNomeBancoCresol3"}},
        {"336",
         {"imgNomeBancoEntregaC6Bank", "imgNomeBancoC6Bank", "imgNomeBancoC6Bank2", "imgNomeBancoC6Bank3"}},
    };
    return logos;
}

void Montar(TFormBoleto& f) {
    TDesenhoBoleto d(f);
    // Band heights in part order; the second band is 367 tall here, against 390 for bank 104.
    d.Pagina({187, 367, 339, 378});
    d.Cabecalho(f.QRBandComprovanteEntrega, kEntrega, Logos(), true);
    d.Entrega(f.QRBandComprovanteEntrega, false);
    const std::array<rpt::TppBand*, 4> bandas{nullptr, &f.QRSubDetail1, &f.QRFichaRegistro, &f.bandDetalhe};
    for (int p : {kRecibo, kFicha, kCompensacao}) {
        rpt::TppBand& b = *bandas[static_cast<std::size_t>(p)];
        d.Cabecalho(b, p, Logos(), true);
        d.TitulosParte(b, p);
        d.LocalVencimento(
            b, p, "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)");
        d.Beneficiario(b, p, false, true);
        d.Documento(b, p, false);
        d.UsoBanco(b, p, {});
        // Only this layout passes true, so only its parts get the hidden PIX image that Parte
        // looks up and shows when a BR Code is present.
        d.Instrucoes(b, p, true);
        d.Valores(b, p, {}, false);
        d.Pagador(b, p, false);
        d.SacadorAutenticacao(b, p);
        if (p == kRecibo) d.AvisoCheque(b, false);
        if (p == kCompensacao) d.CodigoBarras(b);
    }
    // Installs the BeforePrint hook that copies the bar picture into the compensation part every
    // time that band prints.
    d.RepintarCodigoBarras();
}

// The standard layout's rules, bank by bank.
class TPreenchimentoPadrao : public TPreenchimento {
public:
    using TPreenchimento::TPreenchimento;

private:
    std::string AgenciaCodigo() const override {
        // Bank 399 shows only the cedent code in the agency box. The others use the default
        // "agency/cedent code".
        return banco_ == "399" ? t_.Cedente->CodigoCedente : TPreenchimento::AgenciaCodigo();
    }
    // For bank 329, the title's own instruction lines come before the generated protest,
    // abatement, discount and interest lines.
    bool InstrucoesPrimeiro() const override { return banco_ == "329"; }

    void Cabecalho(int p) override {
        const TLogo* logo = nullptr;
        // The last matching entry wins. A bank missing from the table leaves logo null, so its
        // name label stays.
        for (const TLogo& l : Logos())
            if (banco_ == l.Banco) logo = &l;
        bool comLogo = false;
        rpt::TppLabel* nome = CabecalhoLogos(p, Logos(), logo, true, comLogo);
        // Nothing more is needed when a picture is shown, or when the part has no name label.
        if (comLogo || !nome) return;
        // Bank 594 replaces the registered name with a fixed caption in larger type.
        if (banco_ == "594") {
            nome->Caption = "ASA";
            nome->Font.Size = 19;
        } else {
            // These are only starting sizes: NomeNaCaixa then shrinks the font, down to 5, until
            // the name fits its box.
            nome->Font.Size = banco_ == "004" ? 8 : 10;
        }
        NomeNaCaixa(nome);
    }

    std::string CodigoBanco(int p) const override {
        // Bank 237 is tested against two correspondents, each with its own check digit. Bank 094
        // has one digit on the delivery receipt and another on the other parts.
        if (banco_ == "237" && corresp_ == "229") return "237-2";
        if (banco_ == "094") return p == kEntrega ? "094-9" : "094-1";
        if (banco_ == "237" && corresp_ == "707") return "237-4";
        if (banco_ == "748") return "748-X";
        if (banco_ == "329") return "329-8";
        // Any other bank gets the registered code and digit joined by a hyphen.
        return TPreenchimento::CodigoBanco(p);
    }

    void LocalPagamento(int p) override {
        std::string titulo;
        if (banco_ == "399") {
            titulo = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
        } else if (banco_ == "341") {
            titulo = "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
        } else if (banco_ == "409") {
            titulo = "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.";
        } else if (banco_ == "001" || banco_ == "329" ||
                   (banco_ == "237" && (corresp_ == "229" || corresp_ == "707"))) {
            // Bank 001, bank 329 and bank 237 through correspondents 229 or 707 get the bare
            // title.
            titulo = "Local de Pagamento";
        } else {
            // A bank shown by its logo has an empty name label here: the title names the bank all the same.
            titulo = "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + nomeBanco_ + ")";
        }
        Set(N("lblLocalPagamento", p), titulo);
        rpt::TppLabel* local = Set(N("txtLocalPagamento", p),
                                   banco_ == "409" ? t_.LocalPagamento : Maiusculas(t_.LocalPagamento));
        // The delivery receipt keeps the size 7 given when it was drawn. The other parts get size
        // 7 for bank 001 and 8 otherwise.
        if (local && p != kEntrega) local->Font.Size = banco_ == "001" ? 7 : 8;
    }

    void Beneficiario(int p) override { LinhaBeneficiario(p, true, false, true); }
    // Bank 399 always prints "PD". The others use the species the bank formatting left in
    // especie_.
    std::string EspecieDocumento() const override { return banco_ == "399" ? "PD" : especie_; }
    std::string Carteira() const override {
        // Only wallet 101 of bank 033 is renamed; every other wallet passes through unchanged.
        return banco_ == "033" && carteira_ == "101" ? "RCR" : carteira_;
    }
    // Unregistered bank-341 titles leave the wallet and the values column blank in Parte.
    bool SemValores() const override { return banco_ == "341" && t_.CobrancaRegistrada == 0; }
    // Unregistered bank-399 titles print no write-off code.
    bool SemCodigoBaixa() const override { return banco_ == "399" && t_.CobrancaRegistrada == 0; }
};

} // namespace

TBoleto::TBoleto() : TFormBoleto(TModeloBoleto::Padrao) {
    Montar(*this);
}

void PreencherBoleto(TcbTitulo& Titulo, TBoleto& Boleto) {
    TPreenchimentoPadrao(Titulo, Boleto).Executar();
}

} // namespace boleto
