#include "platform/report/Devices.h"

#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/SafeFile.h"
#include "platform/sheet/Sheet.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace rpt {

namespace {
TPrintDialogFn& DialogHook() {
    static TPrintDialogFn fn;
    return fn;
}
TScreenDeviceFn& ScreenHook() {
    static TScreenDeviceFn fn;
    return fn;
}

TFileWriteFn& WriteHook() {
    static TFileWriteFn fn;
    return fn;
}

// The PDF writer's file: buffered writes onto a descriptor, every one of them checked. The first
// failure sticks: later writes are refused, so the writer stops at once and the caller learns why.
class PdfFile : public QIODevice {
public:
    explicit PdfFile(std::string path) : path_(std::move(path)) { buffer_.reserve(kChunk); }
    ~PdfFile() override {
        if (fd_ >= 0) Discard();
    }

    bool open(OpenMode mode) override {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error_ = errno;
            return false;
        }
        return QIODevice::open(mode);
    }
    // The writer closes its device when it ends; the file stays open until Finish or Discard.
    void close() override { QIODevice::close(); }

    bool Failed() const { return error_ != 0 || failed_; }
    int Error() const { return error_; }

    // Flushes, syncs to disk and closes; false (and the file removed) when any step fails.
    bool Finish() {
        if (fd_ < 0) return false;
        if (!Failed()) flushBuffer();
        if (!Failed() && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) error_ = errno;
        if (::close(fd_) != 0 && !Failed()) error_ = errno;
        fd_ = -1;
        if (Failed()) {
            ::unlink(path_.c_str());
            return false;
        }
        return true;
    }
    // Closes and removes the file.
    void Discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ::unlink(path_.c_str());
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (Failed() || fd_ < 0) return -1;
        if (buffer_.size() + static_cast<size_t>(size) > kChunk) {
            flushBuffer();
            if (Failed()) return -1;
        }
        if (static_cast<size_t>(size) >= kChunk) {
            if (!writeAll(data, static_cast<size_t>(size))) return -1;
        } else {
            buffer_.insert(buffer_.end(), data, data + size);
        }
        return size;
    }

