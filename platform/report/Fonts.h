#pragma once
// Font faces: the family names the layouts use map to metric-compatible faces installed with the
// system (Arial, Helvetica -> Liberation Sans; Times -> Liberation Serif; Courier -> Liberation Mono;
// Verdana, Tahoma -> DejaVu Sans), so pages lay out the same on every machine.
#include "platform/report/Report.h"

#include <QFont>
#include <QString>

#include <string>
#include <vector>

namespace rpt {

// The characters of numbers, dates and times (most of a report's cells, and nearly all of its
// distinct ones), whose texts the measurer and the renderer put together from each character's glyph
// once the face is checked to come out the same as the shaper.
inline constexpr char kNumberChars[] = " 0123456789/:.,-+()%";
inline constexpr int kNumberCharCount = sizeof(kNumberChars) - 1;
// The character's place in kNumberChars, -1 for any other.
int NumberCharIndex(char c);
// The texts a face is checked on: every pair of the characters, then texts of every length up to a
// date and time from a fixed sequence, and a few of each kind.
const std::vector<std::string>& NumberCheckTexts();

QString MapFontFamily(const std::string& family);
// A QFont for the report font at pointSize points (hinting off, so widths scale with the size).
QFont MakeQFont(const TReportFont& font, double pointSize);

} // namespace rpt
