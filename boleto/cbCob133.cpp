/*
 * Rules for bank 133, built from the shared carteira-11 helpers: the nosso número digit comes from
 * DigitoCarteira11, and the bar-code free field from CampoLivreAgenciaCarteira11 with the account
 * number in the account slot. FormatarBoleto first computes the digit through
 * CalcularDigitoNossoNumero and then hands it, with the title, to FormatarCarteira11, which fills
 * every slip field.
 */
#include "boleto/cbCob133.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco133::GetNomeBanco() const {
    return "CRESOL";
}

std::string TcbBanco133::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoCarteira11(ATitulo);
}

std::string TcbBanco133::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira11(ATitulo, ATitulo.Cedente->ContaBancaria->NumeroConta);
}

void TcbBanco133::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    FormatarCarteira11(ATitulo, CalcularDigitoNossoNumero(ATitulo), AAgenciaCodigoCedente, ANossoNumero,
                       ACarteira, AEspecieDocumento, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob133, boleto::TcbBanco133::Registrar, nullptr);
