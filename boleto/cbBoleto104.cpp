/*
 * Draws the slip layout of bank 104 with the shared drawing helpers and fills it by overriding
 * TPreenchimento's hooks. The constructor draws every control once through Montar.
 * PreencherBoleto104 then runs Executar, which calls the overrides below once for each part.
 * Unlike the standard layout, the part titles are drawn here rather than through TitulosParte. The
 * receipt carries its own digitable-line label, txtLinhaDigitavel4, which is filled only in Final,
 * and a memo of contact lines.
 */
#include "boleto/cbBoleto104.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace boleto {

using namespace detalhe;
using rpt::Px;

namespace {

const std::vector<TLogo>& Logos() {
    static const std::vector<TLogo> logos{
        {"104", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"}}};
    return logos;
}

void Montar(TFormBoleto& f) {
    TDesenhoBoleto d(f);
    // Band heights in part order: delivery receipt, payer's receipt, registration copy,
    // compensation part.
    d.Pagina({187, 390, 339, 380});
    d.Cabecalho(f.QRBandComprovanteEntrega, kEntrega, Logos(), true);
    d.Entrega(f.QRBandComprovanteEntrega, false);
    // Slot 0 is null because the delivery receipt is drawn separately above. The loop indexes this
    // array by the part constants kRecibo, kFicha and kCompensacao.
    const std::array<rpt::TppBand*, 4> bandas{nullptr, &f.QRSubDetail1, &f.QRFichaRegistro, &f.bandDetalhe};
    for (int p : {kRecibo, kFicha, kCompensacao}) {
        rpt::TppBand& b = *bandas[static_cast<std::size_t>(p)];
        d.Cabecalho(b, p, Logos(), true);
        if (p == kRecibo) {
            // This receipt title goes to the top line, leaving row 12 for the digitable line drawn
            // beneath it.
            d.Texto(b, "lblReciboSacado", "Recibo do Pagador", 214, 1, 500, 9, false,
                    rpt::TAlignment::taRightJustify);
            d.Texto(b, "txtLinhaDigitavel4", "", 214, 12, 504, 12, false, rpt::TAlignment::taCenter);
        } else if (p == kFicha) {
            d.Texto(b, "lblFichaRegistro", "Ficha de Registro", 214, 7, 500, 12, false,
                    rpt::TAlignment::taRightJustify);
        } else {
            d.Texto(b, "txtLinhaDigitavel3", "", 214, 6, 504, 12, false, rpt::TAlignment::taCenter);
        }
        d.LocalVencimento(b, p, "Local de Pagamento");
        d.Beneficiario(b, p, false, true);
        d.Documento(b, p, false);
        // With the CIP flag false, no CIP box is drawn and the usage box keeps its full 140 width.
        d.UsoBanco(b, p, {"Uso do Banco", false, "Quantidade Moeda ", "xValor"});
        d.Instrucoes(b, p, false);
        d.Valores(b, p, {"(-) Desconto", "(-) Outras Deduções/Abatimentos", "(+) Mora/Multa/Juros"}, false);
        d.Pagador(b, p, false);
        d.SacadorAutenticacao(b, p);
        if (p == kRecibo) {
            d.AvisoCheque(b, false);
            auto& m = b.Add<rpt::TppMemo>("QRMemo1");
            m.Left = Px(42), m.Top = Px(356), m.Width = Px(633), m.Height = Px(33);
            m.Font.Size = 7;
            m.Alignment = rpt::TAlignment::taCenter;
            m.Lines.Add("SAC CAIXA: 0800 726 0101 (informações, reclamações, sugestões e elogios)");
            m.Lines.Add("Para pessoas com deficiência auditiva ou de fala: 0800 726 2492");
            // The bank's web address is an installation setting.
            const char* site = std::getenv("ZP_BANCO104_SITE");
            // When the variable is unset, the third line ends after the fixed text, with nothing
            // appended.
            m.Lines.Add(std::string("Ouvidoria: 0800 725 7474    ") + (site ? site : ""));
        }
        if (p == kCompensacao) d.CodigoBarras(b);
    }
    d.RepintarCodigoBarras();
}

class TPreenchimento104 : public TPreenchimento {
public:
    using TPreenchimento::TPreenchimento;

private:
    void Cabecalho(int p) override {
        bool comLogo = false;
        // Every listed logo of the part is emptied and the bank's own picture is then restored.
        // Without a picture, the name label is sized into the box.
        rpt::TppLabel* nome = CabecalhoLogos(p, Logos(), &Logos()[0], true, comLogo);
        if (!comLogo) NomeNaCaixa(nome);
    }
    void LocalPagamento(int p) override {
        Set(N("lblLocalPagamento", p), "Local de Pagamento");
        Set(N("txtLocalPagamento", p), Maiusculas(t_.LocalPagamento));
    }
    // Correspondent variants always apply. The CNPJ is added only for correspondent 637, and the
    // address line is kept.
    void Beneficiario(int p) override { LinhaBeneficiario(p, true, false, true); }
    // Returning false makes Parte skip the receipt's line toggling. This layout draws no
    // txtLinhaDigitavel; its receipt line is txtLinhaDigitavel4, filled in Final.
    bool LinhaDigitavelNoRecibo() const override { return false; }
    std::string TituloInstrucoes(int p) const override {
        // Any value other than "S" gives the beneficiary text. With "S", the registration copy's
        // title differs from the others only by its closing period.
        if (t_.Cedente->ContaBancaria->BoletoResponsabilidade != "S")
            return "Instruções (Texto de Responsabilidade do Beneficiário)";
        return p == kFicha ? "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"
                           : "Instruções (Texto de Responsabilidade do Sacador/Avalista)";
    }
    // Final runs after every part, including the compensation part, has been filled, so the
    // receipt's line gets the same linha_ as txtLinhaDigitavel3.
    void Final() override { Set("txtLinhaDigitavel4", linha_); }
};

} // namespace

TBoleto104::TBoleto104() : TFormBoleto(TModeloBoleto::Banco104) {
    Montar(*this);
}

void PreencherBoleto104(TcbTitulo& Titulo, TBoleto104& Boleto) {
    TPreenchimento104(Titulo, Boleto).Executar();
}

} // namespace boleto
