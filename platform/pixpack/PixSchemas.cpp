/*
 * Reads PIX API replies from JSON into the problem, location and charge records, and writes those
 * records back out. Ler parses the text and demands an object. Texto and Inteiro each pull one
 * member, so a missing, null or oddly typed member leaves its field cleared instead of raising.
 * Each SetAsJSON calls Clear first, so a record reused for a second reply keeps nothing of the
 * first. The amount helpers turn a double into the API's fixed two-decimal text and read such text
 * back into whole cents without going through the locale.
 */
#include "platform/pixpack/PixSchemas.h"

#include "platform/pixpack/PixUtil.h"

#include "platform/pixpack/PixJSON.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace pixpack {

using nlohmann::json;

namespace {
// Raises EPixException unless the text parses to a JSON object; when repetido is given it is
// handed to LerJSON, which is how the records' repetido field gets filled.
json Ler(const std::string& s, std::string* repetido = nullptr) {
    json j = repetido ? LerJSON(s, *repetido) : LerJSON(s);
    if (!j.is_object())
        throw EPixException("JSON inválido: objeto esperado");
    return j;
}
// A missing or null member reads as empty; a string gives its content, and any other value gives
// its JSON text, so 12 gives "12" and true gives "true".
std::string Texto(const json& j, const char* nome) {
    auto it = j.find(nome);
    if (it == j.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}
// An integer member: a JSON integer in range or a text of digits; anything else (absent, fractional,
// out of range, other text) reads as 0.
int64_t Inteiro(const json& j, const char* nome) {
    auto it = j.find(nome);
    if (it == j.end())
        return 0;
    // An unsigned value above INT64_MAX would wrap when cast, so it reads as 0 like any other
    // out-of-range input.
    if (it->is_number_unsigned())
        return it->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(it->get<uint64_t>()) : 0;
    if (it->is_number_integer())
        return it->get<int64_t>();
    if (it->is_string()) {
        const std::string t = it->get<std::string>();
        int64_t v = 0;
        // from_chars skips no blanks and takes no '+', and the whole text must be consumed: "42"
        // gives 42, while " 42" and "42x" both give 0.
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return r.ec == std::errc() && r.ptr == t.data() + t.size() ? v : 0;
    }
    return 0;
}
} // namespace

// Comparison is exact, so StringToTipoCobranca maps "COB" or any other text to tcoNenhuma, and
// tcoNenhuma in turn writes as the empty text.
std::string TipoCobrancaToString(TPIXTipoCobranca t) { return t == tcoCob ? "cob" : t == tcoCobV ? "cobv" : ""; }
TPIXTipoCobranca StringToTipoCobranca(const std::string& s) {
    return s == "cob" ? tcoCob : s == "cobv" ? tcoCobV : tcoNenhuma;
}

void TPIXProblema::Clear() {
    type.clear();
    title.clear();
    detail.clear();
    correlationId.clear();
    status = 0;
    violacoes.clear();
    DaAPI = false;
}

// DaAPI is left out of the test, so a problem marked as coming from the API but holding no fields
// still counts as empty.
bool TPIXProblema::IsEmpty() const {
    return type.empty() && title.empty() && detail.empty() && correlationId.empty() && status == 0 &&
           violacoes.empty();
}

// Only non-empty texts and a non-zero status are written, so a cleared problem gives "{}"; each
// violation always carries all three keys, even when they are empty.
std::string TPIXProblema::AsJSON() const {
    json j = json::object();
    if (!type.empty())
        j["type"] = type;
    if (!title.empty())
        j["title"] = title;
    if (status != 0)
        j["status"] = status;
    if (!detail.empty())
        j["detail"] = detail;
    if (!correlationId.empty())
        j["correlationId"] = correlationId;
    if (!violacoes.empty()) {
        json a = json::array();
        for (const auto& v : violacoes)
            a.push_back({{"razao", v.razao}, {"propriedade", v.propriedade}, {"valor", v.valor}});
        j["violacoes"] = a;
    }
    return j.dump();
}

void TPIXProblema::SetAsJSON(const std::string& s) {
    // Clear also resets DaAPI and nothing below sets it, so DaAPI has to be marked after this call
    // returns.
    Clear();
    json j = Ler(s);
    type = Texto(j, "type");
    title = Texto(j, "title");
    // The status goes through Inteiro, so a reply that writes it as text, "422", still reads as
    // 422.
    status = static_cast<int>(Inteiro(j, "status"));
    detail = Texto(j, "detail");
    correlationId = Texto(j, "correlationId");
    // A violacoes member that is not an array leaves the list empty, and entries that are not
    // objects are skipped.
    if (auto it = j.find("violacoes"); it != j.end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_object())
                violacoes.push_back({Texto(v, "razao"), Texto(v, "propriedade"), Texto(v, "valor")});
}

std::string TPIXLocationCobSolicitada::AsJSON() const {
    json j = json::object();
    if (tipoCob != tcoNenhuma)
        j["tipoCob"] = TipoCobrancaToString(tipoCob);
    return j.dump();
}

void TPIXLocationCompleta::Clear() {
    id = 0;
    txId.clear();
    location.clear();
    criacao.clear();
    tipoCob = tcoNenhuma;
    repetido.clear();
}

std::string TPIXLocationCompleta::AsJSON() const {
    json j = json::object();
    if (id != 0)
        j["id"] = id;
    if (!txId.empty())
        j["txid"] = txId;
    if (!location.empty())
        j["location"] = location;
    if (tipoCob != tcoNenhuma)
        j["tipoCob"] = TipoCobrancaToString(tipoCob);
    if (!criacao.empty())
        j["criacao"] = criacao;
    return j.dump();
}

void TPIXLocationCompleta::SetAsJSON(const std::string& s) {
    Clear();
    // Ler refills repetido, which Clear has just emptied.
    json j = Ler(s, &repetido);
    id = Inteiro(j, "id");
    txId = Texto(j, "txid");
    // "txId" is read only when "txid" is absent, null or empty.
    if (txId.empty())
        txId = Texto(j, "txId");
    location = Texto(j, "location");
    tipoCob = StringToTipoCobranca(Texto(j, "tipoCob"));
    criacao = Texto(j, "criacao");
}

} // namespace pixpack

