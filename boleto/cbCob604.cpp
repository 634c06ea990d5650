/*
 * Bank 604 takes its digit and free field from the shared agency-wallet helpers. Its slip joins
 * agency with agency digit and payee code with payee digit, with no separators.
 */
#include "boleto/cbCob604.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco604::GetNomeBanco() const {
    return "BANCO INDUSTRIAL DO BRASIL";
}

std::string TcbBanco604::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco604::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco604::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + F(conta.DigitoAgencia, 1) + "/" +
                            F(ced.CodigoCedente, 8) + F(ced.DigitoCodigoCedente, 1);
    // The prefix given to NossoNumeroAgenciaCarteira includes the agency digit, with "-" as the
    // separator argument. Bank 643 passes the agency alone and an empty separator.
    ANossoNumero =
        NossoNumeroAgenciaCarteira(F(conta.CodigoAgencia, 4) + F(conta.DigitoAgencia, 1), ATitulo, "-");
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    // UsoBanco is trimmed here, while banks 643 and 707 copy it as stored.
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob604, boleto::TcbBanco604::Registrar, nullptr);
