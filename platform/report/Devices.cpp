#include "platform/report/Devices.h"

#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/report/Spooler.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <QApplication>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

namespace rpt {

namespace {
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

void SetScreenDevice(TScreenDeviceFn fn) {
    ScreenHook() = std::move(fn);
}

namespace {
// The one writer's failure told as the PDF device's.
[[noreturn]] void PdfFailure(const rtl::EWriteError& e) {
    throw EPdfWriteError(e.Message, e.Cause);
}

// The report as the PDF file `path` (or the file claimed), written whole or not at all by the one writer,
// pages fromPage..toPage (0: from the first, to the last) on the given page layout.
template <class TFile>
int WritePdf(TppReport& report, const TFile& path, const QPageLayout& layout, int fromPage, int toPage) {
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

// The page layout a printer prints on, without margins of its own: the report draws its own.
QPageLayout FullPage(QPageLayout layout) {
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    return layout;
}

// A printer set to print into a PDF file: written as PrintToPdf writes one, on the printer's page
// layout.
int PrintToFile(TppReport& report, const QPrinter& printer, int fromPage, int toPage) {
    const std::string path = printer.outputFileName().toStdString();
    return WritePdf(report, path, FullPage(printer.pageLayout()), fromPage, toPage);
}
// What the report and the print dialog ask of the job besides the pages: the copies the report or the
// user asks for, and the options the user chose in the dialog (ExecutePrintDialog keeps only those).
TJobOptions JobOptionsOf(QPrinter& printer) {
    TJobOptions o;
    o.Copies = printer.copyCount() > 1 ? printer.copyCount() : 0;
    o.Collate = printer.collateCopies();
    const QStringList pairs = DialogOptions(printer);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        o.Extra.emplace_back(pairs[i].toStdString(), pairs[i + 1].toStdString());
    return o;
}

// A printer of the system: the pages go to its queue as one PDF document titled `title`, and the
// spooler is asked how the job went (EPrintRefused naming the printer when it refused it). The job is
// created before the first page is drawn; a password the printer asks is answered as `passwords` says.
int PrintToQueue(TppReport& report, const std::string& destination, const QString& title, const QPageLayout& layout,
                 TJobOptions options, int fromPage, int toPage, TPasswordAnswer passwords) {
    TPrintJob job(destination, title.toStdString(), std::move(options), passwords);
    job.open(QIODevice::WriteOnly);
    int pages = 0;
    {
        QPdfWriter writer(&job);
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("report engine"));
        QPainter painter;
        if (!painter.begin(&writer)) throw EPrintRefused(TPrintRefusal::JobRefused, job.Printer());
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

// A print no dialog is shown for, on the printer it asks for (the spooler asked once for it): laid out
// on the report's own paper and orientation and sent by the module alone, as lp sends a PDF. No
// printer of Qt's is made: its constructor asks the print library for the system's default printer
// with no bound, and a spooler that stopped answering would hold the print for good.
int PrintWithoutDialog(TppReport& report, const TPrintTarget& target) {
    if (target.Printer.empty())
        throw EPrintRefused(target.State == TSpoolerState::Answers ? TPrintRefusal::NoDefault : RefusalOf(target.State),
                            "");
    if (target.State == TSpoolerState::Absent) throw EPrintRefused(TPrintRefusal::NoSpooler, QueueOf(target.Printer));
    const TppPrinterSetup& ps = report.PrinterSetup;
    TJobOptions options;
    options.Copies = ps.Copies > 1 ? ps.Copies : 0;
    return PrintToQueue(report, target.Printer, QString::fromStdString(rtl::FileText(ps.DocumentName)),
                        LayoutOf(report), std::move(options), 0, 0, TPasswordAnswer::NoOne);
}

// Whether the host says that no one is there to answer a print dialog.
bool NoOneAtTheDialog() {
    return qApp && qApp->property(kNoPrintDialog).toBool();
}

// Who answers a password the printer asks on a print made with a printer of Qt's: in the window (a GUI
// application, its own thread, someone at the dialog) the callback of the thread, which Qt's print
// support set to its password dialog as the first printer of Qt's was made; elsewhere no one, never the
// print library's own callback, which reads the terminal.
TPasswordAnswer PasswordsOfThePrinter() {
    const bool window = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                        QThread::currentThread() == QCoreApplication::instance()->thread() && !NoOneAtTheDialog();
    return window ? TPasswordAnswer::Thread : TPasswordAnswer::NoOne;
}
} // namespace

int PrintToPdf(TppReport& report, const std::string& path) {
    return WritePdf(report, path, LayoutOf(report), 0, 0);
}

int PrintToPdf(TppReport& report, const rtl::TPrivateFile& file) {
    return WritePdf(report, file, LayoutOf(report), 0, 0);
}

std::string SetupPrinter(const TppReport& report, QPrinter& printer) {
    return SetupPrinter(report, printer, AskedPrinter(report.PrinterSetup.PrinterName));
}

std::string SetupPrinter(const TppReport& report, QPrinter& printer, const std::string& asked) {
    const TppPrinterSetup& ps = report.PrinterSetup;
    // The printer asked for, or none when nothing names one: the printer Qt takes by itself (the print
    // library's default in place of a missing one, or the first it lists) is never taken for it. One the
    // system does not list leaves the printer on neither a printer nor a file: the print asks the
    // spooler for the one named, and is told it is missing.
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
    if (queue.empty()) {
        const TSpoolerState state = AskSpooler().State;
        throw EPrintRefused(state == TSpoolerState::Answers ? TPrintRefusal::NoDefault : RefusalOf(state), queue);
    }
    return PrintToQueue(report, queue, printer.docName(), FullPage(printer.pageLayout()), JobOptionsOf(printer), from,
                        to, PasswordsOfThePrinter());
}

int PrintOnPrinter(TppReport& report, const std::function<void()>& printing) {
    // Before Qt's print support asks the spooler anything: it would wait for good on one that does not
    // answer.
    const TPrintTarget target = PrintTarget(report.PrinterSetup.PrinterName);
    if (HoldsPastTheBound(target.State)) throw EPrintRefused(RefusalOf(target.State), QueueOf(target.Printer));
    if (!report.ShowPrintDialog || NoOneAtTheDialog()) {
        if (printing) printing();
        return PrintWithoutDialog(report, target);
    }
    const std::string& asked = target.Printer;
    QPrinter printer(QPrinter::HighResolution);
    SetupPrinter(report, printer, asked);
    if (!ExecutePrintDialog(printer, asked)) return -1;
    if (printing) printing();
    return PrintToPrinter(report, printer);
}

void TppReport::Print() {
    if (rtl::SameText(DeviceType, "Screen")) {
        if (!ScreenHook()) throw rtl::EInvalidOperation("No screen device");
        ScreenHook()(*this);
        return;
    }
    if (rtl::SameText(DeviceType, "Printer")) {
        PrintOnPrinter(*this);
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
