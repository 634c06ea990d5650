/*
 * Supplies bank 453's rules. The nosso-número digit and the free field both use the contract text
 * that Contrato builds from the account. The digit is embedded in the free field, so both methods
 * must agree on the nosso número's width. The agency takes 4 positions in the digit's input but 3
 * in the free field.
 */
#include "boleto/cbCob453.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// Contract type (2) + number (7) + digit (1).
std::string Contrato(const TcbTitulo& ATitulo) {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    return F(conta.TipoContrato, 2) + F(conta.NumeroContrato, 7) + F(conta.DigitoContrato, 1);
}

} // namespace

std::string TcbBanco453::GetNomeBanco() const {
    return "BANCO RURAL";
}

std::string TcbBanco453::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // Agency 4 + contract 10 + nosso número 7 = 21 digits, one for each of Modulo10Pesos's 21
    // weights; a longer text raises a conversion error there.
    const int x = rtl::StrToInt(
        Modulo10Pesos(F(conta.CodigoAgencia, 4) + Contrato(ATitulo) + F(ATitulo.NossoNumero, 7)));
    // Modulo10Pesos returns the bare sum mod 10, so the complement is taken here: 3 gives "7", and
    // 0 stays "0".
    return x == 0 ? "0" : rtl::IntToStr(10 - x);
}

std::string TcbBanco453::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    // Free-field widths: 1 + 3 + 10 + 7 + 1 + 3 = 25.
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // The agency has three positions here and four in the digit.
    return TCampoLivre()
        .Texto("0")
        .Campo(conta.CodigoAgencia, 3, kCampoAgencia)
        .Texto(Contrato(ATitulo))
        .Campo(ATitulo.NossoNumero, 7, kCampoNossoNumero)
        .Texto(F(CalcularDigitoNossoNumero(ATitulo), 1))
        .Texto("000")
        .Valor();
}

void TcbBanco453::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // The account digit is appended as it is, without formatting.
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + " " + F(conta.TipoConta, 2) + "." +
                            F(conta.NumeroConta, 7) + "-" + conta.DigitoConta;
    ANossoNumero = F(ATitulo.NossoNumero, 7) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = "CV";
    AEspecieDocumento = "DM";
    // UsoBanco is formatted to 10 positions here rather than trimmed.
    AUsoBanco = F(conta.UsoBanco, 10);
}

} // namespace boleto

RTL_UNIT(cbCob453, boleto::TcbBanco453::Registrar, nullptr);
