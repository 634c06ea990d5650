#pragma once
// Turns a layout and its rows into pages, one at a time: each page goes to the sink as soon as it is
// complete, so a report of any length is held one page at a time.
#include "platform/report/Page.h"
#include "platform/rtl/DateTime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rpt {

// Width and line height of texts in millimetres (Fonts.cpp measures with the Qt font engine).
class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual double TextWidth(const TReportFont& font, const std::string& text) = 0;
    virtual double LineHeight(const TReportFont& font) = 0;
    // From the line's top down to its baseline; by default four fifths of the line.
    virtual double Ascent(const TReportFont& font) { return LineHeight(font) * 0.8; }
    // Where the text's ink lies when drawn from the top-left corner of its line: left and right from
    // the pen's start, top and bottom from the line's top. By default the advance and the line.
    struct TInk {
        double Left = 0, Right = 0, Top = 0, Bottom = 0;
    };
    virtual TInk Ink(const TReportFont& font, const std::string& text) {
        return {0, TextWidth(font, text), 0, LineHeight(font)};
    }
    // The advance and the ink at once, and how far down from the line's top the outlines themselves
    // reach (an empty span, OutlineBottom below OutlineTop, when not known).
    struct TExtent {
        double Advance = 0;
        TInk Ink;
        double OutlineTop = 0, OutlineBottom = -1;
    };
    virtual TExtent Extent(const TReportFont& font, const std::string& text) {
        return {TextWidth(font, text), Ink(font, text)};
    }
};

// The size, at most font.Size and not below minimum, at which text fits width on one line: smaller by
// half a point at a time until it fits or reaches the minimum (where it may still not fit).
double FitFontSize(TTextMeasurer& m, const TReportFont& font, const std::string& text, double width,
                   double minimum);

// The sink may return false to stop printing after that page.
using TPageSink = std::function<bool(TPage&&)>;

class TPaginator {
public:
    explicit TPaginator(TppReport& report, TTextMeasurer* measurer = nullptr);
    // Runs the report: BeforePrint, the pipeline from its first row, every band, every page.
    // Returns the number of pages produced.
    int Run(const TPageSink& sink);
    // The moment the printing started (system variables show it).
    rtl::TDateTime PrintDateTime() const { return printDateTime_; }

    // Wraps text into lines no wider than width (mm): at blanks where it can, else inside words.
    static std::vector<std::string> WrapText(TTextMeasurer& m, const TReportFont& font,
                                             const std::string& text, double width);

private:
    struct Calc {
        TppDBCalc* Component;
        long double Sum = 0;
        int64_t Count = 0;
    };
    // A band's components sorted out once by what they are (a band prints on every row), each with
    // its font's place on the page being made.
    enum class TPartKind : uint8_t { Memo, Label, DBText, DBCalc, SystemVariable, Text, Image, Line, Shape, Other };
    struct TPart {
        TppComponent* Component;
        TPartKind Kind;
        int Font = -1;
    };
    struct TBandParts {
        const TppBand* Band;
        const void* Storage; // the component list as it was sorted out
        size_t Count;
        std::vector<TPart> Parts;
    };
    std::vector<TPart>& PartsOf(TppBand& band);
    int FontOf(TPart& part, const TReportFont& font);

    void StartPage();
    void FinishPage();
    void PlaceBand(TppBand* band);
    double BandHeight(TppBand& band);
    void Emit(TppBand& band, double top);
    std::string TextOf(const TPart& part);
    void Accumulate(TppDBPipeline* pipeline);
    TTextMeasurer& Measurer();
    // The row of '#' that stands for a number too wide for its box: as many as the box holds.
    std::string Mark(const TReportFont& font, double w);
    // A cut text keeps its cut only when the text does not fit its box (or holds combining marks,
    // whose reach the font's measures do not tell); one that fits is drawn whole, which looks the
    // same and spares every device the clipping.
    // Sets where the text's outlines reach (unknown unless it is cut); drop moves its line down
    // from the box's top.
    bool NeedsClip(bool clip, bool wrap, const TReportFont& font, TAlignment align, const std::string& text,
                   double w, double h, double& outlineTop, double& outlineBottom, double drop = 0);

    TppReport& report_;
    TTextMeasurer* measurer_;
    std::unique_ptr<TTextMeasurer> ownMeasurer_;
    const TPageSink* sink_ = nullptr;
    TPage page_;
    size_t lastItems_ = 0; // items of the page before
    bool pageOpen_ = false;
    bool stopped_ = false;
    int pageNo_ = 0;
    double y_ = 0, bodyTop_ = 0, bodyBottom_ = 0;
    rtl::TDateTime printDateTime_ = 0;
    std::vector<Calc> calcs_;
    std::vector<TBandParts> bands_;
    // Wrapped memo lines of the band being placed, by component.
    std::vector<std::pair<TppMemo*, std::vector<std::string>>> memoLines_;
};

// Lays out every page of the report and keeps them (a slip's few pages; long reports stream instead).
std::vector<TPage> PreparePages(TppReport& report);

// The Qt font engine's measurer (needs a QGuiApplication). Texts of digits and the signs of numbers
// and dates are put together from their glyphs where that gives what the shaper gives (quickGlyphs);
// other texts are shaped, and their extents kept by font and text.
std::unique_ptr<TTextMeasurer> CreateQtMeasurer(bool quickGlyphs = true);

} // namespace rpt
