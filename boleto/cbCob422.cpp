/*
 * Supplies bank 422's rules: its name, a nosso-número digit from Modulo11Bradesco, a bar-code free
 * field, and slip texts. The free field is a fixed "7", agency (5), account (8), payee digit (1),
 * nosso número (8), its digit and a fixed "2". Those widths add up to 25, the length CodigoBarra
 * requires.
 */
#include "boleto/cbCob422.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco422::GetNomeBanco() const {
    return "Banco Safra";
}

std::string TcbBanco422::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // Weights cycle 2 to 9 from the right. A remainder of 0 gives "1", 1 gives "0", and any other
    // r gives 11 - r, so a remainder of 4 gives "7".
    return Modulo11Bradesco(F(ATitulo.NossoNumero, 8), 9, false);
}

std::string TcbBanco422::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    return TCampoLivre()
        .Texto("7")
        .Campo(ced.ContaBancaria->CodigoAgencia, 5, kCampoAgencia)
        .Campo(ced.ContaBancaria->NumeroConta, 8, kCampoConta)
        .Campo(ced.DigitoCodigoCedente, 1, kCampoDigitoCedente)
        .Campo(ATitulo.NossoNumero, 8, kCampoNossoNumero)
        .Texto(F(CalcularDigitoNossoNumero(ATitulo), 1))
        .Texto("2")
        .Valor();
}

void TcbBanco422::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    AAgenciaCodigoCedente = F(ced.ContaBancaria->CodigoAgencia, 5) + "/" + F(ced.CodigoCedente, 8) + "-" +
                            F(ced.DigitoCodigoCedente, 1);
    // Printed as number, dash, digit.
    ANossoNumero = F(ATitulo.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(ced.ContaBancaria->UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob422, boleto::TcbBanco422::Registrar, nullptr);
