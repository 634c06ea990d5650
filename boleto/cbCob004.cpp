/*
 * Bank 004's slip rules: a modulo-11 digit over the 7-position nosso número, which the free field
 * and the printed number both carry right after the number itself.
 */
#include "boleto/cbCob004.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco004::GetNomeBanco() const {
    return "BANCO DO NORDESTE";
}

std::string TcbBanco004::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return M11(F(ATitulo.NossoNumero, 7));
}

std::string TcbBanco004::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // The positions add up to 4 + 7 + 1 + 7 + 1 + 2 + 3 = 25; F(..., 1) keeps the digit to a
    // single position.
    return TCampoLivre()
        .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
        .Campo(conta.NumeroConta, 7, kCampoConta)
        .Campo(conta.DigitoConta, 1, kCampoDigitoConta)
        .Campo(ATitulo.NossoNumero, 7, kCampoNossoNumero)
        .Texto(F(CalcularDigitoNossoNumero(ATitulo), 1))
        .Campo(ATitulo.Carteira, 2, kCampoCarteira)
        .Texto("000")
        .Valor();
}

void TcbBanco004::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "-" + conta.DigitoAgencia + "/" +
                            F(ced.CodigoCedente, 7) + "-" + ced.DigitoCodigoCedente;
    // Unlike bank 001, the digit is always printed here; ImprimirDigitoBoleto is not read.
    ANossoNumero = F(ATitulo.NossoNumero, 7) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

// Registration goes through Registrar, inherited from regras::TcbRegrasBanco.
RTL_UNIT(cbCob004, boleto::TcbBanco004::Registrar, nullptr);
