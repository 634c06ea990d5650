/*
 * Lays out a report as pages: Run walks the main pipeline's records and, for each, places the
 * detail band and then every sub-detail band over its own pipeline's records, with the title
 * before them and the summary after. PlaceBand starts a new page when a band does not fit;
 * StartPage emits the header, and FinishPage emits the footer and hands the page to the sink,
 * which stops the run by returning false. BandHeight wraps memo texts into memoLines_, which Emit
 * reads, so each band is measured right before it is emitted. Emit turns components into page
 * items, taking texts from TextOf (fields, totals gathered by Accumulate, system variables) and
 * using NeedsClip, FitFontSize and Mark to cut, shrink or replace a text that overflows.
 */
#include "platform/report/Paginator.h"

#include "platform/report/Pipeline.h"
#include "platform/rtl/SysUtils.h"

#include <QString>

#include <algorithm>

namespace rpt {

namespace {
// Tolerance in millimetres, so a text exactly as wide as its box, or a band that exactly fills the
// page, is not pushed over by rounding.
constexpr double kEps = 1e-6;

// The value types TextOf formats with FormatFloat when a DisplayFormat is given.
bool IsNumber(rtl::TVarType t) {
    return t == rtl::TVarType::Integer || t == rtl::TVarType::Int64 || t == rtl::TVarType::Double ||
           t == rtl::TVarType::Currency;
}

// Length in bytes of the UTF-8 sequence at text[i]; 1 for a byte that starts none.
size_t Utf8Len(std::string_view text, size_t i) {
    char32_t cp = 0;
    // A zero length from the decoder becomes 1, so the loops that call this always advance.
    return std::max<size_t>(rtl::DecodeUtf8(text, i, cp), 1);
}

// A text as the page prints it (FileText): control characters never reach a device, where a line
// break would draw a second line over the next row and the others an empty box. Every line or
// paragraph break (CR, LF or the pair, VT, FF, NEL, U+2028 and U+2029, as texts pasted from other
// programs hold them) prints on one line as one blank and a wrapped text keeps it as LF; a tab prints
// as a blank. Every other control character (C0, DEL, C1) prints as nothing.
std::string PrintedText(std::string text, bool oneLine) {
    // Made valid first, so the decoding below always sees well-formed sequences.
    text = rtl::ValidUtf8(std::move(text));
    enum : uint8_t { kNone, kBreak, kTab, kDrop };
    // What the character at i is, and its length in bytes.
    auto kind = [&](size_t i, size_t& n) -> uint8_t {
        char32_t c = 0;
        n = std::max<size_t>(rtl::DecodeUtf8(text, i, c), 1); // well-formed: ValidUtf8
        if (c == '\t') return kTab;
        // NEL (0x85) is treated as a break here, before the C1 range below would drop it.
        if (c == '\r' || c == '\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029) return kBreak;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return kDrop;
        return kNone;
    };
    size_t i = 0, n = 1;
    // Fast path: when every character prints as it is, the text goes to FileText without being
    // copied.
    while (i < text.size() && kind(i, n) == kNone)
        i += n;
    if (i == text.size()) return rtl::FileText(std::move(text));
    // The output starts with the unchanged prefix the scan above passed over.
    std::string out = text.substr(0, i);
    out.reserve(text.size());
    while (i < text.size()) {
        const uint8_t k = kind(i, n);
        if (k == kNone) {
            out.append(text, i, n);
        } else if (k == kBreak) {
            // CR LF is one break: n grows by one, so "a\r\nb" becomes "a b" on one line and "a\nb"
            // when wrapped.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++n;
            out += oneLine ? ' ' : '\n';
        } else if (k == kTab) {
            out += ' ';
        }
        i += n;
    }
    return rtl::FileText(std::move(out));
}

// Whether the text holds combining marks. The font's measures place every mark on its base letter's
// line, where the shaper stacks them upward (or downward) as far as they go.
bool HasCombiningMarks(const std::string& text) {
    // ASCII holds no marks, so the QString conversion is skipped.
    if (rtl::IsAscii(text)) return false;
    const QString s = QString::fromStdString(text);
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isMark(); });
}

// Each CR, LF or CR LF ends a paragraph, so N breaks give N+1 parts: "a\n\nb" gives "a", "" and
// "b", and an empty text gives one empty paragraph.
std::vector<std::string> SplitParagraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            out.push_back(cur);
            cur.clear();
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}
} // namespace

