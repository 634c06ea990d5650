#include "platform/sheet/Sheet.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/SystemCause.h"
#include "platform/rtl/Utf8.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <type_traits>

namespace sheet {

namespace {

// The most a cell holds; longer texts are cut at a character boundary.
constexpr size_t kMaxCellBytes = 32767;

} // namespace

// The library prints numbers (values, date serials, column widths, margins) with the C library's printf
// family, which follows the locale: every call into it runs with this thread in the C locale. It writes
// its temporary files and the workbook on its own, and a write of them the file-size limit cut may go
// untold (a sheet's rows cut short, zipped as if whole): the limit is watched over every call. The thread
// that made the workbook holds one watch from then to its close or its end, in whichever thread either
// comes (its calls, a cell's among them, ask the kernel nothing); a call from another thread is watched
// on its own. Whether the process has a limit is read when the workbook is made (with none, a cell's call
// watches nothing) and again at its close and its end, which write the most. A row that failed to reach
// the sheet's temporary file (the stream's error flag, read without a system call) is looked into at once.
template <class F> auto TWorkbook::call(F&& f, bool closing) {
    const rtl::TCLocaleScope c;
    std::optional<rtl::TFileSizeLimitScope> own;
    const bool watched = watch_ && writer_ == std::this_thread::get_id();
    if (!watched && (limited_ || closing)) own.emplace();
    const auto met = [&] {
        if (own && own->Active() && own->End()) tooLarge_ = true;
    };
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        met();
    } else {
        auto result = f();
        met();
        return result;
    }
}

void TWorkbook::endWatch() {
    if (watch_) {
        if (watch_->End()) tooLarge_ = true;
        watch_.reset();
    }
}

void TWorkbook::checkLimit() const {
    if (tooLarge_) throw EWriteError(CauseText(EFBIG, fileName_), EFBIG);
}

std::string CauseText(int err, const std::string& fileName) { return CauseText(err, fileName, fileName); }

std::string CauseText(int err, const std::string& fileName, const std::string& writtenFile) {
    return rtl::WriteCauseText(err, fileName, writtenFile);
}

// --- TWorksheet -------------------------------------------------------------------------------------

void TWorksheet::check(int err, int row, int col) const {
    // A row the sheet's temporary file did not take: the limit, if it was that, is told now.
    if (FILE* rows = ws_->optimize_tmpfile; rows && ::ferror_unlocked(rows)) book_.endWatch();
    book_.checkLimit();
    if (err == LXW_NO_ERROR) return;
    // A row already flushed in constant-memory mode is skipped by the library; nothing to report.
    if (err == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE && row >= 0 && row < LXW_ROW_MAX && col >= 0 &&
        col < LXW_COL_MAX)
        return;
    throw EWriteError("Planilha \"" + name_ + "\", célula (" + std::to_string(row) + ", " +
                      std::to_string(col) + "): " + lxw_strerror(static_cast<lxw_error>(err)));
}

void TWorksheet::WriteText(int row, int col, const std::string& text) {
    std::string cell = CellText(text);
    check(book_.call([&] {
        return worksheet_write_string(ws_, row, static_cast<lxw_col_t>(col), cell.c_str(), nullptr);
    }),
          row, col);
}

void TWorksheet::WriteNumber(int row, int col, double value) {
    check(book_.call(
              [&] { return worksheet_write_number(ws_, row, static_cast<lxw_col_t>(col), value, nullptr); }),
          row, col);
}

void TWorksheet::WriteDateTime(int row, int col, rtl::TDateTime value) {
    double day = 0;
    const bool withTime = std::modf(value, &day) != 0.0;
    lxw_format* format = book_.dateFormat(withTime);
    check(book_.call(
              [&] { return worksheet_write_number(ws_, row, static_cast<lxw_col_t>(col), value, format); }),
          row, col);
}

void TWorksheet::SetColumnWidth(int col, double width) {
    check(book_.call([&] {
        return worksheet_set_column(ws_, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width,
                                    nullptr);
    }),
          0, col);
}

std::string CellText(const std::string& text) {
    std::string cell = rtl::FileText(text);
    cell.resize(rtl::Utf8Fit(cell, kMaxCellBytes));
    return cell;
}

// --- TColumnWidths ----------------------------------------------------------------------------------

double TColumnWidths::TextChars(std::string_view text) {
    double n = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t bytes = rtl::DecodeUtf8(text, i, c);
        // A byte that is not UTF-8 (no cell holds one: CellText) weighs one character.
        if (bytes == 0) c = 0xFFFD;
        i += bytes ? bytes : 1;
        if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%')
            n += 1.5;
        else if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
            n += 1.25; // À to ß: accented capitals
        else
            n += 1;
    }
    return n;
}

void TColumnWidths::fit(int col, double chars) {
    if (col < 0) return;
    if (static_cast<size_t>(col) >= widest_.size()) widest_.resize(static_cast<size_t>(col) + 1, 0);
    double& w = widest_[static_cast<size_t>(col)];
    w = std::max(w, chars);
}

void TColumnWidths::Text(int col, const std::string& text) {
    fit(col, TextChars(CellText(text)));
}

void TColumnWidths::Number(int col, double value) {
    // General shows at most ten significant digits.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
    fit(col, r.ec == std::errc() ? static_cast<double>(r.ptr - buf) : 11.0);
}

