// The baselines' workbook written straight with libxlsxwriter, as the export writes its own.
#pragma once

#include <xlsxwriter.h>

#include <string>

namespace zp_bench {

struct HandSheet {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* date = nullptr; // "dd/mm/yyyy hh:mm:ss"
};

// A constant-memory (zip64) workbook at path with the one sheet "Relatório" and the date-time format;
// the caller writes the cells and closes the workbook.
inline HandSheet OpenHandSheet(const std::string& path) {
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    o.use_zip64 = LXW_TRUE;
    HandSheet h;
    h.workbook = workbook_new_opt(path.c_str(), &o);
    h.sheet = workbook_add_worksheet(h.workbook, "Relatório");
    h.date = workbook_add_format(h.workbook);
    format_set_num_format(h.date, "dd/mm/yyyy hh:mm:ss");
    return h;
}

} // namespace zp_bench
