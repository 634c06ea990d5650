#include "platform/report/Devices.h"

#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/report/Spooler.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIODevice>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

// The PDF writer's file: the writer's small writes gathered into pieces, each written whole onto the
// descriptor of the one writer's temporary file (the file unit's machinery). The first failure sticks:
// later writes are refused, so the writer stops at once and the caller learns why.
class PdfFile : public QIODevice {
public:
    explicit PdfFile(int fd)
        : pieces_([fd](const char* data, size_t size) {
              int e = 0;
              const bool written =
                  WriteHook() ? rtl::WriteWhole([fd](const char* p, size_t n) { return WriteHook()(fd, p, n); }, data,
                                                size, e)
                              : rtl::WriteWhole(fd, data, size, e);
              return written ? 0 : e != 0 ? e : -1;
          }) {}

    // The writer closes its device when it ends; the file stays open until its writer commits it.
    void close() override { QIODevice::close(); }

    bool Failed() const { return pieces_.Failed(); }
    int Error() const { return pieces_.Error(); }

    // Writes what is gathered; false when any write failed.
    bool Finish() { return pieces_.Flush(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        return pieces_.Write(data, static_cast<size_t>(size)) ? size : -1;
    }

private:
    rtl::TPieceWriter pieces_;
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

bool ExecutePrintDialog(QPrinter& printer, const std::string& asked) {
    if (DialogHook()) return DialogHook()(printer);
    // The dialog offers the printer set up; one it does not list (a printer asked for that is not
    // there) it replaces with one of its own choosing, which is never taken for the user's: only a
    // destination the user chose in the dialog (a printer or a file) replaces the one asked for. With
    // none asked for, what the dialog offers is the user's to take.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString name = printer.printerName(), file = printer.outputFileName();
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    bool chosen = false;
    for (QComboBox* printers : dialog.findChildren<QComboBox*>(QStringLiteral("printers")))
        QObject::connect(printers, &QComboBox::activated, &dialog, [&chosen] { chosen = true; });
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>(QStringLiteral("filename")))
        QObject::connect(edit, &QLineEdit::textEdited, &dialog, [&chosen] { chosen = true; });
    for (QAbstractButton* browse : dialog.findChildren<QAbstractButton*>(QStringLiteral("fileBrowser")))
        QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&chosen] { chosen = true; });
    if (dialog.exec() != QDialog::Accepted) return false;
    const bool moved = printer.outputFormat() != format || printer.printerName() != name ||
                       printer.outputFileName() != file;
    if (!chosen && moved && !asked.empty()) {
        // (A file name set, even an empty one, sets the format: the name goes first.)
        printer.setOutputFileName(file);
        printer.setOutputFormat(format);
        if (format == QPrinter::NativeFormat) printer.setPrinterName(name);
    }
    return true;
}

void SetScreenDevice(TScreenDeviceFn fn) {
    ScreenHook() = std::move(fn);
}

namespace {
// The one writer's failure told as the PDF device's.
[[noreturn]] void PdfFailure(const rtl::EWriteError& e) {
    throw EPdfWriteError(e.Message, e.Cause);
}

// The report as the PDF file `path`, written whole or not at all by the one writer, pages
// fromPage..toPage (0: from the first, to the last) on the given page layout.
int WritePdf(TppReport& report, const std::string& path, const QPageLayout& layout, int fromPage,
             int toPage) {
    std::unique_ptr<rtl::TTempTarget> target;
    try {
        target = std::make_unique<rtl::TTempTarget>(path);
    } catch (const rtl::EWriteError& e) {
        PdfFailure(e);
    }
    auto fail = [&](int cause) {
        try {
            target->Fail(cause);
        } catch (const rtl::EWriteError& e) {
            PdfFailure(e);
        }
    };
    PdfFile file(target->Fd());
    file.open(QIODevice::WriteOnly);
    int pages = 0;
    try {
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
            throw;
        }
        if (!painter.end() && !file.Failed()) fail(0);
    } catch (EPdfWriteError&) {
        throw;
    } catch (rtl::Exception& e) {
        // The user knows the file chosen, not its temporary one.
        e.Message = target->Shown(e.Message);
        throw;
    }
    if (!file.Finish()) fail(file.Error());
    try {
        target->Commit();
    } catch (const rtl::EWriteError& e) {
        PdfFailure(e);
    }
    return pages;
}

