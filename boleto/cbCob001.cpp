/*
 * Bank 001's slip rules. ConvenioLongo is the one switch between two layouts: a nosso número of 17
 * or 11 positions. The check digit, the 25-position free field and the printed fields all follow
 * that same choice, so a change to the test changes all three together.
 */
#include "boleto/cbCob001.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// Convenios of 7 and of 8 digits number their slips with 17 digits and put no agency or account in the free
// field; shorter ones use the 11-digit nosso número.
bool ConvenioLongo(const TcbCedente& ced) {
    // Counts characters, so a convenio of 6 or of 9 characters takes the short layout; only
    // lengths 7 and 8 switch it.
    const std::size_t n = Caracteres(ced.CodigoConvenio);
    return n == 7 || n == 8;
}

std::string NossoNumero(const TcbTitulo& ATitulo) {
    return F(ATitulo.NossoNumero, ConvenioLongo(*ATitulo.Cedente) ? 17 : 11);
}

} // namespace

std::string TcbBanco001::GetNomeBanco() const {
    return "Banco do Brasil SA";
}

std::string TcbBanco001::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // The digit is taken over the number at the width the slip prints, so it matches the nosso
    // número shown beside it.
    return M11(NossoNumero(ATitulo));
}

std::string TcbBanco001::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    // Both layouts fill 25 positions: 6 + 17 + 2 in the long one, and 11 + 4 + 8 + 2 in the short
    // one.
    if (ConvenioLongo(ced))
        return TCampoLivre()
            .Texto("000000")
            .Campo(ATitulo.NossoNumero, 17, kCampoNossoNumero)
            .Campo(ATitulo.Carteira, 2, kCampoCarteira)
            .Valor();
    return TCampoLivre()
        .Campo(ATitulo.NossoNumero, 11, kCampoNossoNumero)
        .Campo(ced.ContaBancaria->CodigoAgencia, 4, kCampoAgencia)
        .Campo(ced.CodigoCedente, 8, kCampoCodigoCedente)
        .Campo(ATitulo.Carteira, 2, kCampoCarteira)
        .Valor();
}

void TcbBanco001::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "-" + conta.DigitoAgencia + "/" +
                            F(ced.CodigoCedente, 8) + "-" + ced.DigitoCodigoCedente;
    ANossoNumero = NossoNumero(ATitulo);
    // Only the value 1 adds the digit; any other value prints the number without it.
    if (conta.ImprimirDigitoBoleto == 1) ANossoNumero += "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob001, boleto::TcbBanco001::Registrar, nullptr);
