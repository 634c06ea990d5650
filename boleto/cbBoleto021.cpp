#include "boleto/cbBoleto021.h"

#include <array>
#include <string>
#include <vector>

namespace boleto {

using namespace detalhe;

namespace {

const std::vector<TLogo>& Logos() {
    static const std::vector<TLogo> logos{{"021",
                                           {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1",
                                            "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"}}};
    return logos;
}

const char* const kTituloLocal =
    "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)";

void Montar(TFormBoleto& f) {
    TDesenhoBoleto d(f);
    d.Pagina({187, 367, 339, 378});
    // The name label shows the bank's name when no logo picture ships.
    d.Cabecalho(f.QRBandComprovanteEntrega, kEntrega, Logos(), true);
    d.Entrega(f.QRBandComprovanteEntrega, false);
    const std::array<rpt::TppBand*, 4> bandas{nullptr, &f.QRSubDetail1, &f.QRFichaRegistro, &f.bandDetalhe};
    for (int p : {kRecibo, kFicha, kCompensacao}) {
        rpt::TppBand& b = *bandas[static_cast<std::size_t>(p)];
        d.Cabecalho(b, p, Logos(), true);
        d.TitulosParte(b, p);
        d.LocalVencimento(b, p, kTituloLocal);
        d.Beneficiario(b, p, false, true);
        d.Documento(b, p, false);
        d.UsoBanco(b, p, {});
        d.Instrucoes(b, p, false);
        // The ASBACE key at the foot of the instruction box; the instruction lines end above it (those
        // that do not fit are left out).
        const rpt::TppLabel& chave = d.Texto(b, "txtChaveASBACE" + std::to_string(p), "", 4, 243, 504, 7);
        rpt::TppMemo& instrucoes = *f.Memo(N("txtInstrucoes", p));
        instrucoes.Height = chave.Top - instrucoes.Top;
        d.Valores(b, p, {}, false);
        d.Pagador(b, p, false);
        d.SacadorAutenticacao(b, p);
        if (p == kRecibo) d.AvisoCheque(b, false);
        if (p == kCompensacao) d.CodigoBarras(b);
    }
    d.RepintarCodigoBarras();
}

class TPreenchimento021 : public TPreenchimento {
public:
    using TPreenchimento::TPreenchimento;

private:
    // No fiduciary-assignment lines.
    void LinhasFiduciarias() override {}
    // The one logo of each part keeps its picture; without one the bank's name shows.
    void Cabecalho(int p) override {
        bool comLogo = false;
        rpt::TppLabel* nome =
            CabecalhoLogos(p, Logos(), banco_ == "021" ? &Logos()[0] : nullptr, false, comLogo);
        if (!comLogo) NomeNaCaixa(nome);
    }
    // The payment-place titles keep the form's captions.
    void LocalPagamento(int p) override {
        Set(N("lblLocalPagamento", p), f_.Label(N("lblLocalPagamento", p))->Caption);
        rpt::TppLabel* local = Set(N("txtLocalPagamento", p), Maiusculas(t_.LocalPagamento));
        if (local && p != kEntrega) local->Font.Size = 8;
    }
    // The correspondents' variants in the registration copy only; never the address in the compensation part.
    void Beneficiario(int p) override { LinhaBeneficiario(p, p == kFicha, false, p != kCompensacao); }
    void Extras(int p) override {
        Set("txtChaveASBACE" + std::to_string(p), "CHAVE ASBACE: " + t_.ChaveASBACE);
    }
};

} // namespace

TBoleto021::TBoleto021() : TFormBoleto(TModeloBoleto::Banestes021) {
    Montar(*this);
}

void PreencherBoleto021(TcbTitulo& Titulo, TBoleto021& Boleto) {
    TPreenchimento021(Titulo, Boleto).Executar();
}

} // namespace boleto
