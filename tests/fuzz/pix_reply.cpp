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
// The body is then read once more with the secrets of a PSP spliced in: a byte 0x01 followed by a selector
// puts one of the client secret, the token, the refresh token, the PFX password or a short remembered secret
// (4 characters, spliced as a quoted value) there, raw or escaped (JSON as written by a serializer, \uXXXX
// throughout, percent-encoded in either case, XML character references, a mix of all within one value), or
// the Base64 Basic credentials. Logged as a body, and masked as a text handed to the caller (an
// exception's message, the problem of an error reply), whether the body is JSON or any other text:
//  - no long secret stands in it raw, no short one as the quoted value spliced in, and none of the escaped
//    forms spliced in is left;
//  - no long secret's last six bytes stand in it, unless the body itself (read with its escapes) held them;
//  - a JSON document stays a JSON document with its secret members masked (the log);
//  - a secret that is empty or only blanks changes nothing;
//  - the log and the caller see the same masked text, and a text shown short is that text cut;
//  - a charge or location read from it that holds a secret in a member handed on as it is, is refused.
// The charge read from the body also reports its payment as stated at ConferirPagamento: the amount paid
// is the sum of the amounts listed or the reply is refused, and no secret of the client changes what it
// reports.
#include "pix/PixCDCob.h"
#include "pix/PixCDLoc.h"
#include "pix/UPixLocation.h"
#include "platform/pixpack/PixJSON.h"
#include "platform/pixpack/PixSchemas.h"
#include "platform/pixpack/PixUtil.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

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

class PSPFuzz : public pix::TPSPCertificate {
public:
    // comBrancos: also told secrets that are empty or only blanks, which are none
    explicit PSPFuzz(bool comBrancos = false) {
        SetClientID("cid-7");
        SetClientSecret("Segr3do/Cl1ente&VXZ+ \xC3\xA9");
        SetSenhaPFX("Senha PFX#QWKZ");
        DefinirToken(kToken);
        DefinirRefreshToken(kRefresh);
        LembrarSegredo(kCurto);
        if (comBrancos)
            for (const char* b : {"", " ", " \t\r\n "})
                LembrarSegredo(b);
    }
    static constexpr const char *kCurto = "7K q", *kToken = "eyJ.TOKEN_QXZWK~9", *kRefresh = "REFRESH=WKQZ:8";
    std::vector<std::string> Valores() const {
        return {ClientSecret(), kToken, kRefresh, SenhaPFX(), kCurto};
    }
    std::vector<std::string> Basic() const {
        return {pixpack::EncodeBase64(ClientID() + ":" + ClientSecret()),
                pixpack::EncodeBase64(pixpack::EncodeURLElement(ClientID()) + ":" +
                                      pixpack::EncodeURLElement(ClientSecret()))};
    }
};

// The code points of a UTF-8 text (the secrets here are valid UTF-8 in the basic plane).
std::vector<uint32_t> Pontos(const std::string& s) {
    std::vector<uint32_t> r;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        r.push_back(cp);
        i += n;
    }
    return r;
}

std::string Utf8(uint32_t cp) {
    std::string r;
    if (cp < 0x80)
        r += static_cast<char>(cp);
    else if (cp < 0x800) {
        r += static_cast<char>(0xC0 | cp >> 6);
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        r += static_cast<char>(0xE0 | cp >> 12);
        r += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return r;
}

std::string Percent(const std::string& bytes, const char* fmt) {
    std::string r;
    char b[8];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, fmt, c);
        r += b;
    }
    return r;
}

// Form k (0..6) of a secret: raw, serializer JSON, \uXXXX, URL element, lower-case percent, decimal
// references, a mix.
std::string Forma(const std::string& s, int k) {
    std::string r;
    char b[16];
    switch (k) {
    case 0:
        return s;
    case 1: {
        const std::string j = nlohmann::json(s).dump();
        return j.substr(1, j.size() - 2);
    }
    case 3:
        return pixpack::EncodeURLElement(s);
    case 4:
        return Percent(s, "%%%02x");
    default:
        break;
    }
    int i = 0;
    for (uint32_t cp : Pontos(s)) {
        const int modo = k == 2 ? 1 : k == 5 ? 3 : i++ % 4;
        if (modo == 0)
            r += Utf8(cp);
        else if (modo == 1) {
            std::snprintf(b, sizeof b, k == 2 ? "\\u%04X" : "\\u%04x", cp);
            r += b;
        } else if (modo == 2)
            r += Percent(Utf8(cp), "%%%02X");
        else {
            std::snprintf(b, sizeof b, k == 5 ? "&#%u;" : "&#x%X;", cp);
            r += b;
        }
    }
    return r;
}

