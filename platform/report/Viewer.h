#pragma once
// The screen device: a scrollable view of a report's pages with zoom and page navigation.
// The pages are kept device-independent (texts, lines, pictures; the first ones in memory, the rest
// in a temporary file); only the page on show is drawn into an image, at the current zoom.
#include "platform/report/Page.h"
#include "platform/report/PageStore.h"
#include "platform/report/Report.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace rpt {

enum class TppZoomSetting { zsWholePage, zsPageWidth, zsPercentage };

class TppViewer : public QAbstractScrollArea {
public:
    explicit TppViewer(QWidget* parent = nullptr);

    void SetReport(TppReport* report) { report_ = report; }
    TppReport* Report() const { return report_; }

    // Runs the report into the viewer and shows its first page.
    void PrintToDevices();
    // Prints the report on the printer, after the print dialog when the report asks for it.
    void Print();

    int PageCount() const { return store_.Count(); }
    int AbsolutePageNo() const { return pageNo_; }
    const TPage* CurrentPage() const;
    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(pageNo_ - 1); }
    void NextPage() { GotoPage(pageNo_ + 1); }
    void LastPage() { GotoPage(PageCount()); }
    // Shows page n, clamped to 1..PageCount; nothing without pages. OnPageChange follows a change.
    void GotoPage(int n);

    TppZoomSetting ZoomSetting() const { return zoomSetting_; }
    void SetZoomSetting(TppZoomSetting z);
    int ZoomPercentage() const;          // the zoom in effect, in per cent of the page's real size
    void SetZoomPercentage(int percent); // also selects zsPercentage
    double DotsPerMm() const;            // screen pixels per millimetre at the zoom in effect

    const std::string& Status() const { return status_; }

    QColor BackgroundColor;
    QColor PageColor;
    int DeadSpace = 30;
    std::function<void()> OnPageChange;
    std::function<void()> OnStatusChange;

    // The picture of the page on show at the zoom in effect (null without pages).
    QImage PageImage();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void SetStatus(std::string s);
    void UpdateScrollBars();
    double ScreenDotsPerMm() const;

    TppReport* report_ = nullptr;
    mutable TPageStore store_;
    int pageNo_ = 0;
    TppZoomSetting zoomSetting_ = TppZoomSetting::zsPageWidth;
    int percent_ = 100;
    std::string status_;
    QImage cache_;
    int cachePage_ = 0;
    double cacheScale_ = 0;
};

} // namespace rpt
