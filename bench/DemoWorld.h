// The benchmarks' stand-in of the ERP database: the demo data of one company over three months.
#pragma once

#include "erp/DemoData.h"
#include "erp/StandIn.h"

#include <memory>
#include <string>

namespace zp_bench {

// A stand-in at location (a folder or "memory:<name>") registered as alias, holding `orders` purchase
// orders of one company over three months, its statistics gathered for the query planner. The returned
// connection keeps an in-memory stand-in alive.
inline std::shared_ptr<db::sqlite::SqliteConnection> DemoStandIn(const std::string& alias,
                                                                 const std::string& location, int orders) {
    erp::Install();
    auto keeper = erp::Create(erp::RegisterAlias(alias, location));
    erp::DemoOptions o;
    o.orders = orders;
    o.companies = 1;
    o.months = 3;
    erp::GenerateDemo(*keeper, o);
    keeper->ExecNative("ANALYZE");
    return keeper;
}

} // namespace zp_bench
