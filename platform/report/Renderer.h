#pragma once
// Draws device-independent pages onto any QPainter device: screen images, printers, PDF files.
#include "platform/report/Page.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace rpt {

// One-line texts laid out once and drawn again from their glyphs, for a run of pages onto one device
// (a PDF file, a printer): a face's texts of digits and the signs of numbers and dates are put
// together from its glyphs, others are kept as laid out (up to a bound). What is drawn is what the
// painter's own text layout draws.
class TShapedTexts {
public:
    TShapedTexts();
    ~TShapedTexts();
    TShapedTexts(const TShapedTexts&) = delete;
    TShapedTexts& operator=(const TShapedTexts&) = delete;
    // How many texts were drawn from their glyphs.
    int Drawn() const;
    struct Impl;
    Impl& Get() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Draws the page with its top-left paper corner at origin (device pixels), dotsPerMm device pixels
// per millimetre. Fonts keep their physical size whatever the device's resolution. Given shaped,
// one-line texts are drawn from it.
void RenderPage(QPainter& painter, const TPage& page, double dotsPerMm, QPointF origin = {},
                TShapedTexts* shaped = nullptr);

// The page as a picture at dpi dots per inch, on a white paper.
QImage RenderPageImage(const TPage& page, double dpi);

} // namespace rpt
