// Fuzz target: a PIX PSP's reply body as the client takes it in.
//
// The body is inflated by its leading bytes (as for a Content-Encoding reply) with a 1 MiB limit, then read
// by every reply record (problem, location, complete charge) and masked for the log. Properties:
//  - nothing crashes, overflows the stack or grows past the limit; the only exception is EPixException;
//  - the inflated body is at most the limit;
//  - a record read without error writes JSON that reads back into the same fields;
//  - an amount of a charge's payment reads as a finite number;
//  - the log text of a body that is a JSON document is itself a JSON document in which every member named
//    access_token, refresh_token or client_secret (any case, any depth) holds a masked value.
#include "pix/PixCDLoc.h"
#include "platform/pixpack/PixJSON.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/pixpack/PixUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kLimite = 1u << 20;

void Falha(const char* o) {
    std::fprintf(stderr, "property broken: %s\n", o);
    std::abort();
}

bool Secreto(const std::string& k) {
    std::string n;
    for (char c : k)
        n += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return n == "access_token" || n == "refresh_token" || n == "client_secret";
}

void ConferirMascara(const nlohmann::json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (Secreto(it.key())) {
                if (!it->is_string())
                    Falha("secret member not masked as text");
                const std::string v = it->get<std::string>();
                if (v.size() > 7 || v.size() < 3 || v.compare(v.size() - 3, 3, "***") != 0)
                    Falha("secret member not masked");
            } else
                ConferirMascara(it.value());
        }
    } else if (j.is_array())
        for (const auto& e : j)
            ConferirMascara(e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bruto(reinterpret_cast<const char*>(data), size);
    std::string corpo;
    try {
        corpo = pixpack::DecompressBody(bruto, kLimite);
    } catch (const pixpack::EPixException&) {
        return 0;
    }
    if (corpo.size() > kLimite && corpo != bruto)
        Falha("inflated past the limit");

    try {
        pixpack::TPIXProblema p;
        p.SetAsJSON(corpo);
        pixpack::TPIXProblema q;
        q.SetAsJSON(p.AsJSON());
        if (q.type != p.type || q.title != p.title || q.status != p.status || q.detail != p.detail ||
            q.correlationId != p.correlationId || q.violacoes.size() != p.violacoes.size())
            Falha("problem does not read back");
    } catch (const pixpack::EPixException&) {
    }
    try {
        pixpack::TPIXLocationCompleta l;
        l.SetAsJSON(corpo);
        pixpack::TPIXLocationCompleta m;
        m.SetAsJSON(l.AsJSON());
        if (m.id != l.id || m.txId != l.txId || m.location != l.location || m.tipoCob != l.tipoCob ||
            m.criacao != l.criacao)
            Falha("location does not read back");
    } catch (const pixpack::EPixException&) {
    }
    try {
        pixpack::TPIXCobCompleta c;
        c.SetAsJSON(corpo);
        pixpack::TPIXCobCompleta d;
        d.SetAsJSON(c.AsJSON());
        if (d.txId != c.txId || d.status != c.status || d.pix.size() != c.pix.size())
            Falha("charge does not read back");
        for (const auto& x : c.pix)
            if (!std::isfinite(x.valor))
                Falha("payment amount not finite");
        (void)pixpack::LerValorPIX(c.valorOriginal);
    } catch (const pixpack::EPixException&) {
    }

    const std::string log = pix::CorpoParaLog(corpo);
    nlohmann::json doc;
    bool ehDocumento = false;
    try {
        doc = pixpack::LerJSON(corpo);
        ehDocumento = doc.is_object() || doc.is_array();
    } catch (const pixpack::EPixException&) {
    }
    if (ehDocumento) {
        try {
            ConferirMascara(pixpack::LerJSON(log));
        } catch (const pixpack::EPixException&) {
            Falha("log text of a JSON document is not JSON");
        }
    }
    return 0;
}
