#pragma once
// Draws device-independent pages onto any QPainter device: screen images, printers, PDF files.
#include "platform/report/Page.h"

#include <QImage>
#include <QPainter>

namespace rpt {

// Draws the page with its top-left paper corner at origin (device pixels), dotsPerMm device pixels
// per millimetre. Fonts keep their physical size whatever the device's resolution.
void RenderPage(QPainter& painter, const TPage& page, double dotsPerMm, QPointF origin = {});

// The page as a picture at dpi dots per inch, on a white paper.
QImage RenderPageImage(const TPage& page, double dpi);

} // namespace rpt
