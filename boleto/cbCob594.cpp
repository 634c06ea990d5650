/*
 * Bank 594 takes its digit and free field from the shared helpers DigitoAgenciaCarteira and
 * CampoLivreAgenciaCarteira. It builds its slip texts itself.
 */
#include "boleto/cbCob594.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco594::GetNomeBanco() const {
    return "ASA SCD.";
}

std::string TcbBanco594::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco594::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco594::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + C7(ced.CodigoCedente) + "-" + ced.DigitoCodigoCedente;
    // The shown number is what Trecho returns from position 0 with 11, formatted by F to 11, then
    // a dash and the digit.
    ANossoNumero = F(Trecho(ATitulo.NossoNumero, 0, 11), 11) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    // UsoBanco7 writes the result into AUsoBanco through its reference parameter.
    UsoBanco7(conta.UsoBanco, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob594, boleto::TcbBanco594::Registrar, nullptr);