#include "platform/pixpack/PixBRCode.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"

namespace pixpack {

void TPIXCobCompleta::Clear() {
    txId.clear();
    status.clear();
    pixCopiaECola.clear();
    valorOriginal.clear();
    devedorNome.clear();
    devedorCpf.clear();
    devedorCnpj.clear();
    locId = 0;
    locLocation.clear();
    pix.clear();
    pixListado = false;
    repetido.clear();
    json_ = "{}";
}

void TPIXCobCompleta::SetAsJSON(const std::string& s) {
    Clear();
    json j = Ler(s, &repetido);
    // AsJSON returns this re-serialized form of the parsed object, not the received bytes, so
    // spacing and member order may differ from the reply.
    json_ = j.dump();
    txId = Texto(j, "txid");
    status = Texto(j, "status");
    pixCopiaECola = Texto(j, "pixCopiaECola");
    // A valor, devedor or loc member that is not an object leaves its fields empty.
    if (auto it = j.find("valor"); it != j.end() && it->is_object())
        valorOriginal = Texto(*it, "original");
    if (auto it = j.find("devedor"); it != j.end() && it->is_object()) {
        devedorNome = Texto(*it, "nome");
        devedorCpf = Texto(*it, "cpf");
        devedorCnpj = Texto(*it, "cnpj");
    }
    if (auto it = j.find("loc"); it != j.end() && it->is_object()) {
        locId = Inteiro(*it, "id");
        locLocation = Texto(*it, "location");
    }
    if (auto it = j.find("pix"); it != j.end()) {
        const json& v = *it;
        // Examples: "pix" given as [], {}, "  " or null gives false, while [null] or 5 gives true.
        pixListado = !v.is_null() && !(v.is_string() && rtl::Trim(v.get<std::string>()).empty()) &&
                     !((v.is_array() || v.is_object()) && v.empty());
        // An entry that is not an object is still kept, with objeto false and every other field at
        // its default, so pix holds one entry per listed value. For "valor": "10.50", centavos is
        // 1050 and valor is 10.5; for "10,50", centavos is -1 and valor stays 0.
        auto ler = [this](const json& p) {
            Pix x;
            x.objeto = p.is_object();
            if (x.objeto) {
                x.endToEndId = Texto(p, "endToEndId");
                x.valorEscrito = Texto(p, "valor");
                if (LerCentavosPIX(x.valorEscrito, x.centavos))
                    x.valor = static_cast<double>(x.centavos) / 100.0;
                else
                    x.centavos = -1;
                x.horario = Texto(p, "horario");
            }
            pix.push_back(x);
        };
        // An empty array adds nothing; a non-array value adds one entry only when pixListado
        // holds.
        if (v.is_array())
            for (const auto& p : v)
                ler(p);
        else if (pixListado)
            ler(v);
    }
}

void LiberarCobCompleta(TPIXCobCompleta* c) { delete c; }

std::string ValorPIXJSON(double v) {
    // The value is first taken to four decimals (money), then rounded half away from zero to cents.
    constexpr int64_t kMaximoCentavos = 999999999999; // 9999999999.99
    // This guard keeps values far beyond the cap away from the Currency conversion. The cents are
    // checked again below because rounding can carry past the cap: 9999999999.995 passes here,
    // becomes 1000000000000 cents and raises.
    if (!std::isfinite(v) || v < 0 || v * 100.0 > static_cast<double>(kMaximoCentavos) + 0.5)
        throw EPixException("Valor inválido para a cobrança: " + FormatarValorLog(v));
    const int64_t raw = rtl::Currency::FromDouble(v).Raw;
    // Traced: 10.005 gives raw 100050 and (100050 + 50) / 100 = 1001 cents, written "10.01"; 1.05
    // gives 105 cents, and its remainder 5 is padded to "05".
    const int64_t centavos = (raw + 50) / 100;
    if (centavos > kMaximoCentavos)
        throw EPixException("Valor inválido para a cobrança: " + FormatarValorLog(v));
    std::string dec = std::to_string(centavos % 100);
    return std::to_string(centavos / 100) + "." + (dec.size() < 2 ? "0" : "") + dec;
}

double LerValorPIX(const std::string& s) {
    int64_t centavos = 0;
    // Refused text and a real "0.00" both give 0, so a caller that must tell them apart uses
    // LerCentavosPIX.
    return LerCentavosPIX(s, centavos) ? static_cast<double>(centavos) / 100.0 : 0;
}

bool LerCentavosPIX(const std::string& s, int64_t& centavos) {
    const std::string t = rtl::Trim(s);
    const std::size_t ponto = t.find('.');
    const std::size_t inteiros = ponto == std::string::npos ? t.size() : ponto;
    const std::size_t decimais = ponto == std::string::npos ? 0 : t.size() - ponto - 1;
    // inteiros counts the text before the point, or all of it when there is none. "6.5" gives 65,
    // then ×10 = 650; "4" gives 4, then ×100 = 400; "1." is refused for having no decimals. At
    // most twelve digits pass, so c stays far below INT64_MAX.
    if (inteiros < 1 || inteiros > 10 || (ponto != std::string::npos && (decimais < 1 || decimais > 2)))
        return false;
    int64_t c = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Only the first point is skipped; a second point, a sign or a letter fails the digit
        // check, so "1.2." is refused here.
        if (i == ponto) continue;
        if (t[i] < '0' || t[i] > '9') return false;
        c = c * 10 + (t[i] - '0');
    }
    for (std::size_t d = decimais; d < 2; ++d)
        c *= 10;
    centavos = c;
    return true;
}

} // namespace pixpack
