/*
 * Bank 643 takes its digit and free field from the shared agency-wallet helpers. It shows agency
 * and payee code without any digits.
 */
#include "boleto/cbCob643.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco643::GetNomeBanco() const {
    return "Banco Pine S/A";
}

std::string TcbBanco643::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco643::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco643::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "/" + F(ced.CodigoCedente, 7);
    // Only the 4-position agency is passed as prefix, with an empty separator.
    ANossoNumero = NossoNumeroAgenciaCarteira(F(conta.CodigoAgencia, 4), ATitulo, "");
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    // UsoBanco is copied untrimmed.
    AUsoBanco = conta.UsoBanco;
}

} // namespace boleto

RTL_UNIT(cbCob643, boleto::TcbBanco643::Registrar, nullptr);
