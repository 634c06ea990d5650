#pragma once
// SQL texts of the meat-traceability export (Oracle dialect): the company's service parameters, the
// period of a shipment, the orders of a shipping list whose customers take part, the boxes of an order
// (file type 2), the slaughter data behind the boxes (file type 1), the slaughter date and inspection
// number of a raw-material batch, a count of slaughter records and the database links of the units that
// supplied raw material. Each text is one line without a closing semicolon.
//
// Formats produced: date and time "YYYY-MM-DD HH24:MI:SS UTC" (the stored value, only labelled), date
// "YYYY-MM-DD UTC" (empty when missing), weight "9G990D000" with a point as decimal mark and a comma
// between thousands, tax numbers digits only (ZEPRA.SO_NUMERO).
#include "platform/rtl/Units.h"

#include <string>
#include <string_view>

namespace logistics {

// :CODIGO_EMPRESA -> the company's service parameters.
extern const std::string_view SqlParametrosSafeTrace;
// :SEQUENCIAL_ROMANEIO -> CODIGO_EMPRESA, DATA_FINAL, DATA_INICIAL.
extern const std::string_view SqlPeriodoSafeTrace;
// :SEQUENCIAL_ROMANEIO, :SEQUENCIAL_PEDIDO (0: every order) -> the orders that take part.
extern const std::string_view SqlPedidosSafeTrace;
// :SEQUENCIAL_PEDIDO -> file type 2: one row per box and invoice of the order.
extern const std::string_view SqlCaixasPedidoSafeTrace;
// No parameter -> file type 1. Ends with the last condition of its WHERE clause: the caller narrows it
// by appending " AND <condition>" (on the box batch LE, e.g. LE.ID_LOTE_ENTRADA).
extern const std::string_view SqlAbateSafeTrace;
// :ID_LOTE_ENTRADA -> INT_MATERIA_PRIMA, SIF.
extern const std::string_view SqlMateriaPrimaLote;
// No parameter -> QTDE.
extern const std::string_view SqlContaRegistroAbate;
// :SEQUENCIAL_PEDIDO -> DBLINK of the units that supplied raw material of the order's boxes.
extern const std::string_view SqlDblinksUnidades;

// An empty text, and a text the export may fill; empty at load, cleared at unload.
extern const std::string_view SqlVaziaSafeTrace;
extern std::string SqlAuxiliarSafeTrace;

} // namespace logistics

RTL_DECLARE_UNIT(U_IntegracaoSafeTrace);
