/*
 * Bank 104's slip rules plus its remittance and return files. The digit and the free field
 * rearrange a 17-position nosso número, and the species comes from the title. Every file method
 * hands its work to a cnab function of the included remittance unit and passes that function's
 * bool result back unchanged.
 */
#include "boleto/cbCob104.h"

#include "boleto/cbRemessa104.h"
#include "platform/rtl/SysUtils.h"

namespace boleto {

using namespace regras;

namespace {

// Maps the title's species to the abbreviation printed on the slip; any species not listed falls
// to default and prints an empty field.
std::string Especie(TEspecieDocumento e) {
    switch (e) {
    case edApoliceSeguro:
        return "AP";
    case edCheque:
        return "CH";
    case edDuplicataMercantil:
        return "DM";
    case edDuplicataMercantialIndicacao:
        return "DMI";
    case edDuplicataRural:
        return "DR";
    case edDuplicataServico:
        return "DS";
    case edDuplicataServicoIndicacao:
        return "DSI";
    case edFatura:
        return "FAT";
    case edLetraCambio:
        return "LC";
    case edMensalidadeEscolar:
        return "ME";
    case edTriplicataMercantil:
        return "TM";
    case edNotaCreditoComercial:
        return "NCC";
    case edNotaCreditoExportacao:
        return "NCE";
    case edNotaCreditoIndustrial:
        return "NCI";
    case edNotaCreditoRural:
        return "NCR";
    case edNotaDebito:
        return "ND";
    case edNotaPromissoria:
        return "NP";
    case edNotaPromissoriaRural:
        return "NPR";
    case edNotaSeguro:
        return "NS";
    case edParcelaConsorcio:
        return "PC";
    case edRecibo:
        return "RC";
    case edTriplicataServico:
        return "TS";
    default:
        return {};
    }
}

} // namespace

std::string TcbBanco104::GetNomeBanco() const {
    return "Caixa Econ. Federal";
}

std::string TcbBanco104::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    // The digit is taken over the full 17 positions, the same width FormatarBoleto prints before
    // it.
    return M11(F(ATitulo.NossoNumero, 17));
}

std::string TcbBanco104::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const auto& ced = *ATitulo.Cedente;
    TCampoLivre c;
    // Either branch fills 7 positions: 7 of payee code, or 6 of code plus its 1 digit.
    if (ced.Cedente7posicoes)
        c.Campo(ced.CodigoCedente, 7, kCampoCodigoCedente);
    else
        c.Campo(ced.CodigoCedente, 6, kCampoCodigoCedente)
            .Campo(ced.DigitoCodigoCedente, 1, kCampoDigitoCedente);
    const std::string n = FB(ATitulo.NossoNumero, 17, kCampoNossoNumero);
    // Payee code, then the number's sequences with its two constants between them.
    const std::string s =
        c.Valor() + n.substr(2, 3) + n.substr(0, 1) + n.substr(5, 3) + n.substr(1, 1) + n.substr(8, 9);
    return s + M11(s);
}

void TcbBanco104::FormatarBoleto(const TcbTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                 std::string& ANossoNumero, std::string& ACarteira,
                                 std::string& AEspecieDocumento, std::string& AUsoBanco) const {
    const auto& ced = *ATitulo.Cedente;
    AAgenciaCodigoCedente = F(ced.ContaBancaria->CodigoAgencia, 4) + "/" +
                            F(ced.CodigoCedente, ced.Cedente7posicoes ? 7 : 6) + "-" +
                            ced.DigitoCodigoCedente;
    ANossoNumero = F(ATitulo.NossoNumero, 17) + "-" + CalcularDigitoNossoNumero(ATitulo);
    // The wallet goes through L rather than F, and the species is the title's own, where the other
    // banks print DM.
    ACarteira = L(ATitulo.Carteira, 2);
    AEspecieDocumento = Especie(ATitulo.EspecieDocumento);
    AUsoBanco = rtl::Trim(ced.ContaBancaria->UsoBanco);
}

// Each file method below forwards to the cnab function of the same role and returns its result as
// it is; the TDivisor and TSaidaRemessa forms reach overloads of the same names.
bool TcbBanco104::GerarRemessa(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    return cnab::GerarRemessa104(ACobranca, Remessa);
}

bool TcbBanco104::LerRetorno(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    return cnab::LerRetorno104(ACobranca, Retorno);
}

bool TcbBanco104::LerRegistros(TcbCobranca& ACobranca, cnab::TDivisor& Registros) {
    return cnab::LerRetorno104(ACobranca, Registros);
}

bool TcbBanco104::GerarRegistros(TcbCobranca& ACobranca, cnab::TSaidaRemessa& Remessa) {
    return cnab::GerarRemessa104(ACobranca, Remessa);
}

bool TcbBanco104::GerarRemessaCNAB240(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    return cnab::GerarRemessa104CNAB240(ACobranca, Remessa);
}

bool TcbBanco104::LerRetornoCNAB240(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    return cnab::LerRetorno104CNAB240(ACobranca, Retorno);
}

bool TcbBanco104::GerarRemessaCNAB400(TcbCobranca& ACobranca, rtl::TStringList& Remessa) {
    return cnab::GerarRemessa104CNAB400(ACobranca, Remessa);
}

bool TcbBanco104::LerRetornoCNAB400(TcbCobranca& ACobranca, rtl::TStringList& Retorno) {
    return cnab::LerRetorno104CNAB400(ACobranca, Retorno);
}

} // namespace boleto

// Registrar comes from the regras::TcbRegrasBanco base; the cnab reader and writer bases add
// nothing to registration here.
RTL_UNIT(cbCob104, boleto::TcbBanco104::Registrar, nullptr);
