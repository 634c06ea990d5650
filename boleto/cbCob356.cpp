/*
 * Rules for bank 356. Its nosso número digit is the same modulo-10 calculation as bank 275's, over
 * nosso número, agency and account. The free field is the agency-account block, then a modulo-10
 * digit over the nosso número followed by that block, then the nosso número. The slip appends yet
 * another modulo-10 digit after agency/account, taken over a seven-place nosso número.
 */
#include "boleto/cbCob356.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

std::string DigitoReal(const TcbTitulo& ATitulo) {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    return Modulo10(F(ATitulo.NossoNumero, 15) + F(conta.CodigoAgencia, 4) + F(conta.NumeroConta, 7));
}

} // namespace

std::string TcbBanco356::GetNomeBanco() const {
    return "Banco Real ABN AMRO";
}

std::string TcbBanco356::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoReal(ATitulo);
}

std::string TcbBanco356::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    const std::string agenciaConta = TCampoLivre()
                                         .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
                                         .Campo(conta.NumeroConta, 7, kCampoConta)
                                         .Valor();
    // The nosso número is given 13 places here, against 15 in the nosso número digit.
    const std::string n = FB(ATitulo.NossoNumero, 13, kCampoNossoNumero);
    // The digit is computed over number then agency-account, but placed between them:
    // agency-account, digit, number.
    return agenciaConta + Modulo10(n + agenciaConta) + n;
}

void TcbBanco356::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    const std::string agenciaConta = F(conta.CodigoAgencia, 4) + F(conta.NumeroConta, 7);
    // This digit uses a seven-place nosso número, not the 13 of the free field or the 15 of
    // CalcularDigitoNossoNumero, so the three digits can differ.
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "/" + F(conta.NumeroConta, 7) + "-" +
                            Modulo10(F(ATitulo.NossoNumero, 7) + agenciaConta);
    // Seven places and no digit appended.
    ANossoNumero = F(ATitulo.NossoNumero, 7);
    ACarteira = F(ATitulo.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob356, boleto::TcbBanco356::Registrar, nullptr);
