#pragma once
// JSON of the PIX API read from outside: nesting limited before the parser builds anything, so that no
// later walk, comparison or serialisation of a reply can exhaust the stack.
#include <nlohmann/json.hpp>

#include <string>

namespace pixpack {

// Deepest nesting of arrays and objects accepted in a reply (the PIX API's records use fewer than ten).
constexpr int kProfundidadeMaximaJSON = 64;

// Nesting depth of a JSON text, counted over '[' and '{' outside strings; stops counting (and answers a
// value above limite) as soon as limite is passed. Linear in the text.
int ProfundidadeJSON(const std::string& s, int limite = kProfundidadeMaximaJSON);

// Parses s; raises EPixException "JSON inválido: ..." on malformed text (a NUL byte anywhere among it), on
// nesting deeper than kProfundidadeMaximaJSON and on text that is not UTF-8. The message never quotes the
// input.
nlohmann::json LerJSON(const std::string& s);
// The same; *repetido gets the name of the first member written twice in one object (empty when none).
nlohmann::json LerJSON(const std::string& s, std::string& repetido);

// Serialises j (ASCII output, non-ASCII escaped); raises EPixException instead of a parser library
// exception when j holds text that is not UTF-8.
std::string GravarJSON(const nlohmann::json& j);

} // namespace pixpack
