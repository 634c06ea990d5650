/*
 * Implements the shared field shorthands and the rules common to groups of banks, built on
 * FormatarCampo, Modulo10, Modulo11, CampoCodigoBarra and the UTF-8 helpers. The free-field
 * builders chain TCampoLivre calls in bar-code order. The Formatar functions fill the printed
 * texts through output parameters. DigitoAgenciaCarteira feeds both the free field and the printed
 * nosso número, so both always carry the same digit.
 */
#include "boleto/cbRegrasComuns.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8.h"

#include <algorithm>

namespace boleto::regras {

// The false flag gives right alignment, as against the true flag in L; only the fill character
// differs between F and B.
std::string F(const std::string& x, int n) {
    return FormatarCampo(x, n, false, '0');
}
std::string B(const std::string& x, int n) {
    return FormatarCampo(x, n, false, ' ');
}
std::string L(const std::string& x, int n) {
    return FormatarCampo(x, n, true, ' ');
}

// The byte length of the first inicio characters marks the start, and the byte length of the first
// n characters of the rest marks the end, so neither cut splits a multi-byte character; for
// "ação", inicio 1 and n 2 give "çã".
std::string Trecho(const std::string& x, std::size_t inicio, std::size_t n) {
    const std::string_view resto = std::string_view(x).substr(rtl::Utf8Prefix(x, inicio));
    return std::string(resto.substr(0, rtl::Utf8Prefix(resto, n)));
}

std::size_t Caracteres(const std::string& x) {
    return rtl::Utf8Length(x);
}

std::string FB(const std::string& x, int n, const char* Campo) {
    return CampoCodigoBarra(x, n, Campo);
}

std::string M11(const std::string& x) {
    return Modulo11(x, 9, false);
}

std::string C7(const std::string& CodigoCedente) {
    // The width is at least the code's own length, so F never drops characters: "12345" becomes
    // "0012345", and a 9-character code stays whole.
    return F(CodigoCedente, std::max<int>(7, static_cast<int>(Caracteres(CodigoCedente))));
}

void UsoBanco7(const std::string& UsoBanco, std::string& AUsoBanco) {
    // On a blank value AUsoBanco keeps whatever the caller had stored in it.
    if (!rtl::Trim(UsoBanco).empty()) AUsoBanco = F(UsoBanco, 7);
}

// --- agency-wallet modulo-10 banks ------------------------------------------------------------------------

std::string DigitoAgenciaCarteira(const TcbTitulo& t) {
    // Requires the title to have a payee with a bank account; neither pointer is checked.
    const auto& conta = *t.Cedente->ContaBancaria;
    // 4 + 3 + 10 gives 17 digits; the convenio that sits between wallet and nosso número in the
    // free field is not part of this digit.
    return Modulo10(F(conta.CodigoAgencia, 4) + F(t.Carteira, 3) + F(t.NossoNumero, 10));
}

std::string CampoLivreAgenciaCarteira(const TcbTitulo& t) {
    const auto& conta = *t.Cedente->ContaBancaria;
    return TCampoLivre()
        .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
        .Campo(t.Carteira, 3, kCampoCarteira)
        .Campo(t.Cedente->CodigoConvenio, 7, kCampoConvenio)
        .Campo(t.NossoNumero, 10, kCampoNossoNumero)
        .Texto(DigitoAgenciaCarteira(t))
        .Valor();
}

std::string NossoNumeroAgenciaCarteira(const std::string& Agencia, const TcbTitulo& t,
                                       const char* Separador) {
    // Agencia is used as the caller formatted it; only the wallet and nosso número are padded
    // here.
    return Agencia + "/" + F(t.Carteira, 3) + "/" + F(t.NossoNumero, 10) + Separador +
           DigitoAgenciaCarteira(t);
}

void FormatarAgenciaCarteira5(const TcbTitulo& t, std::string& AAgenciaCodigoCedente,
                              std::string& ANossoNumero, std::string& ACarteira,
                              std::string& AEspecieDocumento, std::string& AUsoBanco) {
    const auto& conta = *t.Cedente->ContaBancaria;
    AAgenciaCodigoCedente =
        F(conta.CodigoAgencia, 5) + "/" + F(t.Cedente->CodigoCedente, 8) + t.Cedente->DigitoCodigoCedente;
    // The agency is passed as 4 digits plus 1 digit, so agency "123" with digit "4" prints
    // "01234", while the first text pads the agency alone to 5.
    ANossoNumero = NossoNumeroAgenciaCarteira(F(conta.CodigoAgencia, 4) + F(conta.DigitoAgencia, 1), t, "-");
    ACarteira = F(t.Carteira, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

// --- wallet-prefixed banks ---------------------------------------------------------------------------------

std::string DigitoP(const std::string& x) {
    // The remainder 1 gives "P" and 0 gives "0"; any other remainder r gives 11 − r, so a
    // remainder of 4 gives "7".
    const std::string r = Modulo11(x, 7, true);
    if (r == "1") return "P";
    if (r == "0") return "0";
    return std::to_string(11 - std::stoi(r));
}

std::string DigitoCarteira11(const TcbTitulo& t) {
    return DigitoP(F(t.Carteira, 2) + F(t.NossoNumero, 11));
}

std::string CampoLivreAgenciaCarteira11(const TcbTitulo& t, const std::string& Conta,
                                        const char* CampoConta) {
    // 4 + 2 + 11 + 7 + 1 gives 25 characters; Conta is reported under CampoConta when it is too
    // long.
    return TCampoLivre()
        .Campo(t.Cedente->ContaBancaria->CodigoAgencia, 4, kCampoAgencia)
        .Campo(t.Carteira, 2, kCampoCarteira)
        .Campo(t.NossoNumero, 11, kCampoNossoNumero)
        .Campo(Conta, 7, CampoConta)
        .Texto("0")
        .Valor();
}

std::string AgenciaCodigoCedenteP(const TcbTitulo& t) {
    const auto& conta = *t.Cedente->ContaBancaria;
    // The agency digit and the payee digit are appended as stored, without padding.
    return F(conta.CodigoAgencia, 4) + "-" + conta.DigitoAgencia + "/" + C7(t.Cedente->CodigoCedente) + "-" +
           t.Cedente->DigitoCodigoCedente;
}

void FormatarCarteira11(const TcbTitulo& t, const std::string& Digito, std::string& AAgenciaCodigoCedente,
                        std::string& ANossoNumero, std::string& ACarteira, std::string& AEspecieDocumento,
                        std::string& AUsoBanco) {
    AAgenciaCodigoCedente = AgenciaCodigoCedenteP(t);
    // Digito comes from the caller, so banks with different digit rules share this layout.
    ANossoNumero = F(t.Carteira, 2) + "/" + F(t.NossoNumero, 11) + "-" + Digito;
    ACarteira = F(t.Carteira, 2);
    AEspecieDocumento = "DM";
    // The bank-use text is copied untrimmed, unlike FormatarAgenciaCarteira5.
    AUsoBanco = t.Cedente->ContaBancaria->UsoBanco;
}

std::string CampoLivreCodigoCedente12(const TcbTitulo& t, const char* Final) {
    // 12 + 10 + 2 gives 24 characters, then Final is appended unchecked.
    return TCampoLivre()
        .Campo(t.Cedente->CodigoCedente, 12, kCampoCodigoCedente)
        .Campo(t.NossoNumero, 10, kCampoNossoNumero)
        .Campo(t.Carteira, 2, kCampoCarteira)
        .Texto(Final)
        .Valor();
}

} // namespace boleto::regras
