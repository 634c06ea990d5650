/*
 * Supplies bank 479's rules: a digit from M11 over the nosso número formatted to 8, and slip
 * texts. The free field is payee code (9), nosso número (14), that digit and a fixed "8", which is
 * 25 positions with a one-character digit.
 */
#include "boleto/cbCob479.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco479::GetNomeBanco() const {
    return "Bank Boston";
}

std::string TcbBanco479::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return M11(F(ATitulo.NossoNumero, 8));
}

std::string TcbBanco479::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return TCampoLivre()
        .Campo(ATitulo.Cedente->CodigoCedente, 9, kCampoCodigoCedente)
        .Campo(ATitulo.NossoNumero, 14, kCampoNossoNumero)
        .Texto(CalcularDigitoNossoNumero(ATitulo))
        .Texto("8")
        .Valor();
}

void TcbBanco479::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    // Agency and payee code are joined as stored, without formatting or trimming.
    AAgenciaCodigoCedente = ced.ContaBancaria->CodigoAgencia + "/" + ced.CodigoCedente;
    // The printed number uses 14 positions, like the free field.
    ANossoNumero = B(ATitulo.NossoNumero, 14) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = L(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(ced.ContaBancaria->UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob479, boleto::TcbBanco479::Registrar, nullptr);