// Lines are filled greedily per paragraph, adding each run of blanks together with the word after
// it while the measured width fits. A paragraph's leading blanks stay on its first line. A
// paragraph with no text still yields one empty line.
std::vector<std::string> TPaginator::WrapText(TTextMeasurer& m, const TReportFont& font,
                                              const std::string& text, double width) {
    std::vector<std::string> lines;
    for (const std::string& para : SplitParagraphs(text)) {
        std::string line;
        bool any = false; // line holds at least one word
        auto fits = [&](const std::string& t) { return m.TextWidth(font, t) <= width + kEps; };
        size_t i = 0;
        while (i < para.size()) {
            // Each step takes one run of blanks and the word that follows it; at the paragraph's
            // end, the word may be empty.
            size_t ws = i;
            while (i < para.size() && para[i] == ' ')
                ++i;
            size_t wb = i;
            while (i < para.size() && para[i] != ' ')
                ++i;
            std::string blanks = para.substr(ws, wb - ws);
            std::string word = para.substr(wb, i - wb);
            if (any) {
                if (fits(line + blanks + word)) {
                    line += blanks + word;
                    continue;
                }
                lines.push_back(line);
                line.clear();
                blanks.clear(); // a wrapped line starts at its word
            }
            // The first word of a line is taken whole, together with any leading blanks, when it
            // fits.
            if (fits(blanks + word)) {
                line = blanks + word;
                any = true;
                continue;
            }
            // a word wider than the box is cut between characters
            std::string chunk;
            for (size_t k = 0; k < word.size();) {
                const size_t n = Utf8Len(word, k);
                std::string next = chunk + word.substr(k, n);
                // The !chunk.empty() test gives every chunk at least one character, even one wider
                // than the box, so the loop always advances.
                if (!chunk.empty() && !fits(next)) {
                    lines.push_back(chunk);
                    chunk = word.substr(k, n);
                } else {
                    chunk = next;
                }
                k += n;
            }
            // The last piece stays open, so the words that follow can join it.
            line = chunk;
            any = true;
        }
        // Closes the paragraph's last line, even when it is empty.
        lines.push_back(line);
    }
    return lines;
}

double FitFontSize(TTextMeasurer& m, const TReportFont& font, const std::string& text, double width,
                   double minimum) {
    TReportFont f = font;
    while (f.Size > minimum && m.TextWidth(f, text) > width + kEps)
        f.Size = std::max(minimum, f.Size - 0.5);
    return f.Size;
}

std::vector<TPage> PreparePages(TppReport& report) {
    std::vector<TPage> pages;
    // The sink always accepts, so every page is collected.
    TPaginator(report).Run([&](TPage&& page) {
        pages.push_back(std::move(page));
        return true;
    });
    return pages;
}

// With no measurer given, Measurer creates and owns one on first use.
TPaginator::TPaginator(TppReport& report, TTextMeasurer* measurer) : report_(report), measurer_(measurer) {}

TTextMeasurer& TPaginator::Measurer() {
    if (!measurer_) {
        ownMeasurer_ = CreateQtMeasurer();
        measurer_ = ownMeasurer_.get();
    }
    return *measurer_;
}

