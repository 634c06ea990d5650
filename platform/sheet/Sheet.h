#pragma once
// The spreadsheet layer: xlsx workbooks written cell by cell over libxlsxwriter. In constant-memory
// mode each row is flushed as soon as a later row is started, so memory stays flat in the row count;
// cells must then be written row by row (a cell of an earlier row is ignored).
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace sheet {

// A workbook could not be written; the message tells why (folder missing, no permission, read-only
// disk, disk full). The one writer's error (rtl/Files.h), so that a caller catches both alike.
using EWriteError = rtl::EWriteError;

// Cell formats of dates: date only, or date and time.
inline constexpr const char* kDateFormat = "dd/mm/yyyy";
inline constexpr const char* kDateTimeFormat = "dd/mm/yyyy hh:mm:ss";

class TWorkbook;

class TWorksheet {
public:
    // The name as the workbook holds it (valid UTF-8, see CellText).
    const std::string& Name() const { return name_; }
    // Row and column from 0. The text as CellText makes it.
    void WriteText(int row, int col, const std::string& text);
    void WriteNumber(int row, int col, double value);
    // A date-time cell: the day number with a date format ("dd/mm/yyyy" when the value has no time
    // of day, "dd/mm/yyyy hh:mm:ss" otherwise).
    void WriteDateTime(int row, int col, rtl::TDateTime value);
    // Width in characters of the default font.
    void SetColumnWidth(int col, double width);

private:
    friend class TWorkbook;
    TWorksheet(TWorkbook& book, lxw_worksheet* ws, std::string name)
        : book_(book), ws_(ws), name_(std::move(name)) {}
    void check(int err, int row, int col) const;
    TWorkbook& book_;
    lxw_worksheet* ws_;
    std::string name_;
};

struct TWorkbookOptions {
    bool ConstantMemory = true;
};

// A workbook to be written to a file. Nothing reaches the file before Close; a workbook destroyed
// unclosed writes nothing and leaves no file behind. The library's own temporary files (the rows of a
// sheet, each part of the file before it is zipped) are made in the module's one temporary folder
// (rtl::TemporaryFolder), never in one the library would choose: a folder that cannot take them is told
// naming it (rtl::TemporaryWriteFailure), when the workbook is made and when it is closed. A write of the
// library's that meets the process's file-size limit fails the workbook as a file too large
// (rtl::TFileSizeLimitScope), however the library took it.
class TWorkbook {
public:
    explicit TWorkbook(std::string fileName, TWorkbookOptions options = {});
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    const std::string& FileName() const { return fileName_; }
    TWorksheet& AddWorksheet(const std::string& name);
    int WorksheetCount() const { return static_cast<int>(sheets_.size()); }
    TWorksheet& Worksheets(int i) const { return *sheets_.at(static_cast<size_t>(i)); }
    // Writes the file. EWriteError with the cause when it cannot be written.
    void Close();

private:
    friend class TWorksheet;
    lxw_format* dateFormat(bool withTime);
    // Runs a call into the library (the rules above), its result handed back; `closing` for the calls that
    // write the workbook out.
    template <class F> auto call(F&& f, bool closing = false);
    // EWriteError when a call met the file-size limit.
    void checkLimit() const;
    // Ends the watch of the thread that made the workbook, noting whether a write met the limit: from that
    // thread or another (the closing or destroying one), which then leaves both threads' watches as they
    // were (rtl::TFileSizeLimitScope).
    void endWatch();
    std::string fileName_;
    std::string tempDir_;
    bool tooLarge_ = false;
    // The watch over the library's writes in the thread that made the workbook, while a limit is set.
    std::optional<rtl::TFileSizeLimitScope> watch_;
    bool limited_ = false; // whether the process had a file-size limit when the workbook was made
    std::thread::id writer_ = std::this_thread::get_id();
    lxw_workbook* wb_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    std::vector<std::unique_ptr<TWorksheet>> sheets_;
};

// Column widths that fit what each column shows: the widest of its heading and its values (texts
// as written, numbers as the General format shows them, dates as their format shows them), in
// characters of the workbook's default font, with a margin. Wide letters count for more than one
// character, so that names in capitals fit too.
class TColumnWidths {
public:
    void Text(int col, const std::string& text);
    void Number(int col, double value);
    void DateTime(int col, rtl::TDateTime value);
    // The width of a column (the sheet's default when nothing was seen in it).
    double Width(int col) const;
    int Count() const { return static_cast<int>(widest_.size()); }
    // Sets every seen column's width on the sheet (before the workbook is closed).
    void Apply(TWorksheet& ws) const;

    static constexpr double kDefault = 8.43; // the sheet's own default width
    static constexpr double kMax = 255;      // the widest column a sheet allows
    // The characters a text takes (wide letters weigh more).
    static double TextChars(std::string_view text);

private:
    void fit(int col, double chars);
    std::vector<double> widest_;
};

// A text as a cell holds it: valid UTF-8 (text in the ERP's single-byte code page read as such), the
// characters XML cannot hold (NUL and the other control characters but tab and line breaks) as spaces,
// and cut at a character boundary to the most a cell holds (32,767 bytes).
std::string CellText(const std::string& text);

// The text of an errno value as the export reports it ("A pasta ... não existe", ...).
std::string CauseText(int err, const std::string& fileName);
// The same for a file written elsewhere than the name it was given (through a symbolic link): the
// folder told is the one that holds the file written, the file told is the one the user named.
std::string CauseText(int err, const std::string& fileName, const std::string& writtenFile);

} // namespace sheet
