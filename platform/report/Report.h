#pragma once
// The report layout: a page, its bands and the components on them, all measured in millimetres.
//
// A report prints its title band once (first page, under the header), its header and footer bands on
// every page, its detail band once per row of its data pipeline (once in all when it has no pipeline),
// each sub-detail band after the detail of every row (once per row of its own pipeline when it has one)
// and its summary band after the last row. A band that is off, or whose BeforePrint says so, takes no
// room. Forms laid out in screen pixels convert with Px().
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rpt {

class TppDBPipeline;
class TppReport;
class TppBand;

// 0xRRGGBB; clNone draws nothing.
using TColor = uint32_t;
constexpr TColor clNone = 0xFF000000u;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clNavy = 0x000080;
constexpr TColor clGray = 0x808080;

// Pixels of a form designed at 96 pixels per inch, in millimetres.
constexpr double Px(double pixels) {
    return pixels * 25.4 / 96.0;
}

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TOrientation { poPortrait, poLandscape };

struct TReportFont {
    std::string Name = "Arial";
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = clBlack;
    bool operator==(const TReportFont&) const = default;
};
using TFontSpec = TReportFont; // the type's first name, kept for the callers written against it

// ---------------------------------------------------------------------------------------------------
// Components

// Left and Top from the band's top-left corner inside the page margins. A text of Width 0 takes its
// own width: it starts at Left (or ends there when right-aligned).
class TppComponent {
public:
    virtual ~TppComponent() = default;
    std::string Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    TppBand* Band() const { return band_; }

private:
    friend class TppBand;
    TppBand* band_ = nullptr;
};

class TppTextComponent : public TppComponent {
public:
    TReportFont Font;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TColor Color = clNone; // background
    bool Clip = false;     // cut the text at the component's box
    // Several lines inside the box (memos always wrap). A text that does not wrap prints on one line:
    // its line breaks and tabs as blanks; other control characters never print.
    bool WordWrap = false;
    // A one-line text wider than its box is printed in smaller type, half a point at a time down to
    // this size, until it fits (0: never); the box stays as laid out, and the text on the baseline
    // of the box's own type.
    double MinFontSize = 0;
    // A number: printed whole or not at all. One that does not fit its box even at MinFontSize prints
    // as a row of '#' across the box in the box's own type, which no one reads as a number, and never
    // as a number cut short.
    bool Numeric = false;
};

class TppLabel : public TppTextComponent {
public:
    std::string Caption;
};

// The current row's value of DataField; DisplayFormat formats numbers (FormatFloat) and dates
// (FormatDateTime); without one the field's own text is shown. Null shows nothing.
class TppDBText : public TppTextComponent {
public:
    std::string DataField;
    std::string DisplayFormat;
    TppDBPipeline* DataPipeline = nullptr; // nullptr: the report's pipeline
};

enum class TppCalcType { dcSum, dcCount };

// Accumulates DataField over the rows printed so far (Null adds nothing).
class TppDBCalc : public TppTextComponent {
public:
    std::string DataField;
    std::string DisplayFormat;
    TppCalcType DBCalcType = TppCalcType::dcSum;
    TppDBPipeline* DataPipeline = nullptr;
};

enum class TppVarType { vtPrintDateTime, vtDate, vtTime, vtPageNo, vtPageSetDesc };

// vtPrintDateTime/vtDate/vtTime: the moment the report started printing, in DisplayFormat (defaults
// "dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy", "hh:nn:ss"); vtPageNo: the page number; vtPageSetDesc:
// "Página n".
class TppSystemVariable : public TppTextComponent {
public:
    TppVarType VarType = TppVarType::vtPrintDateTime;
    std::string DisplayFormat;
};

// Lines of text wrapped into Width. With Stretch the memo grows downward and its band with it.
class TppMemo : public TppTextComponent {
public:
    TppMemo() { WordWrap = true; }
    rtl::TStringList Lines;
    bool Stretch = false;
};

// A memo whose text is the current row's DataField.
class TppDBMemo : public TppMemo {
public:
    std::string DataField;
    TppDBPipeline* DataPipeline = nullptr;
};

class TppImage : public TppComponent {
public:
    QImage Picture;       // null: nothing drawn
    bool Stretch = false; // fill the box (MaintainAspectRatio keeps the proportions)
    bool MaintainAspectRatio = false;
    bool Center = false;
    // A two-level picture (a bar code, a QR symbol): drawn as filled runs of its dark pixels, so its edges
    // stay sharp at any scale and a PDF keeps it as vectors, never as a lossy image.
    bool Sharp = false;
    // Loads a picture from encoded bytes (BMP, PNG, JPEG...); false and an empty picture on bad data.
    bool LoadFromData(const std::vector<uint8_t>& bytes);
};

enum class TppLinePosition { lpTop, lpBottom, lpLeft, lpRight };

// A rule along one edge of its box. Weight in points.
class TppLine : public TppComponent {
public:
    TppLinePosition Position = TppLinePosition::lpTop;
    double Weight = 0.75;
    TColor Color = clBlack;
};

// A rectangle: outline (Pen) and fill (Brush).
class TppShape : public TppComponent {
public:
    double PenWidth = 0.75; // points; 0 draws no outline
    TColor PenColor = clBlack;
    TColor Brush = clNone;
};

// ---------------------------------------------------------------------------------------------------
// Bands

enum class TppBandKind { Title, Header, Detail, SubDetail, Summary, Footer };

class TppBand {
public:
    TppBand(TppReport& report, TppBandKind kind, std::string name);
    TppBand(const TppBand&) = delete;
    TppBand& operator=(const TppBand&) = delete;

    TppBandKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    TppReport& Report() const { return report_; }

    double Height = 0;
    bool Visible = true;
    // Runs each time before the band is placed; clearing the flag skips this one printing.
    std::function<void(bool& printBand)> BeforePrint;
    // Sub-details: the rows they run over (nullptr: printed once per master row).
    TppDBPipeline* DataPipeline = nullptr;
    // Sub-details with a pipeline: printed once even when that pipeline has no rows.
    bool PrintIfEmpty = true;

    template <class T> T& Add(const std::string& name) {
        auto c = std::make_unique<T>();
        c->Name = name;
        c->band_ = this;
        T& ref = *c;
        components_.push_back(std::move(c));
        return ref;
    }
    const std::vector<std::unique_ptr<TppComponent>>& Components() const { return components_; }

private:
    TppReport& report_;
    TppBandKind kind_;
    std::string name_;
    std::vector<std::unique_ptr<TppComponent>> components_;
};

// ---------------------------------------------------------------------------------------------------
// Report

struct TppPrinterSetup {
    double PaperWidth = 210; // millimetres, portrait
    double PaperHeight = 297;
    TOrientation Orientation = TOrientation::poPortrait;
    double MarginTop = 6.35, MarginBottom = 6.35, MarginLeft = 6.35, MarginRight = 6.35;
    std::string DocumentName = "Report";
    std::string PrinterName; // empty: the default printer
    int Copies = 1;
    // Page size as printed (orientation applied).
    double PageWidth() const { return Orientation == TOrientation::poPortrait ? PaperWidth : PaperHeight; }
    double PageHeight() const { return Orientation == TOrientation::poPortrait ? PaperHeight : PaperWidth; }
    // Width between the margins.
    double PrintableWidth() const { return PageWidth() - MarginLeft - MarginRight; }
};

class TppReport {
public:
    TppReport() = default;
    TppReport(const TppReport&) = delete;
    TppReport& operator=(const TppReport&) = delete;
    ~TppReport();

    TppPrinterSetup PrinterSetup;
    TppDBPipeline* DataPipeline = nullptr;
    // "Screen", "Printer" or "PDFFile" (case-insensitive).
    std::string DeviceType = "Screen";
    std::string OutputFileName; // the PDF device's file
    bool ShowPrintDialog = true;
    // Runs once when printing starts, before the first band.
    std::function<void()> BeforePrint;

    // The band of that kind, created on first use (one of each; sub-details: as many as added).
    TppBand& Band(TppBandKind kind);
    TppBand* FindBand(TppBandKind kind) const;
    TppBand& AddSubDetail(const std::string& name);
    TppBand& Title() { return Band(TppBandKind::Title); }
    TppBand& Header() { return Band(TppBandKind::Header); }
    TppBand& Detail() { return Band(TppBandKind::Detail); }
    TppBand& Summary() { return Band(TppBandKind::Summary); }
    TppBand& Footer() { return Band(TppBandKind::Footer); }
    const std::vector<std::unique_ptr<TppBand>>& Bands() const { return bands_; }

    // A component of any band by name (ASCII case-insensitive), nullptr when absent.
    TppComponent* FindComponent(const std::string& name) const;
    template <class T> T* Find(const std::string& name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }

    // Runs the report on its device (Devices.cpp).
    void Print();

private:
    std::vector<std::unique_ptr<TppBand>> bands_;
};

} // namespace rpt
