/*
 * Rules for bank 246, identical in shape to bank 212. The nosso número digit, the bar-code free
 * field and the slip fields each forward the title to one shared agency-wallet helper.
 * FormatarAgenciaCarteira5 fills all five slip outputs from the title alone, with no precomputed
 * digit.
 */
#include "boleto/cbCob246.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco246::GetNomeBanco() const {
    return "ABC do Brasil";
}

std::string TcbBanco246::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco246::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco246::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    FormatarAgenciaCarteira5(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento,
                             AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob246, boleto::TcbBanco246::Registrar, nullptr);
