#pragma once
// Deterministic demo data for the stand-in: companies with bitmap logos, ranchers (CPF and CNPJ),
// rural properties, postal codes and cities, purchase orders with settlements, entry notes,
// invoices and species items, the users' company permissions and the error-message table.
//
// Order n (1-based) follows the pattern n % 10, so every outer-join case of the report query
// appears in every ten orders:
//   0  entry note without species items          5  postal code without a city
//   1  rural property without postal code        6  settlement without rural property
//   2  invoice in situation "C" (not listed)     7  rancher with a CNPJ (14 digits)
//   3  slaughter at 00:00 on the month's last day
//   4  slaughter at 10:00 on the month's last day (still inside a period that ends that day)
// The other orders are ordinary, with one to three species items.
#include "platform/db/SqliteDriver.h"
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace erp {

struct DemoOptions {
    int orders = 200;
    uint32_t seed = 20240101;
    int companies = 3;                // company `companies` has no logo
    int year = 2024, month = 1;       // first month of slaughters
    int months = 3;                   // slaughters spread over this many months
    // Users and the companies they may see; by default ZEPRA sees every company but the last.
    std::vector<std::string> users = {"ZEPRA"};
};

struct DemoSummary {
    int companies = 0, ranchers = 0, properties = 0, orders = 0, notes = 0, items = 0;
};

// Fills a stand-in made by Create with the demo data and, once every row is in, marks it whole: a
// demo database without the mark was left half made.
DemoSummary GenerateDemo(db::sqlite::SqliteConnection& c, const DemoOptions& options = {});
// The stand-in of the connection carries the mark GenerateDemo leaves once it is done.
bool DemoWhole(db::sqlite::SqliteConnection& c);

// A 24-bit Windows bitmap (BMP file image) of w x h pixels in one colour with a frame.
std::vector<uint8_t> MakeBitmap(int w, int h, uint32_t rgb);

} // namespace erp