bool TPaginator::NeedsClip(bool clip, bool wrap, const TReportFont& font, TAlignment align,
                           const std::string& text, double w, double h, double& outlineTop,
                           double& outlineBottom, double drop) {
    // Every early return reports an empty outline span: it is set only when the text is measured
    // and found to be cut.
    outlineTop = 0, outlineBottom = -1;
    // Wrapped texts and texts of their own width keep the setting as it is.
    if (!clip || wrap || w <= 0) return clip;
    // An empty text has no ink to cut.
    if (text.empty()) return false;
    // How far stacked marks reach is not known: such a text is cut at its box, top and bottom too.
    if (HasCombiningMarks(text)) return true;
    // The pen starts where the alignment puts the advance; the cut matters only when some ink lies
    // outside the box.
    const TTextMeasurer::TExtent e = Measurer().Extent(font, text);
    // The pen's start in the box: with w 30 and an advance of 20, it is 10 for right alignment and
    // 5 for centring.
    double start = 0;
    if (align == TAlignment::taRightJustify) start = w - e.Advance;
    else if (align == TAlignment::taCenter) start = (w - e.Advance) / 2;
    // The vertical test shifts the ink by drop, since smaller type sits lower in the box.
    const bool cut =
        start + e.Ink.Left < 0 || start + e.Ink.Right > w || e.Ink.Top + drop < 0 || e.Ink.Bottom + drop > h;
    if (cut) outlineTop = e.OutlineTop + drop, outlineBottom = e.OutlineBottom + drop;
    return cut;
}

std::string TPaginator::Mark(const TReportFont& font, double w) {
    // As many signs as the box holds whole (the sign's ink lies within its advance).
    std::string mark;
    // The 256 cap bounds the loop for very wide boxes; a box too narrow for one sign gives an
    // empty mark.
    while (mark.size() < 256 && Measurer().TextWidth(font, mark + '#') <= w + kEps)
        mark += '#';
    return mark;
}

int TPaginator::Run(const TPageSink& sink) {
    // Every field a run uses is reset here, so one paginator can run more than once.
    sink_ = &sink;
    pageNo_ = 0;
    stopped_ = false;
    pageOpen_ = false;
    calcs_.clear();
    bands_.clear();
    // Each run starts a fresh set of totals, one entry per DBCalc component in any band.
    for (auto& b : report_.Bands())
        for (auto& c : b->Components())
            if (auto* calc = dynamic_cast<TppDBCalc*>(c.get())) calcs_.push_back({calc});

    if (report_.BeforePrint) report_.BeforePrint();
    // Taken once, after BeforePrint, so every page shows the same print date and time.
    printDateTime_ = rtl::Now();

    TppDBPipeline* pipeline = report_.DataPipeline;
    TppBand* detail = report_.FindBand(TppBandKind::Detail);
    std::vector<TppBand*> subs;
    for (auto& b : report_.Bands())
        if (b->Kind() == TppBandKind::SubDetail) subs.push_back(b.get());

    // The first page opens before the title, so the header prints above it.
    StartPage();
    PlaceBand(report_.FindBand(TppBandKind::Title));

    auto runRecord = [&] {
        // Totals take in the record before the detail band prints, so a total in that band already
        // counts it.
        Accumulate(pipeline);
        PlaceBand(detail);
        for (TppBand* sub : subs) {
            if (stopped_) return;
            TppDBPipeline* sp = sub->DataPipeline;
            // A sub-detail band without a pipeline prints once for each main record.
            if (!sp) {
                PlaceBand(sub);
                continue;
            }
            // The sub-detail pipeline is rewound for every main record.
            sp->First();
            if (sp->Eof()) {
                if (sub->PrintIfEmpty) PlaceBand(sub);
                continue;
            }
            for (; !sp->Eof() && !stopped_; sp->Next()) {
                Accumulate(sp);
                PlaceBand(sub);
            }
        }
    };
    if (pipeline) {
        for (pipeline->First(); !pipeline->Eof() && !stopped_; pipeline->Next())
            runRecord();
    } else {
        runRecord(); // a report without rows prints its bands once
    }
    PlaceBand(report_.FindBand(TppBandKind::Summary));
    // Run ends with a page still open unless the sink already stopped it, so a stopped run hands
    // over no extra page.
    if (pageOpen_) FinishPage();
    sink_ = nullptr;
    // pageNo_ counts StartPage calls, and every started page reaches the sink, so this is the
    // number of pages handed to it.
    return pageNo_;
}

