/*
 * Rules for bank 399, split by the title's CobrancaRegistrada. In the digit and the free field, 0
 * selects the unregistered layout and any other value the registered one; FormatarBoleto fills the
 * slip only when the value is exactly 1. The account part of the free field and of the slip
 * depends on correspondent 637 and on the length of the account digit, handled by two helpers.
 */
#include "boleto/cbCob399.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// The account part of the free field: account (5) + digit (2); through correspondent 637, account (6) + a
// one-character digit, or account (5) + the digit as stored.
void ContaCampoLivre(const TcbContaBancaria& conta, TCampoLivre& s) {
    // Any correspondent other than 637 keeps a two-place account digit.
    if (conta.BancoCorrespondente != "637")
        s.Campo(conta.NumeroConta, 5, kCampoConta).Campo(conta.DigitoConta, 2, kCampoDigitoConta);
    else if (Caracteres(conta.DigitoConta) == 1)
        s.Campo(conta.NumeroConta, 6, kCampoConta).Texto(conta.DigitoConta);
    else
        s.Campo(conta.NumeroConta, 5, kCampoConta).Texto(conta.DigitoConta);
}

// The account on the slip: account (5) - digit (2), or account (6) - digit through correspondent 637 with a
// one-character digit.
std::string ContaBoleto(const TcbContaBancaria& conta) {
    // Matches ContaCampoLivre only for 637 with a one-character digit; a longer digit through 637
    // gets two places here.
    if (conta.BancoCorrespondente == "637" && Caracteres(conta.DigitoConta) == 1)
        return F(conta.NumeroConta, 6) + "-" + conta.DigitoConta;
    return F(conta.NumeroConta, 5) + "-" + F(conta.DigitoConta, 2);
}

} // namespace

std::string TcbBanco399::GetNomeBanco() const {
    return "HSBC";
}

int TcbBanco399::DataJuliano(rtl::TDateTime DT) const {
    const rtl::TDateParts d = rtl::DecodeDate(DT);
    // Day of the year times ten plus the year's last digit: day 45 of a year ending in 3 gives
    // 453.
    return rtl::DayOfTheYear(DT) * 10 + d.Year % 10;
}

std::string TcbBanco399::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // Unregistered: M11 over the stored number as it is, with no width applied.
    if (ATitulo.CobrancaRegistrada == 0) return M11(ATitulo.NossoNumero);
    // Registered: modulo 11 over ten places, the same call the registered free field repeats.
    return Modulo11(F(ATitulo.NossoNumero, 10), 7, false);
}

std::string TcbBanco399::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    if (ATitulo.CobrancaRegistrada == 0) {
        const std::string& nn = ATitulo.NossoNumero;
        // The stored number ends with its three check digits, which the free field leaves out.
        const std::size_t n = Caracteres(nn);
        return TCampoLivre()
            .Campo(ced.CodigoCedente, 7, kCampoCodigoCedente)
            .Campo(n > 3 ? Trecho(nn, 0, n - 3) : std::string(), 13, kCampoNossoNumero)
            .Texto(F(ATitulo.DataJuliana, 4))
            .Texto("2")
            .Valor();
    }
    // Registered layout: number, its modulo-11 digit, agency, the account part, then 001.
    const std::string n = FB(ATitulo.NossoNumero, 10, kCampoNossoNumero);
    TCampoLivre s;
    s.Texto(n).Texto(Modulo11(n, 7, false)).Campo(ced.ContaBancaria->CodigoAgencia, 4, kCampoAgencia);
    ContaCampoLivre(*ced.ContaBancaria, s);
    return s.Texto("001").Valor();
}

void TcbBanco399::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& /*ACarteira*/,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    // The species is cleared in every case, before the early return.
    AEspecieDocumento.clear();
    // Any value other than 1 leaves the agency, number and uso-do-banco outputs as the caller
    // passed them; ACarteira is never written.
    if (ATitulo.CobrancaRegistrada != 1) return;
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    AAgenciaCodigoCedente = F(conta.CodigoAgencia, 4) + "/" + ContaBoleto(conta);
    ANossoNumero = F(ATitulo.NossoNumero, 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
    AUsoBanco = rtl::Trim(conta.UsoBanco);
}

} // namespace boleto

RTL_UNIT(cbCob399, boleto::TcbBanco399::Registrar, nullptr);