private:
    static constexpr size_t kChunk = 1 << 16;

    bool writeAll(const char* data, size_t size) {
        while (size > 0) {
            const long n = WriteHook() ? WriteHook()(fd_, data, size) : ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) error_ = errno;
                failed_ = true;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    void flushBuffer() {
        if (buffer_.empty()) return;
        writeAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool failed_ = false;
    std::vector<char> buffer_;
};

QPageLayout LayoutOf(const TppReport& report) {
    const TppPrinterSetup& ps = report.PrinterSetup;
    QPageSize size(QSizeF(ps.PaperWidth, ps.PaperHeight), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
    return QPageLayout(
        size, ps.Orientation == TOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The PDF engine (the printer's too) compresses each page through two buffers of 10 MB that it
// takes and frees again: the page's drawing read whole, and what deflate makes of it. Taken from the
// top of the heap, they go back to the kernel when freed, and the next page faults them in anew. While
// pages stream, a stretch of free heap lies below one block of ours: the engine's buffers are
// carved from it and freed back into it, and stay resident from page to page. The stretch is taken in
// blocks far smaller than any size the allocator maps on its own, so it lies on the heap; only the
// block at its top is kept, and once the pages are drawn that goes too, leaving the stretch for the
// allocator to keep or hand back by its own rules. Nothing of the allocator is set.
class PageBufferReserve {
public:
    PageBufferReserve() {
        std::vector<void*> blocks;
        blocks.reserve(kBlocks);
        for (size_t i = 0; i < kBlocks; ++i)
            if (void* b = std::malloc(kBlock)) blocks.push_back(b);
        if (blocks.empty()) return;
        top_ = blocks.back();
        blocks.pop_back();
        for (void* b : blocks)
            std::free(b);
    }
    ~PageBufferReserve() { std::free(top_); }
    PageBufferReserve(const PageBufferReserve&) = delete;
    PageBufferReserve& operator=(const PageBufferReserve&) = delete;

private:
    static constexpr size_t kBlock = 64 << 10;
    static constexpr size_t kBlocks = (24 << 20) / kBlock;
    void* top_ = nullptr;
};

// Streams every page onto an open painter; newPage starts each page after the first. The texts of
// one line are shaped once for the whole run, and a picture each page repeats is drawn as one.
int StreamPages(TppReport& report, QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage,
                int fromPage = 0, int toPage = 0) {
    const PageBufferReserve buffers;
    TRunCache run;
    TPaginator paginator(report);
    int drawn = 0;
    return paginator.Run([&](TPage&& page) {
        if (fromPage > 0 && page.PageNo < fromPage) return true;
        if (drawn > 0 && !newPage()) return false;
        RenderPage(painter, page, dotsPerMm, {}, &run);
        ++drawn;
        return toPage <= 0 || page.PageNo < toPage;
    });
}
} // namespace

void SetPdfFileWrite(TFileWriteFn fn) {
    WriteHook() = std::move(fn);
}

void SetPrintDialog(TPrintDialogFn fn) {
    DialogHook() = std::move(fn);
}

bool ExecutePrintDialog(QPrinter& printer) {
    if (DialogHook()) return DialogHook()(printer);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

void SetScreenDevice(TScreenDeviceFn fn) {
    ScreenHook() = std::move(fn);
}

namespace {
// The report as a PDF file through the checked writer, pages fromPage..toPage (0: from the first, to
// the last) on the given page layout.
int WritePdf(TppReport& report, const std::string& path, const QPageLayout& layout, int fromPage,
             int toPage) {
    PdfFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EPdfWriteError(
            rtl::Format("Cannot create file \"%s\". %s", {path, std::strerror(file.Error())}), file.Error());
    auto fail = [&](int cause) {
        file.Discard();
        if (cause == 0) throw EPdfWriteError(rtl::Format("Cannot write file \"%s\"", {path}), 0);
        throw EPdfWriteError(rtl::Format("Cannot write file \"%s\". %s", {path, std::strerror(cause)}),
                             cause);
    };
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(layout);
        writer.setTitle(QString::fromStdString(rtl::FileText(report.PrinterSetup.DocumentName)));
        writer.setCreator(QStringLiteral("report engine"));
        QPainter painter;
        if (!painter.begin(&writer)) fail(file.Error());
        try {
            // A file that stopped taking data ends the run at the next page.
            pages = StreamPages(
                report, painter, writer.resolution() / 25.4,
                [&] { return !file.Failed() && writer.newPage(); }, fromPage, toPage);
        } catch (...) {
            painter.end();
            file.Discard();
            throw;
        }
        if (!painter.end() && !file.Failed()) fail(0);
    }
    if (!file.Finish()) fail(file.Error());
    return pages;
}

// A printer set to print into a PDF file: the file is written by the checked writer into a
// temporary file beside it, which replaces the file only when complete. Failures are told about
// the file the user chose, with their cause.
int PrintToFile(TppReport& report, const QPrinter& printer, int fromPage, int toPage) {
    const std::string path = printer.outputFileName().toStdString();
    QPageLayout layout = printer.pageLayout();
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    sheet::TTempTarget target(path);
    int pages = 0;
    try {
        pages = WritePdf(report, target.TempPath(), layout, fromPage, toPage);
        target.Commit();
    } catch (const EPdfWriteError& e) {
        if (e.Cause != 0) throw sheet::EWriteError(target.Cause(e.Cause));
        throw sheet::EWriteError(target.Shown(e.Message));
    } catch (rtl::Exception& e) {
        e.Message = target.Shown(e.Message);
        throw;
    }
    return pages;
}
} // namespace

int PrintToPdf(TppReport& report, const std::string& path) {
    return WritePdf(report, path, LayoutOf(report), 0, 0);
}

void SetupPrinter(const TppReport& report, QPrinter& printer) {
    const TppPrinterSetup& ps = report.PrinterSetup;
    if (!ps.PrinterName.empty()) printer.setPrinterName(QString::fromStdString(ps.PrinterName));
    printer.setDocName(QString::fromStdString(rtl::FileText(ps.DocumentName)));
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(report));
    printer.setCopyCount(ps.Copies > 0 ? ps.Copies : 1);
}

int PrintToPrinter(TppReport& report, QPrinter& printer) {
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return PrintToFile(report, printer, from, to);
    QPainter painter;
    if (!painter.begin(&printer)) throw rtl::EInvalidOperation("Printer is not currently printing");
    const double dotsPerMm = printer.resolution() / 25.4;
    try {
        int pages = StreamPages(
            report, painter, dotsPerMm, [&] { return printer.newPage(); }, from, to);
        painter.end();
        return pages;
    } catch (...) {
        painter.end();
        throw;
    }
}

void TppReport::Print() {
    if (rtl::SameText(DeviceType, "Screen")) {
        if (!ScreenHook()) throw rtl::EInvalidOperation("No screen device");
        ScreenHook()(*this);
        return;
    }
    if (rtl::SameText(DeviceType, "Printer")) {
        QPrinter printer(QPrinter::HighResolution);
        SetupPrinter(*this, printer);
        if (ShowPrintDialog && !ExecutePrintDialog(printer)) return;
        PrintToPrinter(*this, printer);
        return;
    }
    if (rtl::SameText(DeviceType, "PDFFile")) {
        if (OutputFileName.empty()) throw rtl::EInOutError("Cannot create file \"\"");
        PrintToPdf(*this, OutputFileName);
        return;
    }
    throw rtl::EInvalidArgument(rtl::Format("Unknown device type '%s'", {DeviceType}));
}

} // namespace rpt