void TPaginator::StartPage() {
    ++pageNo_;
    const TppPrinterSetup& ps = report_.PrinterSetup;
    // Pages of a report hold about as many items as the one before: room for them at once.
    page_ = TPage{};
    page_.Items.reserve(lastItems_);
    page_.PageNo = pageNo_;
    page_.Width = ps.PageWidth();
    page_.Height = ps.PageHeight();
    pageOpen_ = true;
    // The body starts at the top margin and, below, under the header.
    y_ = ps.MarginTop;
    TppBand* footer = report_.FindBand(TppBandKind::Footer);
    // The room for a visible footer is reserved even when the footer's BeforePrint later declines
    // to print.
    bodyBottom_ = page_.Height - ps.MarginBottom - (footer && footer->Visible ? footer->Height : 0);
    bodyTop_ = y_;
    if (TppBand* header = report_.FindBand(TppBandKind::Header)) {
        bool print = header->Visible;
        if (print && header->BeforePrint) header->BeforePrint(print);
        if (print) {
            double h = BandHeight(*header);
            Emit(*header, y_);
            y_ += h;
        }
    }
    // PlaceBand compares y_ with this to tell an empty page.
    bodyTop_ = y_;
}

void TPaginator::FinishPage() {
    const TppPrinterSetup& ps = report_.PrinterSetup;
    if (TppBand* footer = report_.FindBand(TppBandKind::Footer)) {
        bool print = footer->Visible;
        if (print && footer->BeforePrint) footer->BeforePrint(print);
        if (print) {
            // Only the memo lines BandHeight stores are needed; the footer stands at its designed
            // Height, right above the bottom margin.
            BandHeight(*footer);
            Emit(*footer, page_.Height - ps.MarginBottom - footer->Height);
        }
    }
    pageOpen_ = false;
    // Taken before page_ is moved into the sink.
    lastItems_ = page_.Items.size();
    if (!(*sink_)(std::move(page_))) stopped_ = true;
}

void TPaginator::PlaceBand(TppBand* band) {
    if (!band || stopped_ || !band->Visible) return;
    bool print = true;
    if (band->BeforePrint) band->BeforePrint(print);
    if (!print) return;
    double h = BandHeight(*band);
    // A band that does not fit goes to the next page; one taller than an empty page is placed anyway
    // (and cut by the paper), so the report always ends.
    if (y_ + h > bodyBottom_ + kEps && y_ > bodyTop_ + kEps) {
        FinishPage();
        if (stopped_) return;
        StartPage();
        // The header's and footer's BandHeight calls also replaced memoLines_, so this band's
        // lines are rebuilt as well.
        h = BandHeight(*band); // the header may have changed what the band shows
    }
    Emit(*band, y_);
    y_ += h;
}

// Parts are cached per band, keyed by the band and its component vector's storage and size; if
// either changes, the entry is rebuilt in place.
std::vector<TPaginator::TPart>& TPaginator::PartsOf(TppBand& band) {
    const auto& components = band.Components();
    for (TBandParts& b : bands_)
        if (b.Band == &band && b.Storage == components.data() && b.Count == components.size()) return b.Parts;
    std::vector<TPart> parts;
    parts.reserve(components.size());
    for (const auto& c : components) {
        TppComponent* p = c.get();
        TPartKind kind = TPartKind::Other;
        // Casts are tried in this order, so a component matching several takes the first kind that
        // matches.
        if (dynamic_cast<TppMemo*>(p)) kind = TPartKind::Memo;
        else if (dynamic_cast<TppLabel*>(p)) kind = TPartKind::Label;
        else if (dynamic_cast<TppDBText*>(p)) kind = TPartKind::DBText;
        else if (dynamic_cast<TppDBCalc*>(p)) kind = TPartKind::DBCalc;
        else if (dynamic_cast<TppSystemVariable*>(p)) kind = TPartKind::SystemVariable;
        else if (dynamic_cast<TppTextComponent*>(p)) kind = TPartKind::Text;
        else if (dynamic_cast<TppImage*>(p)) kind = TPartKind::Image;
        else if (dynamic_cast<TppLine*>(p)) kind = TPartKind::Line;
        else if (dynamic_cast<TppShape*>(p)) kind = TPartKind::Shape;
        parts.push_back({p, kind});
    }
    for (TBandParts& b : bands_)
        if (b.Band == &band) {
            b = {&band, components.data(), components.size(), std::move(parts)};
            return b.Parts;
        }
    bands_.push_back({&band, components.data(), components.size(), std::move(parts)});
    return bands_.back().Parts;
}

