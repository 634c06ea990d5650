/*
 * Bank 707 takes its digit and free field from the shared agency-wallet helpers. Its slip shows
 * agency and payee code each with its digit after a dash.
 */
#include "boleto/cbCob707.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco707::GetNomeBanco() const {
    return "DAYCOVAL";
}

std::string TcbBanco707::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco707::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco707::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // Both digits are appended as stored, unformatted.
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "-" + conta.DigitoAgencia + "/" +
                            F(ced.CodigoCedente, 7) + "-" + ced.DigitoCodigoCedente;
    // The agency digit is part of the prefix, and "-" is the separator.
    ANossoNumero = NossoNumeroAgenciaCarteira(F(conta.CodigoAgencia, 4) + conta.DigitoAgencia, ATitulo, "-");
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    // UsoBanco is copied untrimmed.
    AUsoBanco = conta.UsoBanco;
}

} // namespace boleto

RTL_UNIT(cbCob707, boleto::TcbBanco707::Registrar, nullptr);
