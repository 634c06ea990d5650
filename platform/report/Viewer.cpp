/*
 * TppViewer is a scroll-area widget that runs a report into a page store and shows one page at a
 * time. PrintToDevices fills the store through the paginator, then moves to page 1 with GotoPage,
 * which resets the scroll bars, the status line and OnPageChange. The zoom setting and the
 * viewport size give DotsPerMm. From that scale UpdateScrollBars sizes the scroll ranges, and
 * PageImage renders the current page into an image that is cached by page number and scale.
 * paintEvent draws that image, framed by DeadSpace, and centres it when it is narrower than the
 * viewport.
 */
#include "platform/report/Viewer.h"

#include "platform/report/Devices.h"
#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/rtl/SysUtils.h"

#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace rpt {

TppViewer::TppViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    // Copied from the palette once, so later palette changes do not reach these two colours.
    BackgroundColor = palette().color(QPalette::Dark);
    PageColor = palette().color(QPalette::Base);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setSingleStep(16);
}

void TppViewer::SetStatus(std::string s) {
    status_ = std::move(s);
    if (OnStatusChange) OnStatusChange();
}

void TppViewer::PrintToDevices() {
    if (!report_) return;
    store_.Clear();
    cache_ = QImage();
    cachePage_ = 0;
    // With pageNo_ back at 0, the GotoPage(1) at the end counts as a change even if page 1 was on
    // show, so the scroll bars, status and OnPageChange are refreshed.
    pageNo_ = 0;
    TPaginator paginator(*report_);
    try {
        paginator.Run([&](TPage&& page) {
            store_.Add(std::move(page));
            // The status shows the running page count, one update per stored page.
            SetStatus(rtl::Format("Gerando página %d", {store_.Count()}));
            return true;
        });
    } catch (...) {
        // A report that failed half way shows none of its pages.
        store_.Clear();
        viewport()->update();
        throw;
    }
    // A run that produced no pages makes GotoPage return at once, leaving pageNo_ at 0 and nothing
    // on show.
    GotoPage(1);
}

void TppViewer::Print() {
    if (!report_) return;
    // A print the spooler refuses printed nothing: the status line says again what it said before.
    const std::string before = status_;
    int pages = 0;
    try {
        pages = PrintOnPrinter(*report_, [this] { SetStatus("Imprimindo..."); });
    } catch (...) {
        SetStatus(before);
        throw;
    }
    // A negative count adds no count message to the status.
    if (pages >= 0) SetStatus(rtl::Format("%d página(s) impressa(s)", {pages}));
}

const TPage* TppViewer::CurrentPage() const {
    // Before any run pageNo_ is 0, so this gives nullptr.
    if (pageNo_ < 1 || pageNo_ > PageCount()) return nullptr;
    return &store_.Get(pageNo_ - 1);
}

void TppViewer::GotoPage(int n) {
    if (store_.Count() == 0) return;
    n = std::clamp(n, 1, PageCount());
    // NextPage on the last of 5 pages clamps 6 to 5, which equals pageNo_, so no status change and
    // no OnPageChange.
    if (n == pageNo_) return;
    pageNo_ = n;
    UpdateScrollBars();
    // The ranges are set before the value, so the page opens at its top.
    verticalScrollBar()->setValue(0);
    viewport()->update();
    SetStatus(rtl::Format("Página %d de %d", {pageNo_, PageCount()}));
    if (OnPageChange) OnPageChange();
}

void TppViewer::SetZoomSetting(TppZoomSetting z) {
    zoomSetting_ = z;
    UpdateScrollBars();
    viewport()->update();
}

void TppViewer::SetZoomPercentage(int percent) {
    percent_ = std::clamp(percent, 1, 1000);
    zoomSetting_ = TppZoomSetting::zsPercentage;
    UpdateScrollBars();
    viewport()->update();
}

double TppViewer::ScreenDotsPerMm() const {
    // The logical DPI is floored at 1. At 96 dpi this gives about 3.78 dots per mm.
    return std::max(1, logicalDpiX()) / 25.4;
}

double TppViewer::DotsPerMm() const {
    // Without a report the A4 size in millimetres is used.
    const double pw = report_ ? report_->PrinterSetup.PageWidth() : 210;
    const double ph = report_ ? report_->PrinterSetup.PageHeight() : 297;
    // DeadSpace is kept on both sides. A viewport 900 wide with DeadSpace 30 leaves 840, which
    // fits a 210 mm page at 4 dots/mm.
    const double w = std::max(1, viewport()->width() - 2 * DeadSpace);
    const double h = std::max(1, viewport()->height() - 2 * DeadSpace);
    switch (zoomSetting_) {
    case TppZoomSetting::zsPageWidth:
        return w / pw;
    case TppZoomSetting::zsWholePage:
        // The smaller ratio makes both width and height fit.
        return std::min(w / pw, h / ph);
    case TppZoomSetting::zsPercentage:
        break;
    }
    return ScreenDotsPerMm() * percent_ / 100.0;
}

int TppViewer::ZoomPercentage() const {
    // At 4 dots/mm on a 96 dpi screen: 4 / 3.78 * 100 ≈ 105.8, reported as 106.
    return static_cast<int>(std::lround(DotsPerMm() / ScreenDotsPerMm() * 100.0));
}

void TppViewer::UpdateScrollBars() {
    // Every page of a report has the report's paper size.
    const bool page = report_ && pageNo_ > 0;
    const double k = DotsPerMm();
    const int cw =
        page ? static_cast<int>(std::lround(report_->PrinterSetup.PageWidth() * k)) + 2 * DeadSpace : 0;
    const int ch =
        page ? static_cast<int>(std::lround(report_->PrinterSetup.PageHeight() * k)) + 2 * DeadSpace : 0;
    QSize vs = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, cw - vs.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vs.width()));
    verticalScrollBar()->setRange(0, std::max(0, ch - vs.height()));
    verticalScrollBar()->setPageStep(std::max(1, vs.height()));
}

QImage TppViewer::PageImage() {
    const TPage* page = CurrentPage();
    if (!page) return {};
    const double k = DotsPerMm();
    if (cache_.isNull() || cachePage_ != pageNo_ || cacheScale_ != k) {
        // The scale is passed in dots per inch. Any change of page or of scale, including a resize
        // under a fitting zoom, renders again.
        cache_ = RenderPageImage(*page, k * 25.4);
        cachePage_ = pageNo_;
        cacheScale_ = k;
    }
    return cache_;
}

void TppViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // A resize changes the fitting scale, so the ranges are recomputed here. The next paint
    // re-renders because cacheScale_ no longer matches.
    UpdateScrollBars();
}

void TppViewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), BackgroundColor);
    QImage img;
    try {
        img = PageImage();
    } catch (const std::exception& e) {
        // Nothing may leave a paint event: the page stays blank and the status line tells why.
        SetStatus(e.what());
        return;
    }
    if (img.isNull()) return;
    int x = DeadSpace - horizontalScrollBar()->value();
    const int contentW = img.width() + 2 * DeadSpace;
    // When the framed page is narrower than the viewport it is centred and the horizontal scroll
    // is ignored. For example, a 500-wide image in a 900-wide viewport gets x = 200.
    if (contentW < viewport()->width()) x = (viewport()->width() - img.width()) / 2;
    const int y = DeadSpace - verticalScrollBar()->value();
    p.fillRect(QRect(x, y, img.width(), img.height()), PageColor);
    p.drawImage(QPoint(x, y), img);
}

} // namespace rpt
