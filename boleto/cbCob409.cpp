/*
 * Supplies bank 409's rules: its name, a nosso-número digit from M11 over the number F formats to
 * 10, a bar-code free field, and the texts printed on the slip. The free field and the printed
 * nosso número both end with the number, its digit and a second digit from M11 over "1" followed
 * by those eleven characters. Both are computed the same way, so a change to one belongs in the
 * other.
 */
#include "boleto/cbCob409.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco409::GetNomeBanco() const {
    return "UNIBANCO";
}

std::string TcbBanco409::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return M11(F(ATitulo.NossoNumero, 10));
}

std::string TcbBanco409::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    TCampoLivre s;
    // A fixed "04", then the due date as yymmdd, then agency and agency digit.
    s.Texto("04")
        .Texto(rtl::FormatDateTime("yymmdd", ATitulo.DataVencimento))
        .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
        .Texto(F(conta.DigitoAgencia, 1));
    const std::string n = FB(ATitulo.NossoNumero, 10, kCampoNossoNumero);
    const std::string d = CalcularDigitoNossoNumero(ATitulo);
    return s.Texto(n).Texto(d).Texto(M11("1" + n + d)).Valor();
}

void TcbBanco409::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    const std::string n = F(ATitulo.NossoNumero, 10);
    const std::string d = CalcularDigitoNossoNumero(ATitulo);
    AAgenciaCodigoCedente = B(conta.CodigoAgencia, 4) + "-" + F(conta.DigitoAgencia, 1) + "/" +
                            F(ced.CodigoCedente, 6) + "-" + F(ced.DigitoCodigoCedente, 1);
    // The printed form is "1/", number and digit, "/", second digit.
    ANossoNumero = "1/" + n + d + "/" + M11("1" + n + d);
    ACarteira = L(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob409, boleto::TcbBanco409::Registrar, nullptr);
