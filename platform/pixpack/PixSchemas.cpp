#include "platform/pixpack/PixSchemas.h"

#include "platform/pixpack/PixUtil.h"

#include <nlohmann/json.hpp>

namespace pixpack {

using nlohmann::json;

namespace {
json Ler(const std::string& s) {
    try {
        json j = json::parse(s);
        if (!j.is_object())
            throw EPixException("JSON inválido: objeto esperado");
        return j;
    } catch (const json::exception& e) {
        throw EPixException(std::string("JSON inválido: ") + e.what());
    }
}
std::string Texto(const json& j, const char* nome) {
    auto it = j.find(nome);
    if (it == j.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}
int64_t Inteiro(const json& j, const char* nome) {
    auto it = j.find(nome);
    if (it == j.end())
        return 0;
    if (it->is_number_integer())
        return it->get<int64_t>();
    if (it->is_string())
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
            return 0;
        }
    return 0;
}
} // namespace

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
}

bool TPIXProblema::IsEmpty() const {
    return type.empty() && title.empty() && detail.empty() && correlationId.empty() && status == 0 &&
           violacoes.empty();
}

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
    Clear();
    json j = Ler(s);
    type = Texto(j, "type");
    title = Texto(j, "title");
    status = static_cast<int>(Inteiro(j, "status"));
    detail = Texto(j, "detail");
    correlationId = Texto(j, "correlationId");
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
    json j = Ler(s);
    id = Inteiro(j, "id");
    txId = Texto(j, "txid");
    if (txId.empty())
        txId = Texto(j, "txId");
    location = Texto(j, "location");
    tipoCob = StringToTipoCobranca(Texto(j, "tipoCob"));
    criacao = Texto(j, "criacao");
}

} // namespace pixpack

#include "platform/rtl/Currency.h"

namespace pixpack {

void TPIXCobCompleta::Clear() {
    txId.clear();
    status.clear();
    pixCopiaECola.clear();
    locId = 0;
    locLocation.clear();
    pix.clear();
    json_ = "{}";
}

void TPIXCobCompleta::SetAsJSON(const std::string& s) {
    Clear();
    json j = Ler(s);
    json_ = j.dump();
    txId = Texto(j, "txid");
    status = Texto(j, "status");
    pixCopiaECola = Texto(j, "pixCopiaECola");
    if (auto it = j.find("loc"); it != j.end() && it->is_object()) {
        locId = Inteiro(*it, "id");
        locLocation = Texto(*it, "location");
    }
    if (auto it = j.find("pix"); it != j.end() && it->is_array())
        for (const auto& p : *it)
            if (p.is_object()) {
                Pix x;
                x.endToEndId = Texto(p, "endToEndId");
                const std::string v = Texto(p, "valor");
                try {
                    x.valor = v.empty() ? 0 : std::stod(v);
                } catch (...) {
                    x.valor = 0;
                }
                x.horario = Texto(p, "horario");
                pix.push_back(x);
            }
}

void LiberarCobCompleta(TPIXCobCompleta* c) { delete c; }

std::string ValorPIXJSON(double v) {
    const int64_t raw = rtl::Currency::FromDouble(v).Raw;
    const bool neg = raw < 0;
    const int64_t a = neg ? -raw : raw;
    std::string dec = std::to_string(a % 10000);
    dec = std::string(4 - dec.size(), '0') + dec;
    while (dec.size() > 2 && dec.back() == '0')
        dec.pop_back();
    return (neg ? "-" : "") + std::to_string(a / 10000) + "." + dec;
}

} // namespace pixpack
