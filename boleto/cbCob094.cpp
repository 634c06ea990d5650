/*
 * Bank 094's slip rules, built mostly from shared helpers: the free field, the agency-and-payee
 * text and the bank-use box all come from regras, with "3" passed to the free-field helper.
 */
#include "boleto/cbCob094.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco094::GetNomeBanco() const {
    return "Banco FINAXIS";
}

std::string TcbBanco094::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // The digit covers 12 characters: the 2-position wallet first, then the 10-position number.
    return DigitoP(F(ATitulo.Carteira, 2) + F(ATitulo.NossoNumero, 10));
}

std::string TcbBanco094::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    return CampoLivreCodigoCedente12(ATitulo, "3");
}

void TcbBanco094::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    AAgenciaCodigoCedente = AgenciaCodigoCedenteP(ATitulo);
    ANossoNumero = F(Trecho(ATitulo.NossoNumero, 0, 10), 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 2);
    AEspecieDocumento = "DM";
    // UsoBanco7 writes AUsoBanco itself, in place of the Trim the other banks apply.
    UsoBanco7(ATitulo.Cedente->ContaBancaria->UsoBanco, AUsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob094, boleto::TcbBanco094::Registrar, nullptr);
