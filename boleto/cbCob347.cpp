/*
 * Rules for bank 347, which uses two unrelated digits. One is a modulo-11 digit over wallet and
 * number, which FormatarBoleto here does not use. The other is a modulo-10 digit over nosso
 * número, agency and payee code, carried by both the free field and the slip's agency field.
 * Especie maps the title's document species to the bank's two-digit code for the slip.
 */
#include "boleto/cbCob347.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// Modulo 10 over nosso número (13), agency (4) and payee code (7).
std::string DigitoCampoLivre(const TcbTitulo& ATitulo) {
    return Modulo10(F(ATitulo.NossoNumero, 13) + F(ATitulo.Cedente->ContaBancaria->CodigoAgencia, 4) +
                    F(ATitulo.Cedente->CodigoCedente, 7));
}

// Plain and "indicação" duplicates share one code. Any species not listed yields an empty string,
// leaving the slip's species field blank.
std::string Especie(TEspecieDocumento e) {
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao:
        return "01";
    case edDuplicataServico:
    case edDuplicataServicoIndicacao:
        return "08";
    case edNotaSeguro:
        return "03";
    case edRecibo:
        return "05";
    default:
        return {};
    }
}

} // namespace

std::string TcbBanco347::GetNomeBanco() const {
    return "SUDAMERIS";
}

std::string TcbBanco347::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // Two places of wallet followed by six of number; for example, wallet 1 and number 42 reach
    // M11 after those widths are applied.
    return M11(F(ATitulo.Carteira, 2) + F(ATitulo.NossoNumero, 6));
}

std::string TcbBanco347::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    // Layout: agency, payee code, the modulo-10 digit, then the nosso número.
    return TCampoLivre()
        .Campo(ATitulo.Cedente->ContaBancaria->CodigoAgencia, 4, kCampoAgencia)
        .Campo(ATitulo.Cedente->CodigoCedente, 7, kCampoCodigoCedente)
        .Texto(DigitoCampoLivre(ATitulo))
        .Campo(ATitulo.NossoNumero, 13, kCampoNossoNumero)
        .Valor();
}

void TcbBanco347::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // Dots separate the agency, payee code and the free-field digit, so this field repeats the
    // digit the bar code carries.
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "." + F(ced.CodigoCedente, 7) + "." + DigitoCampoLivre(ATitulo);
    // The nosso número alone, with no digit appended.
    ANossoNumero = F(ATitulo.NossoNumero, 13);
    // The wallet is passed to L rather than F, with 2.
    ACarteira = L(ATitulo.Carteira, 2);
    AEspecieDocumento = Especie(ATitulo.EspecieDocumento);
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob347, boleto::TcbBanco347::Registrar, nullptr);
