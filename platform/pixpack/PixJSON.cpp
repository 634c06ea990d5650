#include "platform/pixpack/PixJSON.h"

#include "platform/pixpack/PixUtil.h"

namespace pixpack {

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
            if (++nivel > maximo && (maximo = nivel) > limite)
                return maximo;
        } else if ((c == ']' || c == '}') && nivel > 0)
            --nivel;
    }
    return maximo;
}

nlohmann::json LerJSON(const std::string& s) {
    if (ProfundidadeJSON(s) > kProfundidadeMaximaJSON)
        throw EPixException("JSON inválido: aninhamento acima de " + std::to_string(kProfundidadeMaximaJSON) +
                            " níveis");
    try {
        return nlohmann::json::parse(s);
    } catch (const nlohmann::json::parse_error& e) {
        throw EPixException("JSON inválido na posição " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        throw EPixException("JSON inválido");
    }
}

std::string GravarJSON(const nlohmann::json& j) {
    try {
        return j.dump(-1, ' ', true);
    } catch (const nlohmann::json::exception&) {
        throw EPixException("Texto inválido no JSON: não está em UTF-8");
    }
}

} // namespace pixpack
