// The module's main road and its hand-written baseline, shared by the main-road benchmark and its test:
// the stand-in database, the report window's road from the host's hand-over to the PDF and xlsx files,
// and the same query, texts and cells done by hand (SQLite API, QPainter on a QPdfWriter,
// libxlsxwriter).
#pragma once

#include "erp/StandIn.h"
#include "host/HostSession.h"
#include "platform/rtl/DateTime.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace zp_bench::road {

constexpr int kColumns = 12;

// The report's period: the first quarter of 2024.
extern const rtl::TDateTime kFrom, kTo;

// An in-memory stand-in of the ERP database with `orders` purchase orders of one company over three
// months; the keeper holds it for the whole process.
struct World {
    std::shared_ptr<db::sqlite::SqliteConnection> keeper;
    host::HostOptions options;
};
// Made on the first call (the orders of that call), the same world afterwards.
World& TheWorld(int orders);

// ---- baseline ----------------------------------------------------------------------------------------

struct Cell {
    enum Kind { Null, Number, Text, Date } kind = Null;
    double number = 0;
    std::string text;
};
using Row = std::vector<Cell>;

// The report's query written by hand for SQLite, stepped into typed cells (dates parsed from their
// stored text).
std::vector<Row> HandQuery(sqlite3* db);

// The texts of the report's header and footer that come from the database and the window.
struct HandTexts {
    std::string company;         // "01 - ..."
    std::string period;          // "01/01/2024 a 31/03/2024"
    std::string rancher;         // "<Todos>"
    std::string user;            // the database user, in the footer
    rtl::TDateTime printed = 0;  // the emission time in the footer
};

// The report's texts drawn straight onto a QPdfWriter without any clipping: title, filter captions and
// values, the layout code and the column headings on every page, the rows (each cell as the report
// prints it), the totals, and the footer of every page.
void HandPdf(const std::vector<Row>& rows, const HandTexts& texts, const std::string& path);

// The same cells written straight with libxlsxwriter, in constant-memory mode.
void HandXlsx(const std::vector<Row>& rows, const std::string& path);

// ---- the road ----------------------------------------------------------------------------------------

struct RoadTimes {
    double open = 0, pdf = 0, xlsx = 0; // seconds
    int rows = 0;
};

// From the host's hand-over (DBSync) to both files written: the cattle-purchases window created and
// filled as a user would (company, the period, all ranchers), its query bound and opened as its own
// handler does, the report written as PDF and the query as xlsx (an empty xlsx path writes none). The
// module is loaded and the session rows written by the caller; the window is freed before return.
// `texts`, when given, receives the header and footer texts the report printed.
RoadTimes Road(host::HostConnection& host, const std::string& pdf, const std::string& xlsx,
               HandTexts* texts = nullptr);

// The header and footer texts the road's report prints (emission time: now), from the host's hand-over
// and the window filled as Road fills it, without opening the report's query.
HandTexts ReportTexts(host::HostConnection& host);

} // namespace zp_bench::road
