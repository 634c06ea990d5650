#pragma once
// Column mappings of the slaughter-traceability export: for each kind of document sent to the
// traceability service, which dataset column feeds which JSON field and as which value type.
// Built when the module loads, freed when it unloads; read-only in between.
#include "pix/UDeDadosParaJSON.h"
#include "platform/rtl/Units.h"

#include <memory>

namespace logistics {

// Slaughter batch (production order, plant, rural property, schedule, producer).
extern std::unique_ptr<pix::TListaMapeamento> MapaLoteAbate;
// Producer invoice (access key, number, series).
extern std::unique_ptr<pix::TListaMapeamento> MapaNotaProdutor;
// One carcass with its classification, supplier, side, batch, weight and bar code.
extern std::unique_ptr<pix::TListaMapeamento> MapaCarcaca;
// A carcass side by slaughter date, sequence and side: with weight and batch, weight only, batch only.
extern std::unique_ptr<pix::TListaMapeamento> MapaCarcacaPesoLote;
extern std::unique_ptr<pix::TListaMapeamento> MapaCarcacaPeso;
extern std::unique_ptr<pix::TListaMapeamento> MapaCarcacaLote;
// Slaughter batch query (date, supplier, invoices, batch, sequence range, schedule).
extern std::unique_ptr<pix::TListaMapeamento> MapaConsultaLote;
// A carcass side by date, sequence, batch and side number.
extern std::unique_ptr<pix::TListaMapeamento> MapaLadoCarcaca;

// Builds the eight lists (the unit's initialization).
void CriaMapasEcotrace();
// Frees the eight lists and leaves every variable empty (the unit's finalization).
void LiberaMapasEcotrace();

} // namespace logistics

RTL_DECLARE_UNIT(UMapeamentoDadosParaJSON);