int TPaginator::FontOf(TPart& part, const TReportFont& font) {
    // Font indices are per page: the cached index is reused only if it is still in range and names
    // an equal font on this page. An index of 2 from the last page on a page with one font is
    // re-registered.
    const auto at = static_cast<size_t>(part.Font);
    if (part.Font >= 0 && at < page_.Fonts.size() && page_.Fonts[at] == font) return part.Font;
    return part.Font = page_.FontIndex(font);
}

// Starts from the designed height; a stretching memo grows the band to its Top plus its lines
// times the line height: Top 5 with 4 lines of 4.2 mm needs 21.8, so a 15 mm band becomes 21.8.
// The lines go to memoLines_ for Emit.
double TPaginator::BandHeight(TppBand& band) {
    double h = band.Height;
    memoLines_.clear();
    for (const TPart& part : PartsOf(band)) {
        if (part.Kind != TPartKind::Memo || !part.Component->Visible) continue;
        auto* memo = static_cast<TppMemo*>(part.Component);
        std::string text;
        if (auto* dbm = dynamic_cast<TppDBMemo*>(memo)) {
            // A DB memo reads its own pipeline, or the report's; with neither, its text is empty.
            TppDBPipeline* p = dbm->DataPipeline ? dbm->DataPipeline : report_.DataPipeline;
            text = p ? p->FieldText(dbm->DataField) : std::string();
        } else {
            for (int i = 0; i < memo->Lines.Count(); ++i)
                text += (i ? "\n" : "") + memo->Lines[i];
        }
        // Breaks are kept as LF here, so WrapText splits them into paragraphs.
        text = PrintedText(std::move(text), false);
        std::vector<std::string> lines;
        if (!text.empty()) lines = WrapText(Measurer(), memo->Font, text, memo->Width);
        // A memo that does not stretch keeps the band's height; Emit drops lines that pass its
        // bottom.
        if (memo->Stretch && !lines.empty()) {
            double need = memo->Top + static_cast<double>(lines.size()) * Measurer().LineHeight(memo->Font);
            h = std::max(h, need);
        }
        memoLines_.emplace_back(memo, std::move(lines));
    }
    return h;
}

void TPaginator::Accumulate(TppDBPipeline* pipeline) {
    for (Calc& calc : calcs_) {
        // Each total counts only records of the pipeline being stepped, its own or the report's.
        TppDBPipeline* p = calc.Component->DataPipeline ? calc.Component->DataPipeline : report_.DataPipeline;
        if (!p || p != pipeline || p->Eof()) continue;
        // A count takes every record; other kinds add only non-null values to Sum and count those.
        if (calc.Component->DBCalcType == TppCalcType::dcCount) {
            ++calc.Count;
            continue;
        }
        rtl::Variant v = p->FieldValue(calc.Component->DataField);
        if (v.IsNull()) continue;
        calc.Sum += v.AsFloat();
        ++calc.Count;
    }
}

