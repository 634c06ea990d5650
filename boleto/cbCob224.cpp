/*
 * Rules for bank 224. The digit and the free field come from the shared agency-wallet helpers, but
 * FormatarBoleto builds the slip fields itself from the payee and its bank account. The title's
 * Cedente and that payee's ContaBancaria are dereferenced without checks, so both must be set
 * before any slip is formatted.
 */
#include "boleto/cbCob224.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco224::GetNomeBanco() const {
    return "BANCO FIBRA";
}

std::string TcbBanco224::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoAgenciaCarteira(ATitulo);
}

std::string TcbBanco224::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira(ATitulo);
}

void TcbBanco224::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // Agency, a slash, then the payee code, with the payee code's digit appended directly and no
    // separator before it.
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + F(ced.CodigoCedente, 9) + ced.DigitoCodigoCedente;
    // Unlike banks 212 and 246, the nosso número comes from NossoNumeroAgenciaCarteira, given the
    // agency directly and "-" as its last argument.
    ANossoNumero = NossoNumeroAgenciaCarteira(F(conta.CodigoAgencia, 4), ATitulo, "-");
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = conta.UsoBanco;
}

} // namespace boleto

RTL_UNIT(cbCob224, boleto::TcbBanco224::Registrar, nullptr);
