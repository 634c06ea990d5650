#pragma once
// The remittance and return files of bank 104: the 240-character layout (one batch of P and Q segments,
// returned as T and U segments) and its own 400-character layout.
#include "boleto/cbCobranca.h"
#include "boleto/cbRemessaMotor.h"

#include <vector>

namespace boleto::cnab {

// The published operations of bank 104: the remittance in the collection's LayoutArquivo (false, nothing
// written, for laOutro); the return in the layout of its first line's length.
bool GerarRemessa104(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
bool GerarRemessa104(TcbCobranca& ACobranca, TSaidaRemessa& Remessa);
bool LerRetorno104(TcbCobranca& ACobranca, rtl::TStringList& Retorno);

// The counters of each layout, checked before any record is built (a file with more titles is refused):
// 240, the record number in the batch (5 digits) and the record totals of the batch and of the file
// (6 digits); 400, the record sequence (6 digits).
const std::vector<TContador>& Contadores104CNAB240();
const std::vector<TContador>& Contadores104CNAB400();

// The writers into a list clear it first.
bool GerarRemessa104CNAB240(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
bool GerarRemessa104CNAB240(TcbCobranca& ACobranca, TSaidaRemessa& Remessa);
bool LerRetorno104CNAB240(TcbCobranca& ACobranca, rtl::TStringList& Retorno);
bool GerarRemessa104CNAB400(TcbCobranca& ACobranca, rtl::TStringList& Remessa);
bool GerarRemessa104CNAB400(TcbCobranca& ACobranca, TSaidaRemessa& Remessa);
bool LerRetorno104CNAB400(TcbCobranca& ACobranca, rtl::TStringList& Retorno);

// The same readers over the records as they are split (cbRemessaLeitura.h).
class TDivisor;
bool LerRetorno104(TcbCobranca& ACobranca, TDivisor& Registros);
bool LerRetorno104CNAB240(TcbCobranca& ACobranca, TDivisor& Registros);
bool LerRetorno104CNAB400(TcbCobranca& ACobranca, TDivisor& Registros);

} // namespace boleto::cnab
