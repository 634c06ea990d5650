/*
 * Rules for bank 336. The nosso número digit covers a three-place wallet and a ten-place number.
 * The free field uses the shared 12-place payee-code layout, ending in a marker for who prints the
 * slip. The slip shows agency/payee code, and the wallet, number and digit run together.
 */
#include "boleto/cbCob336.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco336::GetNomeBanco() const {
    return "C6 BANK";
}

std::string TcbBanco336::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // Wallet first, then number; the slip repeats this exact string.
    return DigitoP(F(ATitulo.Carteira, 3) + F(ATitulo.NossoNumero, 10));
}

std::string TcbBanco336::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    // The last position tells the bank who prints the slip.
    return CampoLivreCodigoCedente12(ATitulo, ATitulo.TipoImpressaoBoleto != 0 ? "4" : "3");
}

void TcbBanco336::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    AAgenciaCodigoCedente = AgenciaCodigoCedenteP(ATitulo);
    // No separators: this is the string the digit was computed over, with the digit appended.
    ANossoNumero = F(ATitulo.Carteira, 3) + F(ATitulo.NossoNumero, 10) + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = ATitulo.Cedente->ContaBancaria->UsoBanco;
}

} // namespace boleto

RTL_UNIT(cbCob336, boleto::TcbBanco336::Registrar, nullptr);
