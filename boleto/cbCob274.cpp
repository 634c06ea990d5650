/*
 * Rules for bank 274, the same as bank 133: a carteira-11 digit, and a carteira-11 free field with
 * the account number in the account slot. FormatarBoleto computes the digit through
 * CalcularDigitoNossoNumero first, then lets FormatarCarteira11 fill every slip field from the
 * title and that digit.
 */
#include "boleto/cbCob274.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco274::GetNomeBanco() const {
    return "Banco BMP";
}

std::string TcbBanco274::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoCarteira11(ATitulo);
}

std::string TcbBanco274::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira11(ATitulo, ATitulo.Cedente->ContaBancaria->NumeroConta);
}

void TcbBanco274::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    FormatarCarteira11(ATitulo, CalcularDigitoNossoNumero(ATitulo), AAgenciaCodigoCedente, ANossoNumero,
                       ACarteira, AEspecieDocumento, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob274, boleto::TcbBanco274::Registrar, nullptr);
