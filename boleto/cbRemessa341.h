#pragma once
// The 400-character remittance and return files of bank 341, which bank 653 shares: the two banks differ
// only in the code they demand and the name their messages show.
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessaMotor.h"

#include <string>
#include <vector>

namespace boleto::cnab {

// The counters of the layout: the record sequence (6 digits) of the header (1), details and trailer.
const std::vector<TContador>& Contadores341();
// Header, one detail per title in list order, trailer. Raises, before any record is built, for more titles
// than the counters take; then for a title of another bank, with a command the layout lacks or without its
// due or emission date.
bool GerarRemessa341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                     TSaidaRemessa& Remessa);
// The same into a list, cleared first.
bool GerarRemessa341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                     rtl::TStringList& Remessa);
// One title per detail record ("1" at position 1) between the header and the last line.
bool LerRetorno341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                   rtl::TStringList& Retorno);
// The same over the records as they are split (cbRemessaLeitura.h).
class TDivisor;
bool LerRetorno341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                   TDivisor& Registros);

} // namespace boleto::cnab
