// Fuzz target: a PIX PSP's reply body (PixFuzz.h) with the secrets of a PSP spliced in as pix_secrets
// splices them (PixFuzz.h, Emendar), taken as a reply:
//  - a charge or location read from it that holds a secret in a member handed on as it is, is refused, and
//    one about what was asked, without a member written twice, is taken otherwise;
//  - the problem of an error reply with that body, as the endpoint hands it on, holds no long secret raw.
#include "PixFuzz.h"

#include "pix/PixCDCob.h"
#include "pix/PixCDLoc.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using pix_fuzz::Curto;
using pix_fuzz::Falha;
using pix_fuzz::PSPFuzz;

// The reply check on a record read from a text with secrets in it: a reply that holds a known secret in a
// member the client hands on as it is (a location's "location" and "txid", a charge's "loc" "location" and
// "pixCopiaECola") is refused, and one about what was asked, without a member written twice, is taken
// otherwise.
void ConferirRecusa(const std::string& texto, const pix::TPixCDPSP& psp) {
    try {
        pixpack::TPIXCobCompleta c;
        c.SetAsJSON(texto);
        const bool segredo = psp.ContemSegredo(c.locLocation) || psp.ContemSegredo(c.pixCopiaECola);
        const bool recusada = !pix::MotivoRespostaInvalida(c, rtl::Trim(c.txId), psp).empty();
        if (segredo && !recusada) Falha("a charge handing on a secret is taken");
        if (!segredo && c.repetido.empty() && pix_fuzz::SomaListada(c) && recusada)
            Falha("a charge without a secret handed on is refused");
    } catch (const pixpack::EPixException&) {
    }
    try {
        pixpack::TPIXLocationCompleta l;
        l.SetAsJSON(texto);
        const bool segredo = psp.ContemSegredo(l.location) || psp.ContemSegredo(l.txId);
        const bool recusada = !pix::MotivoRespostaInvalida(l, l.id ? std::to_string(l.id) : "", psp).empty();
        if (segredo && !recusada) Falha("a location handing on a secret is taken");
        if (!segredo && l.repetido.empty() && recusada)
            Falha("a location without a secret handed on is refused");
    } catch (const pixpack::EPixException&) {
    }
}

void ConferirProblema(const std::string& corpo) {
    // the PSP of a client, as the endpoint has it
    static struct Com {
        Com() { cli.SetPSP(&psp); }
        PSPFuzz psp;
        pix::TPixCDLoc cli;
    } com;
    PSPFuzz& psp = com.psp;
    const pix_fuzz::TEmenda e = pix_fuzz::Emendar(corpo);
    const std::string& texto = e.Texto;
    const std::vector<std::string>& segredos = pix_fuzz::Segredos();
    ConferirRecusa(texto, psp);
    // the problem of an error reply with that body, as the endpoint hands it on
    pixpack::TPIXProblema problema;
    psp.TratarRetornoComErro(400, texto, problema);
    std::string textos =
        problema.type + "\n" + problema.title + "\n" + problema.detail + "\n" + problema.correlationId;
    for (const auto& v : problema.violacoes)
        textos += "\n" + v.razao + "\n" + v.propriedade + "\n" + v.valor;
    for (const auto& s : segredos)
        if (!Curto(s) && textos.find(s) != std::string::npos) Falha("a secret stands raw in a problem");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string corpo;
    if (pix_fuzz::Corpo(data, size, corpo)) ConferirProblema(corpo);
    return 0;
}
