/*
 * Supplies bank 745's rules: a Modulo11Peso2a9 digit over the nosso número formatted to 11, and
 * slip texts. The free field is a fixed "3", wallet (3), agreement code (9), nosso número (11) and
 * digit, so 1 + 3 + 9 + 11 + 1 = 25. The agreement code is trimmed before fitting, both in the
 * free field and in Convenio.
 */
#include "boleto/cbCob745.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

std::string Convenio(const TcbTitulo& ATitulo) {
    return F(rtl::Trim(ATitulo.Cedente->CodigoConvenio), 9);
}

} // namespace

std::string TcbBanco745::GetNomeBanco() const {
    return "CITIBANK";
}

std::string TcbBanco745::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // Modulo11Peso2a9 gives 0 for remainders 0 and 1, so the digit is always one character and the
    // free field keeps 25 positions.
    return Modulo11Peso2a9(F(ATitulo.NossoNumero, 11));
}

std::string TcbBanco745::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return TCampoLivre()
        .Texto("3")
        .Campo(ATitulo.Carteira, 3, kCampoCarteira)
        .Campo(rtl::Trim(ATitulo.Cedente->CodigoConvenio), 9, kCampoConvenio)
        .Campo(ATitulo.NossoNumero, 11, kCampoNossoNumero)
        .Texto(CalcularDigitoNossoNumero(ATitulo))
        .Valor();
}

void TcbBanco745::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& /*ACarteira*/,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    AAgenciaCodigoCedente = F(ATitulo.Cedente->ContaBancaria->CodigoAgencia, 4) + "/" + Convenio(ATitulo);
    ANossoNumero = F(ATitulo.NossoNumero, 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
    // Only the two duplicata species set AEspecieDocumento; for any other, the caller's value
    // stays. ACarteira is never written.
    if (ATitulo.EspecieDocumento == edDuplicataMercantil)
        AEspecieDocumento = "DM";
    else if (ATitulo.EspecieDocumento == edDuplicataMercantialIndicacao)
        AEspecieDocumento = "DMI";
    AUsoBanco = rtl::Trim(ATitulo.Cedente->ContaBancaria->UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob745, boleto::TcbBanco745::Registrar, nullptr);
