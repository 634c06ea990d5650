/*
 * Supplies bank 653's slip rules and its remittance and return files. All four file methods hand
 * the work to the cnab routines declared in cbRemessa341.h, passing this bank's Codigo and name.
 * The dispatcher in cbCobranca.cpp looks file operations up by the names "GerarRemessa" and
 * "LerRetorno".
 */
#include "boleto/cbCob653.h"

#include "boleto/cbRemessa341.h"
#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

std::string TcbBanco653::GetNomeBanco() const {
    return "Banco Indusval S. A. - Voiter";
}

std::string TcbBanco653::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // Modulo10 over the nosso número formatted to 8.
    return Modulo10(F(ATitulo.NossoNumero, 8));
}

std::string TcbBanco653::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    // A fixed "30000", nosso número (8), CodigoEmpresaBanco (8) and a fixed "0000" make 5 + 8 + 8
    // + 4 = 25. No check digit is placed in the field.
    return TCampoLivre()
        .Texto("30000")
        .Campo(ATitulo.NossoNumero, 8, kCampoNossoNumero)
        .Campo(ced.CodigoEmpresaBanco, 8, kCampoCodigoEmpresa)
        .Texto("0000")
        .Valor();
}

void TcbBanco653::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + F(ced.CodigoCedente, 9) + "-" + ced.DigitoCodigoCedente;
    // The printed nosso número carries no digit either.
    ANossoNumero = F(ATitulo.NossoNumero, 8);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

bool TcbBanco653::GerarRemessa(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    return cnab::GerarRemessa341(Codigo, GetNomeBanco(), ACobranca, Remessa);
}

bool TcbBanco653::LerRetorno(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    return cnab::LerRetorno341(Codigo, GetNomeBanco(), ACobranca, Retorno);
}

// LerRegistros and GerarRegistros call the same cnab routines as LerRetorno and GerarRemessa, over
// a TDivisor and a TSaidaRemessa instead of a string list.
bool TcbBanco653::LerRegistros(TcbCobranca& ACobranca, cnab::TDivisor& Registros) {
    return cnab::LerRetorno341(Codigo, GetNomeBanco(), ACobranca, Registros);
}

bool TcbBanco653::GerarRegistros(TcbCobranca& ACobranca, cnab::TSaidaRemessa& Remessa) {
    return cnab::GerarRemessa341(Codigo, GetNomeBanco(), ACobranca, Remessa);
}

} // namespace boleto

RTL_UNIT(cbCob653, boleto::TcbBanco653::Registrar, nullptr);