// A printer set to print into a PDF file: written as PrintToPdf writes one, on the printer's page
// layout.
int PrintToFile(TppReport& report, const QPrinter& printer, int fromPage, int toPage) {
    const std::string path = printer.outputFileName().toStdString();
    QPageLayout layout = printer.pageLayout();
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    return WritePdf(report, path, layout, fromPage, toPage);
}
// What the print dialog chose for the job besides the pages: copies, sides, colour, and the options
// of its own tab (kept by the printer's engine as name and value, one after the other).
TJobOptions JobOptionsOf(QPrinter& printer) {
    TJobOptions o;
    o.Copies = printer.copyCount();
    o.Collate = printer.collateCopies();
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: o.Sides = "one-sided"; break;
    case QPrinter::DuplexLongSide: o.Sides = "two-sided-long-edge"; break;
    case QPrinter::DuplexShortSide: o.Sides = "two-sided-short-edge"; break;
    case QPrinter::DuplexAuto: o.Sides = landscape ? "two-sided-short-edge" : "two-sided-long-edge"; break;
    }
    o.ColorMode = printer.colorMode() == QPrinter::Color ? "color" : "monochrome";
    constexpr auto kDialogOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList pairs = engine->property(kDialogOptions).toStringList();
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            o.Extra.emplace_back(pairs[i].toStdString(), pairs[i + 1].toStdString());
    }
    return o;
}

// A printer of the system: the pages go to its queue as one PDF document, and the spooler is asked
// how the job went (EPrintRefused naming the printer when it refused it). The job is created before
// the first page is drawn.
int PrintToQueue(TppReport& report, QPrinter& printer, const std::string& name, int fromPage, int toPage) {
    const QString title = printer.docName();
    TPrintJob job(name, title.toStdString(), JobOptionsOf(printer));
    job.open(QIODevice::WriteOnly);
    QPageLayout layout = printer.pageLayout();
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    int pages = 0;
    {
        QPdfWriter writer(&job);
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("report engine"));
        QPainter painter;
        if (!painter.begin(&writer)) throw EPrintRefused(TPrintRefusal::JobRefused, name);
        try {
            pages = StreamPages(
                report, painter, writer.resolution() / 25.4, [&] { return !job.Failed() && writer.newPage(); },
                fromPage, toPage);
        } catch (...) {
            painter.end();
            job.Cancel();
            throw;
        }
        painter.end();
    }
    job.Finish();
    return pages;
}
} // namespace

int PrintToPdf(TppReport& report, const std::string& path) {
    return WritePdf(report, path, LayoutOf(report), 0, 0);
}

std::string SetupPrinter(const TppReport& report, QPrinter& printer) {
    const TppPrinterSetup& ps = report.PrinterSetup;
    // The printer asked for, or none when nothing names one: the printer Qt takes by itself (the print
    // library's default in place of a missing one, or the first it lists) is never taken for it. One the
    // system does not list leaves the printer on neither a printer nor a file: the print asks the
    // spooler for the one named, and is told it is missing.
    const std::string asked = AskedPrinter(ps.PrinterName);
    const QString name = QString::fromStdString(asked);
    if (!asked.empty()) printer.setPrinterName(name);
    if (printer.outputFormat() == QPrinter::NativeFormat && (asked.empty() || printer.printerName() != name))
        printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDocName(QString::fromStdString(rtl::FileText(ps.DocumentName)));
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(report));
    printer.setCopyCount(ps.Copies > 0 ? ps.Copies : 1);
    return asked;
}

int PrintToPrinter(TppReport& report, QPrinter& printer) {
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return PrintToFile(report, printer, from, to);
    // A printer of the system, or the one asked for when the system does not list it (the printer then
    // holds no file), which the spooler tells missing.
    const std::string queue = printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()
                                  ? printer.printerName().toStdString()
                                  : AskedPrinter(report.PrinterSetup.PrinterName);
    if (queue.empty())
        throw EPrintRefused(SpoolerAnswers() ? TPrintRefusal::NoDefault : TPrintRefusal::NoService, queue);
    return PrintToQueue(report, printer, queue, from, to);
}

void TppReport::Print() {
    if (rtl::SameText(DeviceType, "Screen")) {
        if (!ScreenHook()) throw rtl::EInvalidOperation("No screen device");
        ScreenHook()(*this);
        return;
    }
    if (rtl::SameText(DeviceType, "Printer")) {
        QPrinter printer(QPrinter::HighResolution);
        const std::string asked = SetupPrinter(*this, printer);
        if (ShowPrintDialog && !ExecutePrintDialog(printer, asked)) return;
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
