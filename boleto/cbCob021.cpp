/*
 * Bank 021's slip rules: a two-character nosso número digit, and a free field built as a
 * 23-position key closed by DuploDigitoASBACE over that key.
 */
#include "boleto/cbCob021.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco021::GetNomeBanco() const {
    return "BANESTES";
}

std::string TcbBanco021::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const std::string n = F(ATitulo.NossoNumero, 8);
    // Both digits weigh 2 to 9; the second runs over the number followed by the first.
    const std::string d1 = M11(n);
    // The second M11 sees 9 characters (the 8 positions plus d1), so a change in d1 changes both
    // characters of the result.
    return d1 + M11(n + d1);
}

std::string TcbBanco021::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // 8 positions of nosso número, then 11 of account and account digit joined, then the constants
    // 4 and 021: 8 + 11 + 1 + 3 = 23.
    const std::string chave = FB(ATitulo.NossoNumero, 8, kCampoNossoNumero) +
                              F(Trecho(conta.NumeroConta + conta.DigitoConta, 0, 11), 11) + "4" + "021";
    return chave + DuploDigitoASBACE(chave);
}

void TcbBanco021::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + F(ced.CodigoCedente, 11) + "-" + ced.DigitoCodigoCedente;
    ANossoNumero = F(ATitulo.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob021, boleto::TcbBanco021::Registrar, nullptr);
