/*
 * Rules for bank 329. The digit and the free field reuse the carteira-11 helpers, as banks 133 and
 * 274 do, but FormatarBoleto builds the slip itself and shows the payee code rather than the
 * account.
 */
#include "boleto/cbCob329.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco329::GetNomeBanco() const {
    return "QI SCD";
}

std::string TcbBanco329::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoCarteira11(ATitulo);
}

std::string TcbBanco329::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreAgenciaCarteira11(ATitulo, ATitulo.Cedente->ContaBancaria->NumeroConta);
}

void TcbBanco329::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + C7(ced.CodigoCedente) + "-" + ced.DigitoCodigoCedente;
    // Only the first eleven characters of the nosso número are shown, yet the digit after them
    // comes from DigitoCarteira11 over the whole title.
    ANossoNumero = F(Trecho(ATitulo.NossoNumero, 0, 11), 11) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    // UsoBanco7 fills AUsoBanco from the account's value, as on bank 237's standard-rule slip.
    UsoBanco7(conta.UsoBanco, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob329, boleto::TcbBanco329::Registrar, nullptr);
