/*
 * Rules for bank 275. The nosso número digit is modulo 10 over the nosso número, agency and
 * account. The free field is agency, account, account digit and nosso número, with no check digit
 * of its own. The slip shows agency/account-digit and nosso número-digit. The same digit helper
 * appears word for word in cbCob356.cpp, each copy in its own anonymous namespace.
 */
#include "boleto/cbCob275.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// Order matters: the nosso número first, then agency, then account; reordering changes the digit.
std::string DigitoReal(const TcbTitulo& ATitulo) {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    return Modulo10(F(ATitulo.NossoNumero, 15) + F(conta.CodigoAgencia, 4) + F(conta.NumeroConta, 7));
}

} // namespace

std::string TcbBanco275::GetNomeBanco() const {
    return "Banco Real S.A.";
}

std::string TcbBanco275::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return DigitoReal(ATitulo);
}

std::string TcbBanco275::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // The nosso número gets 13 places here, while the digit and the slip use 15.
    return TCampoLivre()
        .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
        .Campo(conta.NumeroConta, 7, kCampoConta)
        .Campo(conta.DigitoConta, 1, kCampoDigitoConta)
        .Campo(ATitulo.NossoNumero, 13, kCampoNossoNumero)
        .Valor();
}

void TcbBanco275::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + F(conta.NumeroConta, 7) + "-" + conta.DigitoConta;
    ANossoNumero = F(ATitulo.NossoNumero, 15) + "-" + CalcularDigitoNossoNumero(ATitulo);
    // The wallet takes a single place on this slip.
    ACarteira = F(ATitulo.Carteira, 1);
    // This bank shows no document species, so the field is cleared rather than left as the caller
    // passed it.
    AEspecieDocumento.clear();
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob275, boleto::TcbBanco275::Registrar, nullptr);