bool Curto(const std::string& s) {
    return s.size() < pixpack::kValorCurto;
}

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

// The sum in cents of the payments a charge lists, read from its JSON apart from the client: each entry of
// "pix" (an array, or one value that is not null, a blank text, an empty array or an empty object) an
// object whose "valor" is a text or a number written as one to ten digits, then a point and one or two
// decimals or none, blanks around it, above 0. Nothing when one is not (or the sum passes 64 bits).
std::optional<int64_t> SomaListada(const pixpack::TPIXCobCompleta& c) {
    nlohmann::json j;
    try {
        j = pixpack::LerJSON(c.AsJSON());
    } catch (const pixpack::EPixException&) {
        return std::nullopt;
    }
    if (!j.is_object() || !j.contains("pix")) return 0;
    const nlohmann::json& v = j["pix"];
    if (v.is_null() || (v.is_string() && rtl::Trim(v.get<std::string>()).empty()) ||
        ((v.is_array() || v.is_object()) && v.empty()))
        return 0;
    const std::vector<nlohmann::json> lista = v.is_array() ? v.get<std::vector<nlohmann::json>>()
                                                           : std::vector<nlohmann::json>{v};
    int64_t soma = 0;
    for (const auto& p : lista) {
        if (!p.is_object() || !p.contains("valor")) return std::nullopt;
        const nlohmann::json& x = p["valor"];
        if (!x.is_string() && !x.is_number()) return std::nullopt;
        const std::string t = rtl::Trim(x.is_string() ? x.get<std::string>() : x.dump());
        const auto ponto = t.find('.');
        const std::string inteira = t.substr(0, ponto), fracao = ponto == t.npos ? "" : t.substr(ponto + 1);
        auto digitos = [](const std::string& d) {
            for (char ch : d)
                if (ch < '0' || ch > '9') return false;
            return true;
        };
        if (inteira.empty() || inteira.size() > 10 || !digitos(inteira) || !digitos(fracao) ||
            (ponto != t.npos && (fracao.empty() || fracao.size() > 2)))
            return std::nullopt;
        const int64_t decimos = fracao.empty() ? 0 : std::stoll(fracao) * (fracao.size() == 1 ? 10 : 1);
        const int64_t centavos = std::stoll(inteira) * 100 + decimos;
        if (centavos <= 0 || centavos > INT64_MAX - soma) return std::nullopt;
        soma += centavos;
    }
    return soma;
}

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
        if (!segredo && c.repetido.empty() && SomaListada(c) && recusada)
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

