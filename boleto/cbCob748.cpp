/*
 * Supplies bank 748's rules. The digit is M11 over agency (4), post (2), payee (5) and nosso
 * número (8), where the payee falls back to the account number when its code is zero. The free
 * field embeds the nosso número together with that digit, so CalcularDigitoNossoNumero runs before
 * the field is assembled. The field then ends with its own M11 digit over the 24 characters before
 * it. The slip shows the nosso número split into two parts around a slash.
 */
#include "boleto/cbCob748.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// The payee code (5), or the account number when the payee code is zero.
std::string Cedente(const TcbTitulo& ATitulo) {
    const std::string k = F(ATitulo.Cedente->CodigoCedente, 5);
    // The test is on the formatted text, so any code that formats to "00000" falls back to the
    // account number.
    return k == "00000" ? F(ATitulo.Cedente->ContaBancaria->NumeroConta, 5) : k;
}

// The same in the bar code, where neither may lose a significant digit.
std::string CedenteCampoLivre(const TcbTitulo& ATitulo) {
    const std::string k = FB(ATitulo.Cedente->CodigoCedente, 5, kCampoCodigoCedente);
    return k == "00000" ? FB(ATitulo.Cedente->ContaBancaria->NumeroConta, 5, kCampoConta) : k;
}

} // namespace

std::string TcbBanco748::GetNomeBanco() const {
    return "SICREDI";
}

std::string TcbBanco748::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    return M11(F(conta.CodigoAgencia, 4) + F(conta.PostoAgencia, 2) + Cedente(ATitulo) +
               F(ATitulo.NossoNumero, 8));
}

std::string TcbBanco748::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    const std::string s =
        TCampoLivre()
            .Texto(ATitulo.CobrancaRegistrada == 1 ? "1" : "3")
            .Campo(ATitulo.Carteira, 1, kCampoCarteira)
            .Campo(ATitulo.NossoNumero + CalcularDigitoNossoNumero(ATitulo), 9, kCampoNossoNumero)
            .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
            .Campo(conta.PostoAgencia, 2, kCampoPosto)
            .Texto(CedenteCampoLivre(ATitulo))
            .Texto("10")
            .Valor();
    // 1 + 1 + 9 + 4 + 2 + 5 + 2 = 24 characters, and the appended M11 digit makes 25.
    return s + M11(s);
}

void TcbBanco748::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // PostoAgencia is joined as stored, unformatted.
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "." + conta.PostoAgencia + "." + F(ced.CodigoCedente, 5);
    // Printed as 2 characters, "/", 6 characters, "-", digit.
    ANossoNumero = F(Trecho(ATitulo.NossoNumero, 0, 2), 2) + "/" + F(Trecho(ATitulo.NossoNumero, 2, 6), 6) +
                   "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    UsoBanco7(conta.UsoBanco, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob748, boleto::TcbBanco748::Registrar, nullptr);
