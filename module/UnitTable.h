#pragma once
// The module's units in link order.
#include "platform/rtl/Units.h"

#include <vector>

namespace module {

std::vector<const rtl::TUnitInfo*> ModuleUnits();

} // namespace module