void ConferirSegredos(const std::string& corpo) {
    static Cliente cliente(false), brancos(true);
    PSPFuzz& psp = cliente.psp;
    static const std::vector<std::string> segredos = psp.Valores(), basic = psp.Basic();
    const std::size_t nFormas = segredos.size() * 7 + basic.size();
    std::string texto, base;
    std::vector<std::string> postas;
    for (std::size_t i = 0; i < corpo.size(); ++i) {
        if (corpo[i] != '\x01' || i + 1 == corpo.size()) {
            texto += corpo[i];
            base += corpo[i];
            continue;
        }
        const std::size_t k = static_cast<unsigned char>(corpo[++i]) % nFormas;
        std::string f = k < segredos.size() * 7 ? Forma(segredos[k / 7], static_cast<int>(k % 7))
                                                : basic[k - segredos.size() * 7];
        if (k < segredos.size() * 7 && Curto(segredos[k / 7]))
            f = "\"" + f + "\""; // a short secret is masked where it stands as a whole value
        // after what may begin an escape (a backslash, "%4", "&#x", "\\u00"...) the form would be read as
        // another text: a blank keeps it apart
        if (!texto.empty()) {
            const auto u = static_cast<unsigned char>(texto.back());
            if (std::isalnum(u) || u == '\\' || u == '%' || u == '&' || u == '#')
                texto += ' ';
        }
        texto += f;
        postas.push_back(f);
    }
    const std::string log = cliente.Log(texto);
    ConferirTexto(log, base, segredos, postas, "log");
    if (brancos.Log(texto) != log) Falha("a blank secret changes the masked text");
    const std::string seguro = psp.TextoSeguro(texto);
    ConferirTexto(seguro, base, segredos, postas, "caller's text");
    if (seguro != log) Falha("the log and the caller see the text masked apart");
    if (psp.TextoSeguro(texto, pix::kTextoMostrado) !=
        pixpack::CortarUtf8(rtl::Trim(seguro), pix::kTextoMostrado))
        Falha("a text shown short is not the masked text cut");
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

// The decisions on a stored charge read from the body, the charge standing as its own creation request and
// as the answer of a cancellation:
//  - a charge with a payment listed in any shape (a "pix" member not null nor empty) is paid, whatever its
//    status; a concluded one is paid too;
//  - a charge is left for a new one only in a removed state and kept only while active and not expired; a
//    state the client does not read (or none) is cancelled;
//  - a charge expired at some time is expired at every later time;
//  - a cancellation counts exactly when the status reads as removed;
//  - a charge that fits its own request no longer fits once any one term of that request is changed, and
//    still fits when a term the API defaults is left out at its default, or written at it where left out;
//  - a term the request leaves out is not compared: the charge fits its own request with any one term
//    taken out of the request;
//  - a reply that writes a member twice in one object is refused whatever it says, and so is one naming
//    another transaction id than the one asked, and one listing a payment without an amount above 0;
//    any other about the charge asked for is taken;
//  - the body with a "status" member written once more is flagged as writing a member twice.
void ConferirResposta(const pixpack::TPIXCobCompleta& c, const std::string& corpo) {
    static pix::TPSPCertificate psp;
    const std::string txid = rtl::Trim(c.txId);
    if (!c.repetido.empty() && pix::MotivoRespostaInvalida(c, txid, psp).empty())
        Falha("a reply with a member written twice is taken");
    const bool pagamentos = SomaListada(c).has_value();
    if (c.repetido.empty() && pagamentos && !pix::MotivoRespostaInvalida(c, txid, psp).empty())
        Falha("a reply about the charge asked for is refused");
    if (!pagamentos && pix::MotivoRespostaInvalida(c, txid, psp).empty())
        Falha("a reply listing a payment without an amount above 0 is taken");
    if (!txid.empty() && pix::MotivoRespostaInvalida(c, txid + "0", psp).empty())
        Falha("a reply about another charge is taken");
    const std::size_t fim = corpo.find_last_not_of(" \t\r\n");
    if (fim == std::string::npos || corpo[fim] != '}' || !c.repetido.empty()) return;
    nlohmann::json j;
    try {
        j = pixpack::LerJSON(c.AsJSON());
    } catch (const pixpack::EPixException&) {
        return;
    }
    if (!j.is_object() || !j.contains("status")) return;
    pixpack::TPIXCobCompleta outra;
    try {
        outra.SetAsJSON(corpo.substr(0, fim) + ",\"status\":\"ATIVA\"}");
    } catch (const pixpack::EPixException&) {
        return; // the body was an object only in its last byte
    }
    if (outra.repetido.empty()) Falha("a member written twice is not seen");
}

// The payment a charge reports (LerPagamentoPix):
//  - a payment listed in any shape is reported paid (stcCONCLUIDA), whatever the status word, with the sum
//    of the amounts listed (SomaListada), or the reply is refused (EPixException, and the reply check gives
//    a reason); with none listed the status is the charge's and the amount 0;
//  - the charge handed on always reads back;
//  - redaction never changes a decision: a client whose secret is the status word, an amount, a payment's
//    id or a member name of the reply reports the same status, amount and time as one without secrets, or
//    refuses it alike.
void ConferirPagamento(const pixpack::TPIXCobCompleta& c) {
    auto ler = [&](const std::string& segredo) -> std::optional<pix::TDadosPagamento> {
        pix::TPixCDLoc cli;
        cli.Proxy().Pass = segredo;
        pix::TDadosPagamento pg;
        pixpack::TPIXCobCompleta entregue;
        try {
            pix::LerPagamentoPix(cli, c, pg, entregue);
        } catch (const pixpack::EPixException&) {
            return std::nullopt;
        }
        return pg;
    };
    const std::optional<int64_t> soma = SomaListada(c);
    const std::optional<pix::TDadosPagamento> lido = ler("");
    if (!soma) {
        if (lido) Falha("a payment without an amount above 0 is reported");
        if (pix::MotivoPagamentos(c, pix::TPixCDLoc()).empty()) Falha("a payment refused without a reason");
    } else if (!lido)
        Falha("the payments listed are refused");
    else if (c.pixListado) {
        if (lido->Status != boleto::stcCONCLUIDA) Falha("a listed payment is not reported paid");
        if (lido->Valor != static_cast<double>(*soma) / 100.0)
            Falha("a listed payment is not reported with the sum of the amounts listed");
    } else if (lido->Status != pix::StatusCobranca(c.status) || lido->Valor != 0)
        Falha("a charge without a payment reports one");
    std::vector<std::string> pedacos = {c.status, c.valorOriginal, "pix", "status", "valor", "original"};
    if (!c.pix.empty())
        pedacos.insert(pedacos.end(), {c.pix.front().endToEndId, c.pix.front().horario, c.pix.front().valorEscrito});
    for (const auto& p : pedacos) {
        const std::optional<pix::TDadosPagamento> outro = ler(p);
        if (outro.has_value() != lido.has_value() ||
            (lido && (outro->Status != lido->Status || outro->Valor != lido->Valor ||
                      outro->DataHora != lido->DataHora)))
            Falha("a secret changes what the charge reports");
    }
}

void ConferirDecisoes(const pixpack::TPIXCobCompleta& c) {
    const std::string propria = c.AsJSON();
    const pix::TDestinoCobranca d = pix::DestinoCobrancaArmazenada(c, propria);
    const int64_t agora = static_cast<int64_t>(std::time(nullptr));
    if (pix::CobrancaExpirada(c, agora - 5) && !pix::CobrancaExpirada(c, agora + 100000))
        Falha("an expired charge is no longer expired later");
    const boleto::TPIXStatusCobranca st = pix::StatusCobranca(c.status);
    const bool removida =
        st == boleto::stcREMOVIDA_PELO_USUARIO_RECEBEDOR || st == boleto::stcREMOVIDA_PELO_PSP;
    if (!c.pix.empty() && !c.pixListado) Falha("a payment read is not listed");
    if ((c.pixListado || st == boleto::stcCONCLUIDA) && d != pix::TDestinoCobranca::Paga)
        Falha("a paid charge is not taken as paid");
    if (d == pix::TDestinoCobranca::Livre && !removida)
        Falha("a charge not removed is left beside a new one");
    if (d == pix::TDestinoCobranca::Manter && (st != boleto::stcATIVA || !pix::CobrancaConfere(c, propria)))
        Falha("a charge is kept that is not active on its terms");
    if (d == pix::TDestinoCobranca::Manter && pix::CobrancaExpirada(c, agora - 5))
        Falha("an expired charge is kept");
    if (st == boleto::stcNENHUM && !c.pixListado && d != pix::TDestinoCobranca::Cancelar)
        Falha("a state not read is not cancelled");
    if (pix::CobrancaRemovida(c) != removida) Falha("a cancellation counts without a removed state");
    if (!pix::CobrancaConfere(c, propria)) return;
    nlohmann::json pedido;
    try {
        pedido = pixpack::LerJSON(propria);
    } catch (const pixpack::EPixException&) {
        Falha("a charge's own JSON does not read back");
    }
    static const char* const termos[] = {"/chave",
                                         "/calendario/dataDeVencimento",
                                         "/calendario/validadeAposVencimento",
                                         "/calendario/expiracao",
                                         "/devedor/nome",
                                         "/devedor/cpf",
                                         "/devedor/cnpj",
                                         "/valor/original",
                                         "/valor/modalidadeAlteracao",
                                         "/valor/multa/modalidade",
                                         "/valor/multa/valorPerc",
                                         "/valor/juros/modalidade",
                                         "/valor/juros/valorPerc",
                                         "/valor/desconto/modalidade",
                                         "/valor/desconto/valorPerc",
                                         "/valor/desconto/descontoDataFixa/0/data",
                                         "/valor/desconto/descontoDataFixa/0/valorPerc",
                                         "/solicitacaoPagador"};
    for (const char* termo : termos) {
        nlohmann::json outro = pedido;
        try {
            nlohmann::json& v = outro[nlohmann::json::json_pointer(termo)];
            if (v.is_null())
                v = "1";
            else if (v.is_string())
                v = v.get<std::string>() + "1";
            else if (v.is_number())
                v = v.dump() + "1";
            else
                continue;
        } catch (const nlohmann::json::exception&) {
            continue; // a member on the way is no object
        }
        if (pix::CobrancaConfere(c, outro.dump()))
            Falha("a charge is kept for a request that differs in one term");
    }
    for (const char* termo : termos) {
        const std::string t = termo;
        const nlohmann::json::json_pointer ptr(t.substr(0, t.find("/0/")));
        nlohmann::json outro = pedido;
        try {
            if (!outro.contains(ptr)) continue;
            outro[ptr.parent_pointer()].erase(ptr.back());
        } catch (const nlohmann::json::exception&) {
            continue; // a member on the way is no object
        }
        if (!pix::CobrancaConfere(c, outro.dump()))
            Falha("a term the request leaves out is compared");
    }
    const struct {
        const char* termo;
        int padrao;
    } padroes[] = {{"/calendario/expiracao", 86400},
                   {"/calendario/validadeAposVencimento", 30},
                   {"/valor/modalidadeAlteracao", 0}};
    for (const auto& p : padroes) {
        const nlohmann::json::json_pointer ptr(p.termo);
        std::vector<nlohmann::json> outros;
        try {
            if (!pedido.contains(ptr)) {
                for (const nlohmann::json& v : {nlohmann::json(p.padrao), nlohmann::json(p.padrao * 1.0),
                                                nlohmann::json(std::to_string(p.padrao))}) {
                    nlohmann::json outro = pedido;
                    outro[ptr] = v;
                    outros.push_back(outro);
                }
            } else if (pedido[ptr] == nlohmann::json(p.padrao)) {
                nlohmann::json outro = pedido;
                outro[ptr.parent_pointer()].erase(ptr.back());
                outros.push_back(outro);
            }
        } catch (const nlohmann::json::exception&) {
            continue; // a member on the way is no object
        }
        for (const auto& outro : outros)
            if (!pix::CobrancaConfere(c, outro.dump()))
                Falha("a term at the API's default differs from the term left out");
    }
}

// The charge read from the body with one member set (a JSON pointer), and the JSON it reads from; false
// when the body is no object or a member on the way is none.
bool ComMembro(const pixpack::TPIXCobCompleta& c, const char* membro, const nlohmann::json& valor,
               pixpack::TPIXCobCompleta& outra, std::string& json) {
    try {
        nlohmann::json j = pixpack::LerJSON(c.AsJSON());
        if (!j.is_object()) return false;
        j[nlohmann::json::json_pointer(membro)] = valor;
        json = j.dump();
        outra.SetAsJSON(json);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    } catch (const pixpack::EPixException&) {
        return false;
    }
}

// A BR Code naming a location, or a static one when the location is empty; empty when a location that
// long cannot be written.
std::string CodigoDe(const std::string& location) {
    pixpack::TPIXQRCodeDinamico d;
    pixpack::TPIXQRCodeEstatico e;
    e.ChavePix = "fulano@example.com.br";
    pixpack::TPIXQRCodeBase& q = location.empty() ? static_cast<pixpack::TPIXQRCodeBase&>(e) : d;
    d.URL = location;
    q.MerchantName = "Recebedor";
    q.MerchantCity = "Cidade";
    try {
        return q.AsString();
    } catch (const pixpack::EPixException&) {
        return {};
    }
}

// A decimal as the PSP writes an amount (a JSON number or a text); false when it is none.
bool Decimal(const nlohmann::json& v, double& r) {
    if (v.is_number()) {
        r = v.get<double>();
        return true;
    }
    const std::string t = v.is_string() ? rtl::Trim(v.get<std::string>()) : std::string();
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), r);
    return !t.empty() && ec == std::errc() && fim == t.data() + t.size();
}

