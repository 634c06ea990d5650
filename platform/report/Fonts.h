#pragma once
// Font faces: the family names the layouts use map to metric-compatible faces installed with the
// system (Arial, Helvetica -> Liberation Sans; Times -> Liberation Serif; Courier -> Liberation Mono;
// Verdana, Tahoma -> DejaVu Sans), so pages lay out the same on every machine.
#include "platform/report/Report.h"

#include <QFont>
#include <QString>

namespace rpt {

QString MapFontFamily(const std::string& family);
// A QFont for the report font at pointSize points (hinting off, so widths scale with the size).
QFont MakeQFont(const TReportFont& font, double pointSize);

} // namespace rpt
