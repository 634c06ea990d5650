#include "platform/report/Devices.h"

#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/rtl/SysUtils.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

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

QPageLayout LayoutOf(const TppReport& report) {
    const TppPrinterSetup& ps = report.PrinterSetup;
    QPageSize size(QSizeF(ps.PaperWidth, ps.PaperHeight), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
    return QPageLayout(
        size, ps.Orientation == TOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Streams every page onto an open painter; newPage starts each page after the first.
int StreamPages(TppReport& report, QPainter& painter, double dotsPerMm, const std::function<bool()>& newPage,
                int fromPage = 0, int toPage = 0) {
    TPaginator paginator(report);
    int drawn = 0;
    return paginator.Run([&](TPage&& page) {
        if (fromPage > 0 && page.PageNo < fromPage) return true;
        if (drawn > 0 && !newPage()) return false;
        RenderPage(painter, page, dotsPerMm);
        ++drawn;
        return toPage <= 0 || page.PageNo < toPage;
    });
}
} // namespace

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

int PrintToPdf(TppReport& report, const std::string& path) {
    const QString file = QString::fromStdString(path);
    QPdfWriter writer(file);
    writer.setPageLayout(LayoutOf(report));
    writer.setTitle(QString::fromStdString(report.PrinterSetup.DocumentName));
    writer.setCreator(QStringLiteral("report engine"));
    QPainter painter;
    if (!painter.begin(&writer)) throw rtl::EInOutError(rtl::Format("Cannot create file \"%s\"", {path}));
    try {
        int pages =
            StreamPages(report, painter, writer.resolution() / 25.4, [&] { return writer.newPage(); });
        painter.end();
        return pages;
    } catch (...) {
        painter.end();
        QFile::remove(file);
        throw;
    }
}

void SetupPrinter(const TppReport& report, QPrinter& printer) {
    const TppPrinterSetup& ps = report.PrinterSetup;
    if (!ps.PrinterName.empty()) printer.setPrinterName(QString::fromStdString(ps.PrinterName));
    printer.setDocName(QString::fromStdString(ps.DocumentName));
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(report));
    printer.setCopyCount(ps.Copies > 0 ? ps.Copies : 1);
}

int PrintToPrinter(TppReport& report, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) throw rtl::EInvalidOperation("Printer is not currently printing");
    const double dotsPerMm = printer.resolution() / 25.4;
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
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
