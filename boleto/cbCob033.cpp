/*
 * Bank 033's slip rules. The stored nosso número's length picks 7 or 12 positions, and the helper,
 * the free field and the printed number each test that length on their own, so all three must
 * change together.
 */
#include "boleto/cbCob033.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// 12 digits when the stored number is longer than 7 characters, else 7.
std::string NossoNumero(const TcbTitulo& ATitulo) {
    // A stored number of 8 characters becomes 12 positions; one of 7 or fewer stays at 7.
    return F(ATitulo.NossoNumero, Caracteres(ATitulo.NossoNumero) > 7 ? 12 : 7);
}

} // namespace

std::string TcbBanco033::GetNomeBanco() const {
    return "Santander";
}

std::string TcbBanco033::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return M11(NossoNumero(ATitulo));
}

std::string TcbBanco033::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    // The two branches give 1 + 7 + 5 + 7 + 1 + 1 + 3 and 1 + 7 + 0 + 12 + 1 + 1 + 3, so 25
    // positions either way, as long as the digit is one character.
    const bool longo = Caracteres(ATitulo.NossoNumero) > 7;
    // A number of up to 7 characters takes 7 positions, zero-filled on the left to 12.
    return TCampoLivre()
        .Texto("9")
        .Campo(ATitulo.Cedente->CodigoCedente, 7, kCampoCodigoCedente)
        .Texto(longo ? "" : "00000")
        .Campo(ATitulo.NossoNumero, longo ? 12 : 7, kCampoNossoNumero)
        .Texto(CalcularDigitoNossoNumero(ATitulo))
        .Texto("0")
        .Campo(ATitulo.Carteira, 3, kCampoCarteira)
        .Valor();
}

void TcbBanco033::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const std::string& codigo = ced.CodigoCedente;
    AAgenciaCodigoCedente =
        F(ced.ContaBancaria->CodigoAgencia, 4) + "/" + F(codigo, Caracteres(codigo) > 7 ? 9 : 7);
    ANossoNumero = NossoNumero(ATitulo) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(ced.ContaBancaria->UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob033, boleto::TcbBanco033::Registrar, nullptr);
