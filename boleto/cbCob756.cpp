/*
 * Supplies bank 756's rules. The digit comes from DigitoNossoNumeroSicoob over agency, payee code
 * with its digit, and nosso número. The free field carries wallet, agency, payee code, nosso
 * número, that digit and the installment. The slip shows the digit only when the account asks for
 * it.
 */
#include "boleto/cbCob756.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco756::GetNomeBanco() const {
    return "SICOOB";
}

std::string TcbBanco756::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    // Code (9) and digit (1) form the 10-position client code DigitoNossoNumeroSicoob pads to, so
    // its weights see 4 + 10 + 7 = 21 characters.
    return DigitoNossoNumeroSicoob(F(ced.ContaBancaria->CodigoAgencia, 4),
                                   F(ced.CodigoCedente, 9) + F(ced.DigitoCodigoCedente, 1),
                                   F(ATitulo.NossoNumero, 7));
}

std::string TcbBanco756::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    // Widths 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3 = 25. The wallet appears twice, in 1 and in 2
    // positions. The payee code loses its leading zeros before being fitted into 6.
    const auto& ced = *ATitulo.Cedente;
    // The installment is right-aligned and zero-filled ("1" is "001"), as the bank's slips carry it.
    return TCampoLivre()
        .Campo(ATitulo.Carteira, 1, kCampoCarteira)
        .Campo(ced.ContaBancaria->CodigoAgencia, 4, kCampoAgencia)
        .Campo(ATitulo.Carteira, 2, kCampoCarteira)
        .Campo(RemoverZerosEsquerda(ced.CodigoCedente), 6, kCampoCodigoCedente)
        .Campo(ced.DigitoCodigoCedente, 1, kCampoDigitoCedente)
        .Campo(ATitulo.NossoNumero, 7, kCampoNossoNumero)
        .Texto(F(CalcularDigitoNossoNumero(ATitulo), 1))
        .Texto(F(ATitulo.Parcela, 3))
        .Valor();
}

void TcbBanco756::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // Leading zeros are dropped before F formats to 6, and the payee digit follows with no dash.
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "/" + F(RemoverZerosEsquerda(ced.CodigoCedente), 6) +
                            ced.DigitoCodigoCedente;
    ANossoNumero = F(ATitulo.NossoNumero, 7);
    // Dash and digit are printed only when the account's ImprimirDigitoBoleto is 1.
    if (conta.ImprimirDigitoBoleto == 1) ANossoNumero += "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 1);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob756, boleto::TcbBanco756::Registrar, nullptr);
