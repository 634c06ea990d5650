/*
 * Rules for bank 212, made entirely of the shared agency-wallet helpers. The nosso número digit,
 * the bar-code free field and the slip fields each forward the title to one helper. Unlike banks
 * 133 and 274, FormatarBoleto passes no precomputed digit, since FormatarAgenciaCarteira5 takes
 * only the title and the output strings.
 */
#include "boleto/cbCob212.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco212::GetNomeBanco() const {
    return " Banco Original S/A";
}

std::string TcbBanco212::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco212::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco212::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    FormatarAgenciaCarteira5(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento,
                             AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob212, boleto::TcbBanco212::Registrar, nullptr);