void TColumnWidths::DateTime(int col, rtl::TDateTime value) {
    double day = 0;
    const bool withTime = std::modf(value, &day) != 0.0;
    fit(col, static_cast<double>(std::strlen(withTime ? kDateTimeFormat : kDateFormat)));
}

double TColumnWidths::Width(int col) const {
    if (col < 0 || static_cast<size_t>(col) >= widest_.size() || widest_[static_cast<size_t>(col)] == 0)
        return kDefault;
    // A margin of two characters: the cell's own padding and the fonts that run a little wider.
    return std::min(kMax, std::max(kDefault, std::ceil(widest_[static_cast<size_t>(col)] + 2)));
}

void TColumnWidths::Apply(TWorksheet& ws) const {
    for (int c = 0; c < Count(); ++c)
        if (widest_[static_cast<size_t>(c)] > 0) ws.SetColumnWidth(c, Width(c));
}

// --- TWorkbook --------------------------------------------------------------------------------------

TWorkbook::TWorkbook(std::string fileName, TWorkbookOptions options)
    // The library goes on to other folders (TMPDIR, /tmp, the current one) when the one it is given cannot
    // take a file: that one is tried here first (a file made and gone at once), so that its failure is
    // told, never traded for another.
    : fileName_(std::move(fileName)), tempDir_(rtl::TScratchFile().Folder()) {
    watch_.emplace();
    limited_ = watch_->Active();
    if (!limited_) watch_.reset();
    lxw_workbook_options o{};
    o.constant_memory = options.ConstantMemory ? LXW_TRUE : LXW_FALSE;
    o.tmpdir = tempDir_.data();
    o.use_zip64 = LXW_TRUE;
    wb_ = call([&] { return workbook_new_opt(fileName_.c_str(), &o); });
    if (!wb_) throw EWriteError("Não foi possível criar a planilha \"" + fileName_ + "\".");
}

TWorkbook::~TWorkbook() {
    // Unclosed: freed without writing anything. The library leaves a constant-memory sheet's temporary file
    // open when it frees a workbook it did not close (its buffer written at the process's exit, beyond the
    // limit's watch), and has no call that closes it: closed here first, by hand (libxlsxwriter 1.1.4,
    // Debian 12's, tried: lxw_workbook_free frees the sheet and leaves its optimize_tmpfile open).
    if (!wb_) return;
    call(
        [&] {
            for (const auto& sheet : sheets_)
                if (FILE*& rows = sheet->ws_->optimize_tmpfile) {
                    std::fclose(rows);
                    rows = nullptr;
                }
            lxw_workbook_free(wb_);
        },
        true);
    endWatch();
}

lxw_format* TWorkbook::dateFormat(bool withTime) {
    lxw_format*& f = withTime ? dateTime_ : date_;
    if (!f) {
        f = call([&] { return workbook_add_format(wb_); });
        call([&] { format_set_num_format(f, withTime ? kDateTimeFormat : kDateFormat); });
    }
    return f;
}

TWorksheet& TWorkbook::AddWorksheet(const std::string& name) {
    if (!wb_) throw EWriteError("A planilha \"" + fileName_ + "\" já foi gravada.");
    const std::string sheetName = rtl::FileText(name);
    lxw_worksheet* ws =
        call([&] { return workbook_add_worksheet(wb_, sheetName.empty() ? nullptr : sheetName.c_str()); });
    if (!ws) throw EWriteError("Nome de planilha inválido: \"" + sheetName + "\"");
    sheets_.push_back(std::unique_ptr<TWorksheet>(new TWorksheet(*this, ws, sheetName)));
    return *sheets_.back();
}

void TWorkbook::Close() {
    if (!wb_) return;
    checkLimit();
    // Each part of the file goes to a temporary file before it is zipped: the folder must still take one.
    { const rtl::TScratchFile probe; }
    lxw_workbook* wb = wb_;
    wb_ = nullptr;
    int sysErr = 0;
    const lxw_error err = call(
        [&] {
            errno = 0;
            const lxw_error e = workbook_close(wb); // frees the workbook in every case
            sysErr = errno;
            return e;
        },
        true);
    endWatch();
    checkLimit();
    if (err == LXW_NO_ERROR) return;
    if (err == LXW_ERROR_CREATING_TMPFILE) rtl::TemporaryWriteFailure(tempDir_, sysErr);
    if (sysErr != 0 && (err == LXW_ERROR_CREATING_XLSX_FILE || err == LXW_ERROR_ZIP_FILE_OPERATION ||
                        err == LXW_ERROR_ZIP_FILE_ADD || err == LXW_ERROR_ZIP_CLOSE ||
                        err == LXW_ERROR_ZIP_PARAMETER_ERROR || err == LXW_ERROR_ZIP_BAD_ZIP_FILE ||
                        err == LXW_ERROR_ZIP_INTERNAL_ERROR))
        // The library opens the file as it is there (the one writer's temporary file): then the file refused.
        throw EWriteError(
            rtl::WriteCauseText(sysErr, fileName_, fileName_, rtl::RefusedBy(sysErr, fileName_, false)),
            sysErr);
    throw EWriteError(std::string(lxw_strerror(err)) + ": \"" + fileName_ + "\"");
}

} // namespace sheet
