/*
 * Rules and file handling for bank 341. The nosso número digit is modulo 10 over agency, account,
 * wallet and number. The free field places that digit between the wallet-number and agency-account
 * blocks, adds a second modulo-10 digit over agency and account, and ends in 000. The four file
 * methods only forward Codigo and GetNomeBanco to the cnab functions GerarRemessa341 and
 * LerRetorno341. Those accept either a whole string list or a record-by-record source or sink.
 */
#include "boleto/cbCob341.h"

#include "boleto/cbRemessa341.h"
#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// The string the nosso número digit is taken from: agency, account, wallet and number, in that
// order. Changing a width here changes every digit computed.
std::string AgenciaContaCarteiraNossoNumero(const TcbTitulo& ATitulo) {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    return F(conta.CodigoAgencia, 4) + F(conta.NumeroConta, 5) + F(ATitulo.Carteira, 3) +
           F(ATitulo.NossoNumero, 8);
}

} // namespace

std::string TcbBanco341::GetNomeBanco() const {
    return "Banco Itaú S.A.";
}

std::string TcbBanco341::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    return Modulo10(AgenciaContaCarteiraNossoNumero(ATitulo));
}

std::string TcbBanco341::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // Built in two parts because the agency-account block is needed on its own for its separate
    // modulo-10 digit.
    TCampoLivre s;
    s.Campo(ATitulo.Carteira, 3, kCampoCarteira)
        .Campo(ATitulo.NossoNumero, 8, kCampoNossoNumero)
        .Texto(CalcularDigitoNossoNumero(ATitulo));
    const std::string agenciaConta = TCampoLivre()
                                         .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
                                         .Campo(conta.NumeroConta, 5, kCampoConta)
                                         .Valor();
    // Final layout: wallet, number, number digit, agency-account, agency-account digit, then 000.
    return s.Texto(agenciaConta).Texto(Modulo10(agenciaConta)).Texto("000").Valor();
}

void TcbBanco341::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // Agency, a slash, the payee code, a hyphen and its digit; the slip shows the payee code,
    // while the free field uses the account number.
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 4) + "/" + F(ced.CodigoCedente, 5) + "-" + ced.DigitoCodigoCedente;
    ANossoNumero =
        F(ATitulo.Carteira, 3) + "/" + F(ATitulo.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = F(ATitulo.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

// The overloads resolve by argument type: a TStringList goes to the whole-list form, while
// TDivisor and TSaidaRemessa go to the record-by-record form.
bool TcbBanco341::GerarRemessa(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    return cnab::GerarRemessa341(Codigo, GetNomeBanco(), ACobranca, Remessa);
}

bool TcbBanco341::LerRetorno(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    return cnab::LerRetorno341(Codigo, GetNomeBanco(), ACobranca, Retorno);
}

// Overrides TLeitorRetorno and forwards to the same LerRetorno341 name, with the record divider
// instead of a list.
bool TcbBanco341::LerRegistros(TcbCobranca& ACobranca, cnab::TDivisor& Registros) {
    return cnab::LerRetorno341(Codigo, GetNomeBanco(), ACobranca, Registros);
}

// Overrides TEscritorRemessa and forwards to GerarRemessa341 with the output sink, so each record
// is handed over as it is built.
bool TcbBanco341::GerarRegistros(TcbCobranca& ACobranca, cnab::TSaidaRemessa& Remessa) {
    return cnab::GerarRemessa341(Codigo, GetNomeBanco(), ACobranca, Remessa);
}

} // namespace boleto

RTL_UNIT(cbCob341, boleto::TcbBanco341::Registrar, nullptr);