std::string TPaginator::TextOf(const TPart& part) {
    TppComponent* c = part.Component;
    if (part.Kind == TPartKind::Label) return static_cast<TppLabel*>(c)->Caption;
    if (part.Kind == TPartKind::DBText) {
        auto* t = static_cast<TppDBText*>(c);
        TppDBPipeline* p = t->DataPipeline ? t->DataPipeline : report_.DataPipeline;
        if (!p) return {};
        // Without a DisplayFormat, the field's own text is used.
        if (t->DisplayFormat.empty()) return p->FieldText(t->DataField);
        rtl::Variant v = p->FieldValue(t->DataField);
        if (v.IsNull()) return {};
        // Date-times and numbers take the DisplayFormat; any other type falls back to the field's
        // text.
        if (v.VarType() == rtl::TVarType::DateTime)
            return rtl::FormatDateTime(t->DisplayFormat, v.AsDateTime());
        if (IsNumber(v.VarType())) return rtl::FormatFloat(t->DisplayFormat, v.AsFloat());
        return p->FieldText(t->DataField);
    }
    if (part.Kind == TPartKind::DBCalc) {
        auto* k = static_cast<TppDBCalc*>(c);
        for (Calc& calc : calcs_) {
            if (calc.Component != k) continue;
            if (k->DBCalcType == TppCalcType::dcCount) {
                return k->DisplayFormat.empty()
                           ? rtl::IntToStr(calc.Count)
                           : rtl::FormatFloat(k->DisplayFormat, static_cast<double>(calc.Count));
            }
            // Every kind other than a count prints the sum.
            double sum = static_cast<double>(calc.Sum);
            return k->DisplayFormat.empty() ? rtl::FloatToStr(sum) : rtl::FormatFloat(k->DisplayFormat, sum);
        }
        return {};
    }
    if (part.Kind == TPartKind::SystemVariable) {
        auto* s = static_cast<TppSystemVariable*>(c);
        auto fmt = [&](const char* def) {
            return s->DisplayFormat.empty() ? std::string(def) : s->DisplayFormat;
        };
        switch (s->VarType) {
        case TppVarType::vtPrintDateTime:
            // Each date and time variable prints the time taken once at the start of Run.
            return rtl::FormatDateTime(fmt("dd/mm/yyyy hh:nn:ss"), printDateTime_);
        case TppVarType::vtDate:
            return rtl::FormatDateTime(fmt("dd/mm/yyyy"), printDateTime_);
        case TppVarType::vtTime:
            return rtl::FormatDateTime(fmt("hh:nn:ss"), printDateTime_);
        case TppVarType::vtPageNo:
            // The page being laid out, numbered from 1.
            return rtl::IntToStr(pageNo_);
        case TppVarType::vtPageSetDesc:
            return "Página " + rtl::IntToStr(pageNo_);
        }
    }
    // Other kinds, and system variable types not listed, print nothing.
    return {};
}

