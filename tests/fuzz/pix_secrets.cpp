// Fuzz target: a PIX PSP's reply body (PixFuzz.h) with the secrets of a PSP spliced in: a byte 0x01
// followed by a selector puts one of the client secret, the token, the refresh token, the PFX password or a
// short remembered secret (4 characters, spliced as a quoted value) there, raw or escaped (JSON as written
// by a serializer, \uXXXX throughout, percent-encoded in either case, XML character references, a mix of
// all within one value), or the Base64 Basic credentials. Logged as a body, and masked as a text handed to
// the caller (an exception's message, the problem of an error reply), whether the body is JSON or any other
// text:
//  - no long secret stands in it raw, no short one as the quoted value spliced in, and none of the escaped
//    forms spliced in is left;
//  - no long secret's last six bytes stand in it, unless the body itself (read with its escapes) held them;
//  - a JSON document stays a JSON document with its secret members masked (the log);
//  - a secret that is empty or only blanks changes nothing;
//  - the log and the caller see the same masked text, and a text shown short is that text cut.
// The same bodies taken as replies (refusals, error problems) are pix_problem's.
#include "PixFuzz.h"

#include "pix/PixCDCob.h"
#include "pix/PixCDLoc.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using pix_fuzz::ConferirMascara;
using pix_fuzz::Falha;
using pix_fuzz::Curto;
using pix_fuzz::PSPFuzz;

// The properties of the secrets spliced in, on one masked text.
void ConferirTexto(const std::string& saida, const std::string& base,
                   const std::vector<std::string>& segredos, const std::vector<std::string>& postas,
                   const char* onde) {
    for (const auto& s : segredos)
        if (saida.find(Curto(s) ? "\"" + s + "\"" : s) != std::string::npos) {
            std::fprintf(stderr, "%s: ", onde);
            Falha("a secret stands raw");
        }
    for (const auto& f : postas)
        if (saida.find(f) != std::string::npos) {
            std::fprintf(stderr, "%s: ", onde);
            Falha("an escaped secret stands");
        }
    const std::string lida = pixpack::LerEscapes(base);
    for (const auto& s : segredos) {
        if (Curto(s)) continue;
        const std::string cauda = s.substr(s.size() - 6);
        if (base.find(cauda) == std::string::npos && lida.find(cauda) == std::string::npos &&
            saida.find(cauda) != std::string::npos) {
            std::fprintf(stderr, "%s: ", onde);
            Falha("the tail of a secret stands");
        }
    }
}

// A client with its PSP, logging every line at level 3 into linhas.
struct Cliente {
    explicit Cliente(bool comBrancos) : psp(comBrancos) {
        cli.SetPSP(&psp);
        cli.NivelLog = 3;
        if (comBrancos) cli.Proxy().Pass = "  \t";
        cli.QuandoGravarLog = [this](const std::string& l, bool& tratado) {
            linhas.push_back(l);
            tratado = true;
        };
    }
    // The body as the client logs it.
    std::string Log(const std::string& corpo) {
        linhas.clear();
        cli.RegistrarCorpo("", corpo, 3);
        return linhas.size() == 1 ? linhas[0] : std::string("(not logged once)");
    }
    PSPFuzz psp;
    pix::TPixCDLoc cli;
    std::vector<std::string> linhas;
};
void ConferirSegredos(const std::string& corpo) {
    static Cliente cliente(false), brancos(true);
    PSPFuzz& psp = cliente.psp;
    const pix_fuzz::TEmenda e = pix_fuzz::Emendar(corpo);
    const std::string &texto = e.Texto, &base = e.Base;
    const std::vector<std::string>& postas = e.Postas;
    const std::vector<std::string>& segredos = pix_fuzz::Segredos();
    const std::string log = cliente.Log(texto);
    ConferirTexto(log, base, segredos, postas, "log");
    if (brancos.Log(texto) != log) Falha("a blank secret changes the masked text");
    const std::string seguro = psp.TextoSeguro(texto);
    ConferirTexto(seguro, base, segredos, postas, "caller's text");
    if (seguro != log) Falha("the log and the caller see the text masked apart");
    if (psp.TextoSeguro(texto, pix::kTextoMostrado) !=
        pixpack::CortarUtf8(rtl::Trim(seguro), pix::kTextoMostrado))
        Falha("a text shown short is not the masked text cut");
    nlohmann::json doc;
    try {
        doc = pixpack::LerJSON(texto);
    } catch (const pixpack::EPixException&) {
        return;
    }
    if (!doc.is_object() && !doc.is_array())
        return;
    try {
        ConferirMascara(pixpack::LerJSON(log));
    } catch (const pixpack::EPixException&) {
        Falha("log text of a JSON document with secrets is not JSON");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string corpo;
    if (pix_fuzz::Corpo(data, size, corpo)) ConferirSegredos(corpo);
    return 0;
}