// The QR, the expiry and the end of a cancellation, on the charge read from the body:
//  - a charge kept carries no copy-and-paste text, or one that is its own: a BR Code of its location and,
//    where it writes an amount, of the charge's own amount;
//  - one whose copy-and-paste text names another location, or is a static code, is never kept;
//  - a charge that leaves its expiry out expires as one at the API's default, 86400 seconds;
//  - an immediate charge without a creation time is expired at any time;
//  - a cancellation answered with a payment listed, or concluded, ends as paid whatever the status; it
//    counts as cancelled only in a removed state;
//  - a creation or payment time that reads (with any zone) names the moment its UTC spelling names.
void ConferirQrPrazoCancelamento(const pixpack::TPIXCobCompleta& c) {
    const std::string propria = c.AsJSON();
    const int64_t agora = rtl::DateTimeToUnix(rtl::NowUTC());
    nlohmann::json j;
    try {
        j = pixpack::LerJSON(propria);
    } catch (const pixpack::EPixException&) {
        return;
    }
    if (pix::DestinoCobrancaArmazenada(c, propria) == pix::TDestinoCobranca::Manter) {
        const std::string q = rtl::Trim(c.pixCopiaECola);
        pixpack::TBRCodeLido lido;
        double valorQr = 0, valor = 0;
        const nlohmann::json original =
            j.is_object() && j.contains("valor") && j["valor"].is_object() && j["valor"].contains("original")
                ? j["valor"]["original"]
                : nlohmann::json();
        if (!q.empty() &&
            (!pixpack::LerBRCode(q, lido) || lido.URL.empty() || rtl::Trim(lido.URL) != rtl::Trim(c.locLocation) ||
             (!lido.Valor.empty() && (!Decimal(original, valor) || !Decimal(nlohmann::json(lido.Valor), valorQr) ||
                                      valor != valorQr))))
            Falha("a charge is kept with a QR that is not its own");
    }
    pixpack::TPIXCobCompleta outra;
    std::string json;
    for (const std::string& codigo : {CodigoDe(rtl::Trim(c.locLocation) + "0"), CodigoDe("")})
        if (!codigo.empty() && ComMembro(c, "/pixCopiaECola", codigo, outra, json) &&
            pix::DestinoCobrancaArmazenada(outra, json) == pix::TDestinoCobranca::Manter)
            Falha("a charge is kept with another location's or a static code");
    const bool calendario = j.is_object() && j.contains("calendario") && j["calendario"].is_object();
    if (calendario && !j["calendario"].contains("expiracao") &&
        ComMembro(c, "/calendario/expiracao", 86400, outra, json))
        for (const int64_t t : {agora, agora + 86400, agora - 86400 * 365})
            if (pix::CobrancaExpirada(c, t) != pix::CobrancaExpirada(outra, t))
                Falha("an expiry left out is not the default");
    if (calendario && !j["calendario"].contains("dataDeVencimento") && !j["calendario"].contains("criacao") &&
        !pix::CobrancaExpirada(c, agora - int64_t{86400} * 365 * 100))
        Falha("a charge without a creation time is fresh");
    const pix::TResultadoCancelamento fim = pix::ResultadoCancelamento(c);
    const boleto::TPIXStatusCobranca st = pix::StatusCobranca(c.status);
    if ((c.pixListado || st == boleto::stcCONCLUIDA) != (fim == pix::TResultadoCancelamento::Paga))
        Falha("a cancellation showing a payment does not end as paid");
    if (fim == pix::TResultadoCancelamento::Cancelada && !pix::CobrancaRemovida(c))
        Falha("a cancellation counts without a removed state");
    std::vector<std::string> tempos;
    if (calendario && j["calendario"].contains("criacao") && j["calendario"]["criacao"].is_string())
        tempos.push_back(j["calendario"]["criacao"].get<std::string>());
    for (const auto& px : c.pix)
        tempos.push_back(px.horario);
    const rtl::TIsoRules regras{.TimeSeparators = "Tt ", .CompactZone = true, .LeapSecond = true};
    for (const std::string& t : tempos) {
        rtl::TIsoDateTime x, y;
        if (!rtl::TryReadIsoDateTime(rtl::Trim(t), x, regras)) continue;
        const rtl::TDateTime utc = x.AsUTC();
        if (utc < 1 || utc >= rtl::EncodeDate(9999, 12, 31)) continue; // spelt by the runtime's own encoding
        const rtl::TDateParts d = rtl::DecodeDate(utc);
        const rtl::TTimeParts h = rtl::DecodeTime(utc);
        char b[40];
        std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.Year, d.Month, d.Day, h.Hour, h.Min,
                      h.Sec, h.MSec);
        if (!rtl::TryReadIsoDateTime(b, y) || std::fabs(y.AsUTC() - utc) > 0.5 / 86400000)
            Falha("a date-time does not name the moment of its UTC spelling");
    }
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
        ConferirDecisoes(c);
        ConferirPagamento(c);
        ConferirQrPrazoCancelamento(c);
        ConferirResposta(c, corpo);
    } catch (const pixpack::EPixException&) {
    }

    const std::string log = pix::TSegredos().Mascarar(corpo);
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
    ConferirSegredos(corpo);
    return 0;
}
