/*
 * Parses and writes the PIX API's JSON with nlohmann::json, refusing a NUL byte or nesting past
 * kProfundidadeMaximaJSON before the parser runs. Both LerJSON overloads go through Ler, which,
 * when asked, tracks member names per open object through the parser callback to find the first
 * duplicate. Library exceptions become EPixException messages that give at most a byte position.
 */
#include "platform/pixpack/PixJSON.h"

#include "platform/pixpack/PixUtil.h"

#include <unordered_set>
#include <vector>

namespace pixpack {

// One pass with a string/escape state, so brackets inside strings or after a backslash are not
// counted; "[{\"a\":\"[\"}]" gives 2.
int ProfundidadeJSON(const std::string& s, int limite) {
    int nivel = 0, maximo = 0;
    bool texto = false, escape = false;
    for (char c : s) {
        if (texto) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                texto = false;
            continue;
        }
        if (c == '"')
            texto = true;
        else if (c == '[' || c == '{') {
            // Only a new maximum is compared with limite, so the scan returns right after the
            // first level past it.
            if (++nivel > maximo && (maximo = nivel) > limite)
                return maximo;
        } else if ((c == ']' || c == '}') && nivel > 0)
            --nivel;
    }
    return maximo;
}

namespace {
nlohmann::json Ler(const std::string& s, std::string* repetido) {
    // the parser takes a NUL byte for the end of the text: what follows it would go unread
    if (const auto nul = s.find('\0'); nul != std::string::npos)
        throw EPixException("JSON inválido na posição " + std::to_string(nul));
    if (ProfundidadeJSON(s) > kProfundidadeMaximaJSON)
        throw EPixException("JSON inválido: aninhamento acima de " + std::to_string(kProfundidadeMaximaJSON) +
                            " níveis");
    try {
        if (!repetido) return nlohmann::json::parse(s);
        repetido->clear();
        // the names of each open object, innermost last (the depth is bounded above)
        std::vector<std::unordered_set<std::string>> nomes;
        return nlohmann::json::parse(
            s, [&](int, nlohmann::json::parse_event_t ev, nlohmann::json& v) {
                using E = nlohmann::json::parse_event_t;
                if (ev == E::object_start)
                    nomes.emplace_back();
                else if (ev == E::object_end && !nomes.empty())
                    nomes.pop_back();
                else if (ev == E::key && !nomes.empty() && !nomes.back().insert(v.get<std::string>()).second &&
                         repetido->empty())
                    *repetido = v.get<std::string>();
                return true;
            });
    } catch (const nlohmann::json::parse_error& e) {
        throw EPixException("JSON inválido na posição " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        throw EPixException("JSON inválido");
    }
}
} // namespace

nlohmann::json LerJSON(const std::string& s) { return Ler(s, nullptr); }
nlohmann::json LerJSON(const std::string& s, std::string& repetido) { return Ler(s, &repetido); }

std::string GravarJSON(const nlohmann::json& j) {
    try {
        // Indent -1 gives compact output; the true flag escapes non-ASCII, and invalid UTF-8
        // raises a library exception, caught below.
        return j.dump(-1, ' ', true);
    } catch (const nlohmann::json::exception&) {
        throw EPixException("Texto inválido no JSON: não está em UTF-8");
    }
}

} // namespace pixpack
