#pragma once
// Draws device-independent pages onto any QPainter device: screen images, printers, PDF files.
#include "platform/report/Page.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace rpt {

// What a run of pages onto one device (a PDF file, a printer) keeps from page to page. One-line texts
// laid out once and drawn again from their glyphs: a face's texts of digits and the signs of numbers
// and dates are put together from its glyphs, others are kept as laid out (up to a bound); what is
// drawn is what the painter's own text layout draws. And the pictures pages repeat (a logo read anew
// for every page): a picture alike a picture drawn before is drawn as that very one, which a PDF file
// then holds once.
class TRunCache {
public:
    TRunCache();
    ~TRunCache();
    TRunCache(const TRunCache&) = delete;
    TRunCache& operator=(const TRunCache&) = delete;
    // How many texts were drawn from their glyphs.
    int Drawn() const;
    // The picture to draw for im: the one drawn before that is alike it, else im itself (kept, up to a
    // bound, for the pages after).
    const QImage& Picture(const QImage& im);
    struct Impl;
    Impl& Get() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Draws the page with its top-left paper corner at origin (device pixels), dotsPerMm device pixels
// per millimetre. Fonts keep their physical size whatever the device's resolution. Given a run's
// cache, one-line texts and pictures are drawn from it.
void RenderPage(QPainter& painter, const TPage& page, double dotsPerMm, QPointF origin = {},
                TRunCache* run = nullptr);

// The page as a picture at dpi dots per inch, on a white paper.
QImage RenderPageImage(const TPage& page, double dpi);

} // namespace rpt
