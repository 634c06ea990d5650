/*
 * Rules for bank 237, where the layout depends on the account's correspondent bank. 320 and 422
 * have their own nosso número digit, and 229, 707 and 422 have their own free field. An empty
 * correspondent with NossoNumeroRegraPadrao 1, and 422, have their own slip format; everything
 * else falls back to the carteira-11 helpers. For 422 the number embeds the current year, read
 * from the clock on every call, so the digit, free field and slip agree only if they are produced
 * within the same year.
 */
#include "boleto/cbCob237.h"

#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// The last two digits of the current year.
std::string AnoCorrente() {
    // Year % 100 keeps only the last two digits, so a year ending in 05 gives 5 before IntToStr.
    return F(rtl::IntToStr(rtl::DecodeDate(rtl::Now()).Year % 100), 2);
}

// Through correspondent 422: year (2) + nosso número (8) + its digit of the Bradesco kind, 11 digits in all.
// The slip shows the same digits the bar code carries.
std::string NossoNumero422(const TcbTitulo& ATitulo, const std::string& Ano) {
    const std::string n = F(ATitulo.NossoNumero, 8);
    // The Bradesco-kind digit covers the eight-place number only, not the year in front of it.
    return Ano + n + Modulo11Bradesco(n, 9, false);
}

} // namespace

std::string TcbBanco237::GetNomeBanco() const {
    return "BRADESCO S.A.";
}

std::string TcbBanco237::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    // Correspondent 320: the digit covers the wallet, the correspondent's agency and the nosso
    // número, in that order.
    if (conta.BancoCorrespondente == "320")
        return DigitoP(F(ATitulo.Carteira, 2) + F(conta.CodigoAgenciaCorrespondente, 2) +
                       F(ATitulo.NossoNumero, 9));
    // Correspondent 422: the digit covers the wallet followed by the whole 11-character 422
    // number, with its year and inner digit included.
    if (conta.BancoCorrespondente == "422")
        return DigitoP(F(ATitulo.Carteira, 2) + NossoNumero422(ATitulo, AnoCorrente()));
    return DigitoCarteira11(ATitulo);
}

std::string TcbBanco237::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    const auto& conta = *ced.ContaBancaria;
    // 229 and 707 put the payee code where the default layout puts the account number.
    if (conta.BancoCorrespondente == "229" || conta.BancoCorrespondente == "707")
        return CampoLivreAgenciaCarteira11(ATitulo, ced.CodigoCedente, kCampoCodigoCedente);
    // The 422 free field is agency, wallet, the 11-character 422 number, account, and then a fixed
    // "0".
    if (conta.BancoCorrespondente == "422")
        return TCampoLivre()
            .Campo(conta.CodigoAgencia, 4, kCampoAgencia)
            .Campo(ATitulo.Carteira, 2, kCampoCarteira)
            .Texto(NossoNumero422(ATitulo, AnoCorrente()))
            .Campo(conta.NumeroConta, 7, kCampoConta)
            .Texto("0")
            .Valor();
    return CampoLivreAgenciaCarteira11(ATitulo, conta.NumeroConta);
}

void TcbBanco237::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& conta = *ATitulo.Cedente->ContaBancaria;
    const std::string d = CalcularDigitoNossoNumero(ATitulo);
    AAgenciaCodigoCedente = AgenciaCodigoCedenteP(ATitulo);
    // Only when no correspondent is set and the flag is 1. A 422 account always takes the next
    // branch, and any other correspondent or flag value takes the last one.
    if (conta.BancoCorrespondente.empty() && conta.NossoNumeroRegraPadrao == 1) {
        // Wallet, then the part Trecho takes from position 0 with length 4, then the nosso número
        // and its digit, separated by slashes and a hyphen.
        ANossoNumero = F(ATitulo.Carteira, 3) + "/" + F(Trecho(ATitulo.NossoNumero, 0, 4), 4) + "/" +
                       F(ATitulo.NossoNumero, 7) + "-" + d;
        ACarteira = F(ATitulo.Carteira, 3);
        AEspecieDocumento = "DM";
        UsoBanco7(conta.UsoBanco, AUsoBanco);
    } else if (conta.BancoCorrespondente == "422") {
        ANossoNumero = F(ATitulo.Carteira, 2) + "/" + NossoNumero422(ATitulo, AnoCorrente()) + "-" + d;
        ACarteira = F(ATitulo.Carteira, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = rtl::Trim(conta.UsoBanco);
        // A uso-do-banco value that is blank after trimming falls back to the fixed "CIP130".
        if (AUsoBanco.empty()) AUsoBanco = "CIP130";
    } else {
        // Default slip: a two-place wallet, a slash, the nosso número and its digit; uso do banco
        // is copied without trimming.
        ANossoNumero = F(ATitulo.Carteira, 2) + "/" + F(ATitulo.NossoNumero, 11) + "-" + d;
        ACarteira = F(ATitulo.Carteira, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = conta.UsoBanco;
    }
}

} // namespace boleto

RTL_UNIT(cbCob237, boleto::TcbBanco237::Registrar, nullptr);
