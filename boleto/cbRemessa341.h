#pragma once
// The 400-character remittance and return files of bank 341, which bank 653 shares: the two banks differ
// only in the code they demand and the name their messages show.
#include "boleto/cbCobranca.h"

#include <string>

namespace boleto::cnab {

// Header, one detail per title in list order, trailer. Raises for a title of another bank or with a command
// the layout lacks.
bool GerarRemessa341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                     rtl::TStringList& Remessa);
// One title per detail record ("1" at position 1) between the header and the last line.
bool LerRetorno341(const std::string& Codigo, const std::string& NomeBanco, TcbCobranca& ACobranca,
                   rtl::TStringList& Retorno);

} // namespace boleto::cnab
