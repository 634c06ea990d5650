#pragma once
// SQL texts of the vehicle-tracking export (Oracle dialect). For one shipping list (romaneio) they read
// its trip, its delivery stops, the invoices of each stop and the items of each invoice; their output
// columns are named after the members of the vehicle-tracking messages (Viagem, Entrega, NotaFiscal,
// Item: member EstimativaInicio -> column ESTIMATIVA_INICIO; CUBAGEM_UNITARIO feeds CubagemUnitaria).
// QTDE_REG repeats the row count of the whole result; CODIGO_CLIENTE, SEQUENCIAL_LOCAL_ENTREGA and
// SEQUENCIAL_NOTA_SAIDA are the keys to bind in the next query. Each text is one line, no semicolon.
#include "platform/rtl/Units.h"

#include <string_view>

namespace logistics {

// :codigo_empresa -> the company's trip-monitoring parameters.
extern const std::string_view SqlParametrosMonitoramento;
// :sequencial_romaneio -> one row: the trip.
extern const std::string_view SqlViagemRomaneio;
// :sequencial_romaneio -> one row per delivery stop, by SEQUENCIA.
extern const std::string_view SqlEntregasRomaneio;
// :sequencial_romaneio, :sequencial_local_entrega, :codigo_cliente -> the invoices of one stop.
extern const std::string_view SqlNotasFiscaisEntrega;
// :SEQUENCIAL_NOTA_SAIDA -> the items of one invoice.
extern const std::string_view SqlItensNotaFiscal;

} // namespace logistics

RTL_DECLARE_UNIT(U_IntegracaoMonitoramento);
