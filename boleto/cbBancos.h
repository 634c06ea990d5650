#pragma once
// The bank units, one per bank class, in the order the module registers them at load.
#include "platform/rtl/Units.h"

#include <vector>

namespace boleto {

// The 32 bank units (cbCob707, cbCob237, ..., cbCob336) in registration order, for the module's unit table.
// Running a unit's initialization registers its class TcbBanco<code>.
const std::vector<const rtl::TUnitInfo*>& UnidadesBancos();

} // namespace boleto
