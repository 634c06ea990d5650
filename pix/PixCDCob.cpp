/*
 * Sends the requests of the immediate-charge and due-date-charge endpoints through one shared
 * helper. Each public method clears the endpoint's Problema and its result charge, then calls
 * Requisitar with its HTTP method, body, query and expected code. Requisitar resets the PSP's HTTP
 * state, sets the body and the transaction id as a path parameter, and calls AcessarEndPoint. It
 * then either hands an unexpected code to TratarRetornoComErro or parses the JSON answer into the
 * charge and checks it with ConferirResposta.
 */
#include "pix/PixCDCob.h"

#include "platform/rtl/SysUtils.h"

namespace pix {

namespace {
// One request of a charge endpoint: body (may be empty), one path parameter, optional query. The answer is
// taken when its code is the expected one, or, with esperado 0, any 2xx; then, when semCorpo is given, an
// answer without a body leaves destino cleared and says so there.
bool Requisitar(TPixCDPSP& psp, TPixEndPoint& ep, const std::string& metodo, const std::string& txid,
                const std::string& corpo, const std::string& query, int esperado,
                pixpack::TPIXCobCompleta& destino, bool* semCorpo = nullptr) {
    // A blank txid returns false before anything is logged or sent and leaves Problema as the
    // caller cleared it, so a false result does not always come with a filled Problema.
    if (rtl::Trim(txid).empty()) return false;
    psp.RegistrarLog(metodo + " " + ep.EndPoint + "( " + txid + " )", 2);
    // PrepararHTTP has to run before the body and parameters are set, because it clears Http and
    // both parameter lists; it also raises when the PSP has no client attached.
    psp.PrepararHTTP();
    std::string c = corpo;
    if (!c.empty()) {
        // PrepararCorpo may rewrite the body before it is converted to Windows-1252 for sending;
        // the base PSP leaves it unchanged.
        psp.PrepararCorpo(metodo, ep.EndPoint, c);
        psp.Http.Document = rtl::Utf8ToWindows1252(c);
        psp.Http.MimeType = "application/json";
    }
    psp.URLPathParams.Add(rtl::Trim(txid));
    // The query is added as one "name=value" item and encoded only when the URL is built, so
    // Revisao 0 still sends "?revisao=0".
    if (!query.empty())
        psp.URLQueryParams.Add(query);
    std::string resposta;
    int codigo = 0;
    psp.AcessarEndPoint(metodo, ep.EndPoint, resposta, codigo);
    // With esperado 0 any code from 200 to 299 passes, so a PATCH answered 204 is accepted; with
    // esperado 201, even a 200 goes to the error path.
    if (esperado ? codigo != esperado : codigo < 200 || codigo > 299) {
        psp.TratarRetornoComErro(codigo, resposta, ep.Problema);
        return false;
    }
    // The assignment inside the condition records the empty-body case for the caller; with
    // semCorpo null, an empty answer still goes on to be parsed.
    if (semCorpo && (*semCorpo = rtl::Trim(resposta).empty())) return true;
    psp.Mascarando([&] { destino.SetAsJSON(resposta); });
    // Even after a good code this can raise: ConferirResposta clears destino and raises when the
    // answer names another txid, repeats a member, or carries a secret.
    ConferirResposta(psp, destino, txid);
    return true;
}
} // namespace

TPixEndPointCob::TPixEndPointCob(TPixCDPSP* AOwner) : TPixEndPoint(AOwner) { EndPoint = "/cob"; }

void TPixEndPointCob::Clear() {
    TPixEndPoint::Clear();
    CobSolicitada.clear();
    CobRevisada.clear();
    CobCompleta.Clear();
}

bool TPixEndPointCob::CriarCobrancaImediata(const std::string& TxId) {
    const std::string corpo = CobSolicitada;
    Problema.Clear();
    CobCompleta.Clear();
    return Requisitar(*PSP_, *this, "PUT", TxId, corpo, "", 201, CobCompleta);
}

bool TPixEndPointCob::ConsultarCobrancaImediata(const std::string& TxId, int Revisao) {
    Problema.Clear();
    CobCompleta.Clear();
    return Requisitar(*PSP_, *this, "GET", TxId, "", "revisao=" + std::to_string(Revisao), 200, CobCompleta);
}

bool TPixEndPointCob::RevisarCobrancaImediata(const std::string& TxId) {
    // The flag is reset first, so a false return (blank txid or an error code) never leaves the
    // value from an earlier revision.
    RespostaSemCorpo = false;
    Problema.Clear();
    CobCompleta.Clear();
    return Requisitar(*PSP_, *this, "PATCH", TxId, CobRevisada, "", 0, CobCompleta, &RespostaSemCorpo);
}

TPixEndPointCobV::TPixEndPointCobV(TPixCDPSP* AOwner) : TPixEndPoint(AOwner) { EndPoint = "/cobv"; }

void TPixEndPointCobV::Clear() {
    TPixEndPoint::Clear();
    CobVSolicitada.clear();
    CobVRevisada.clear();
    CobVCompleta.Clear();
}

bool TPixEndPointCobV::CriarCobranca(const std::string& TxId) {
    Problema.Clear();
    CobVCompleta.Clear();
    return Requisitar(*PSP_, *this, "PUT", TxId, CobVSolicitada, "", 201, CobVCompleta);
}

bool TPixEndPointCobV::ConsultarCobranca(const std::string& TxId, int Revisao) {
    Problema.Clear();
    CobVCompleta.Clear();
    return Requisitar(*PSP_, *this, "GET", TxId, "", "revisao=" + std::to_string(Revisao), 200, CobVCompleta);
}

bool TPixEndPointCobV::RevisarCobranca(const std::string& TxId) {
    RespostaSemCorpo = false;
    Problema.Clear();
    CobVCompleta.Clear();
    return Requisitar(*PSP_, *this, "PATCH", TxId, CobVRevisada, "", 0, CobVCompleta, &RespostaSemCorpo);
}

} // namespace pix
