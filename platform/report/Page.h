#pragma once
// A printed page, independent of any device: positioned texts, lines, rectangles and pictures in
// millimetres from the paper's top-left corner, in drawing order.
#include "platform/report/Report.h"

#include <QImage>

#include <string>
#include <variant>
#include <vector>

namespace rpt {

struct TPageText {
    double X = 0, Y = 0, W = 0, H = 0; // the component's box
    std::string Text;
    int Font = 0; // index into TPage::Fonts
    TAlignment Alignment = TAlignment::taLeftJustify;
    TColor Background = clNone;
    bool Clip = false; // cut at the box; the paginator sets it only for a text that overflows its box
    bool WordWrap = false;
    // How far down from the box's top the text's outlines reach (mm); an empty span (InkBottom below
    // InkTop) when not known. A cut text whose outlines stay inside its box's height is cut only at
    // its sides.
    double InkTop = 0, InkBottom = -1;
    // The type whose baseline the text keeps (index into TPage::Fonts), -1 for its own: a text printed
    // smaller to fit its box stays on the line of the box's own type, where its row's texts stand.
    int BaselineFont = -1;
};

struct TPageLine {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double Weight = 0.75; // points
    TColor Color = clBlack;
};

struct TPageRect {
    double X = 0, Y = 0, W = 0, H = 0;
    double PenWidth = 0.75;
    TColor PenColor = clBlack;
    TColor Brush = clNone;
};

struct TPageImage {
    double X = 0, Y = 0, W = 0, H = 0;
    QImage Image; // implicitly shared: the same picture on every page costs one copy
    bool Stretch = false;
    bool MaintainAspectRatio = false;
    bool Center = false;
    bool Sharp = false; // drawn as the filled runs of its dark pixels
};

using TPageItem = std::variant<TPageText, TPageLine, TPageRect, TPageImage>;

struct TPage {
    int PageNo = 0;
    double Width = 210, Height = 297;
    std::vector<TReportFont> Fonts;
    std::vector<TPageItem> Items;

    int FontIndex(const TReportFont& f);
    // Test and viewer helpers.
    std::vector<const TPageText*> Texts() const;
    const TPageText* FindText(const std::string& text) const;
};

} // namespace rpt
