#pragma once
// Charge endpoints of a PSP: immediate charges ("/cob") and due-date charges ("/cobv"), created with the
// caller's transaction id, read by transaction id and revision, and revised with PATCH. A revision is taken
// on any 2xx; its answer's charge is read when it has a body, and RespostaSemCorpo tells when it had none.
// A charge read that is no answer about the charge asked for (ConferirResposta: another transaction id, a
// member written twice in one object, a secret of the client in a member handed on) raises EPixException.
#include "pix/PixCDLoc.h"

namespace pix {

class TPixEndPointCob : public TPixEndPoint {
public:
    explicit TPixEndPointCob(TPixCDPSP* AOwner);
    std::string CobSolicitada; // request body (JSON)
    std::string CobRevisada;   // revision body (JSON)
    pixpack::TPIXCobCompleta CobCompleta;
    void Clear() override;
    bool CriarCobrancaImediata(const std::string& TxId);                      // PUT, 201
    bool ConsultarCobrancaImediata(const std::string& TxId, int Revisao = 0); // GET ?revisao=, 200
    bool RevisarCobrancaImediata(const std::string& TxId);                    // PATCH, 2xx
    bool RespostaSemCorpo = false; // the last revision taken was answered without a body
};

class TPixEndPointCobV : public TPixEndPoint {
public:
    explicit TPixEndPointCobV(TPixCDPSP* AOwner);
    std::string CobVSolicitada; // creation body (JSON)
    std::string CobVRevisada;   // revision body (JSON)
    pixpack::TPIXCobCompleta CobVCompleta;
    void Clear() override;
    bool CriarCobranca(const std::string& TxId);                      // PUT, 201
    bool ConsultarCobranca(const std::string& TxId, int Revisao = 0); // GET ?revisao=, 200
    bool RevisarCobranca(const std::string& TxId);                    // PATCH, 2xx
    bool RespostaSemCorpo = false; // the last revision taken was answered without a body
};

} // namespace pix
