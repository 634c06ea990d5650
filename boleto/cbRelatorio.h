#pragma once
// The plain-text report of a collection: one block about the file, then one block per title with its
// occurrence, identifiers, dates, amounts, payee, payer and instructions.
#include "boleto/cbCobranca.h"

#include <memory>

namespace boleto {

// A new list of report lines; the caller owns it. A party whose bank code has no bank class raises the
// bank-name message and no report is returned.
std::unique_ptr<rtl::TStringList> GerarRelatorio(const TcbCobranca& ACobranca);
// The collection's report property: each read builds a new list, as GerarRelatorio.
inline std::unique_ptr<rtl::TStringList> Relatorio(const TcbCobranca& ACobranca) {
    return GerarRelatorio(ACobranca);
}

} // namespace boleto
