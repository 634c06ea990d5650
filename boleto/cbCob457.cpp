/*
 * Bank 457 hands every rule to shared regras helpers. DigitoCarteira11 gives its digit, and
 * CampoLivreAgenciaCarteira11 builds its free field from the account number. FormatarCarteira11
 * produces its slip texts.
 */
#include "boleto/cbCob457.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco457::GetNomeBanco() const {
    return "UY3";
}

std::string TcbBanco457::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoCarteira11(ATitulo);
}

std::string TcbBanco457::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira11(ATitulo, ATitulo.Cedente->ContaBancaria->NumeroConta);
}

void TcbBanco457::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    // The digit is computed once here and passed in, so the slip shows the digit
    // CalcularDigitoNossoNumero returns.
    FormatarCarteira11(ATitulo, CalcularDigitoNossoNumero(ATitulo), AAgenciaCodigoCedente, ANossoNumero,
                       ACarteira, AEspecieDocumento, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob457, boleto::TcbBanco457::Registrar, nullptr);