void TPaginator::Emit(TppBand& band, double top) {
    const double left = report_.PrinterSetup.MarginLeft;
    for (TPart& part : PartsOf(band)) {
        TppComponent& c = *part.Component;
        if (!c.Visible) continue;
        // Positions are the left margin plus the component's Left, and the band's top plus its
        // Top.
        const double x = left + c.Left, y = top + c.Top;
        if (part.Kind == TPartKind::Memo) {
            auto* memo = static_cast<TppMemo*>(&c);
            const std::vector<std::string>* lines = nullptr;
            // The lines come from the latest BandHeight call, which must have been for this band.
            for (auto& [m, l] : memoLines_)
                if (m == memo) lines = &l;
            // A memo without lines emits nothing, not even its background.
            if (!lines || lines->empty()) continue;
            double lh = Measurer().LineHeight(memo->Font);
            int font = FontOf(part, memo->Font);
            if (memo->Color != clNone) {
                // The background of a stretching memo covers all of its lines.
                double h = memo->Stretch ? std::max(memo->Height, lh * static_cast<double>(lines->size()))
                                         : memo->Height;
                page_.Items.push_back(TPageRect{x, y, memo->Width, h, 0, clNone, memo->Color});
            }
            for (size_t i = 0; i < lines->size(); ++i) {
                double ly = y + lh * static_cast<double>(i);
                if (!memo->Stretch && ly + lh > y + memo->Height + kEps && i > 0) break;
                const std::string& line = (*lines)[i];
                double top = 0, bottom = -1;
                const bool clip = NeedsClip(memo->Clip, false, memo->Font, memo->Alignment, line, memo->Width, lh, top, bottom);
                page_.Items.push_back(
                    TPageText{x, ly, memo->Width, lh, line, font, memo->Alignment, clNone, clip, false, top, bottom});
            }
            continue;
        }
        // Every kind this test admits is cast to TppTextComponent, so it relies on TPartKind's
        // order.
        if (part.Kind <= TPartKind::Text) {
            auto* t = static_cast<TppTextComponent*>(&c);
            // Data and captions as pages and PDF files hold them (a Windows-1252 name reads as such).
            std::string text = PrintedText(TextOf(part), !t->WordWrap);
            // A text that does not fit its box gets smaller type (down to its floor), not its
            // neighbour's room; it stays on the baseline of the box's own type, the row's.
            const TReportFont* font = &t->Font;
            TReportFont fitted;
            int baselineFont = -1;
            double drop = 0; // how far the smaller type's line lies below the box's top
            // Type shrinks only for one-line, non-empty text in a box of known width whose floor
            // is below its size.
            if (t->MinFontSize > 0 && t->MinFontSize < t->Font.Size && !t->WordWrap && t->Width > 0 &&
                !text.empty()) {
                const double size = FitFontSize(Measurer(), t->Font, text, t->Width, t->MinFontSize);
                if (size != t->Font.Size) {
                    fitted = t->Font;
                    fitted.Size = size;
                    font = &fitted;
                    baselineFont = page_.FontIndex(t->Font);
                    // The drop keeps baselines equal: ascents of 3.5 mm at 10 pt and 2.8 mm at 8
                    // pt give 0.7, lowering the smaller text to the row's baseline.
                    drop = Measurer().Ascent(t->Font) - Measurer().Ascent(fitted);
                }
            }
            double top = 0, bottom = -1;
            // One-line numbers are always tested as if clipped, so an overflowing number is caught
            // and replaced below.
            const bool oneLineNumber = t->Numeric && !t->WordWrap && t->Width > 0;
            bool clip = NeedsClip(t->Clip || oneLineNumber, t->WordWrap, *font, t->Alignment, text, t->Width,
                                  t->Height, top, bottom, drop);
            if (oneLineNumber && clip) {
                // Too wide even in its smallest type: the mark, never part of the number.
                text = Mark(t->Font, t->Width);
                font = &t->Font;
                baselineFont = -1;
                clip = false;
                top = 0, bottom = -1;
            }
            // FontOf registers on the page whichever font, fitted or original, the text prints in.
            page_.Items.push_back(TPageText{x, y, t->Width, t->Height, std::move(text), FontOf(part, *font),
                                            t->Alignment, t->Color, clip, t->WordWrap, top, bottom,
                                            baselineFont});
            continue;
        }
        if (part.Kind == TPartKind::Image) {
            auto* img = static_cast<TppImage*>(&c);
            // A component with an empty picture adds nothing.
            if (img->Picture.isNull()) continue;
            page_.Items.push_back(TPageImage{x, y, img->Width, img->Height, img->Picture, img->Stretch,
                                             img->MaintainAspectRatio, img->Center, img->Sharp});
            continue;
        }
        if (part.Kind == TPartKind::Line) {
            auto* ln = static_cast<TppLine*>(&c);
            // A line starts across the top edge, as long as the component's Width; the cases below
            // move or turn it.
            TPageLine pl{x, y, x + ln->Width, y, ln->Weight, ln->Color};
            switch (ln->Position) {
            case TppLinePosition::lpTop:
                break;
            case TppLinePosition::lpBottom:
                // A bottom line runs along y + Height.
                pl.Y1 = pl.Y2 = y + ln->Height;
                break;
            case TppLinePosition::lpLeft:
                // A left line is vertical at x, as tall as Height.
                pl.X2 = x;
                pl.Y2 = y + ln->Height;
                break;
            case TppLinePosition::lpRight:
                // A right line is vertical at x + Width.
                pl.X1 = pl.X2 = x + ln->Width;
                pl.Y2 = y + ln->Height;
                break;
            }
            page_.Items.push_back(pl);
            continue;
        }
        if (part.Kind == TPartKind::Shape) {
            auto* sh = static_cast<TppShape*>(&c);
            page_.Items.push_back(
                TPageRect{x, y, sh->Width, sh->Height, sh->PenWidth, sh->PenColor, sh->Brush});
        }
    }
}

} // namespace rpt
