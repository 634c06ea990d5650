#include "platform/report/Fonts.h"

#include "platform/report/Paginator.h"
#include "platform/rtl/SysUtils.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace rpt {

QString MapFontFamily(const std::string& family) {
    static const std::pair<const char*, const char*> map[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
        {"Tahoma", "DejaVu Sans"},
    };
    for (auto& [from, to] : map)
        if (rtl::SameText(family, from)) return QString::fromLatin1(to);
    return family.empty() ? QStringLiteral("Liberation Sans") : QString::fromStdString(family);
}

int NumberCharIndex(char c) {
    static const std::array<int8_t, 256> index = [] {
        std::array<int8_t, 256> x;
        x.fill(-1);
        for (int i = 0; i < kNumberCharCount; ++i)
            x[static_cast<unsigned char>(kNumberChars[i])] = static_cast<int8_t>(i);
        return x;
    }();
    return index[static_cast<unsigned char>(c)];
}

const std::vector<std::string>& NumberCheckTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (int a = 0; a < kNumberCharCount; ++a)
            for (int b = 0; b < kNumberCharCount; ++b)
                v.push_back({kNumberChars[a], kNumberChars[b]});
        unsigned seed = 12345;
        for (int n = 0; n < 200; ++n) {
            std::string sample;
            for (int len = 3 + n % 20; len > 0; --len) {
                seed = seed * 1103515245u + 12345u;
                sample += kNumberChars[(seed >> 16) % kNumberCharCount];
            }
            v.push_back(std::move(sample));
        }
        for (const char* t : {"28/01/2024 14:32:10", "123.456.789,25", "-0,50", "(11) 99999-0000", "100%"})
            v.emplace_back(t);
        return v;
    }();
    return texts;
}

QFont MakeQFont(const TReportFont& font, double pointSize) {
    QFont f(MapFontFamily(font.Name));
    f.setPointSizeF(pointSize > 0 ? pointSize : 1);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

namespace {

// Measures on a 1200 dpi reference surface, where outline metrics are effectively exact.
class QtMeasurer : public TTextMeasurer {
public:
    explicit QtMeasurer(bool quick) : quick_(quick), ref_(1, 1, QImage::Format_RGB32) {
        ref_.setDotsPerMeterX(kDpm);
        ref_.setDotsPerMeterY(kDpm);
    }
    double TextWidth(const TReportFont& font, const std::string& text) override {
        Face& f = FaceOf(font);
        Box b;
        if (const QuickGlyphs* q = QuickFor(f, text); q && q->Measure(text, b)) return b.Advance * kMmPerPx;
        return f.Metrics.horizontalAdvance(QString::fromStdString(text)) * kMmPerPx;
    }
    double LineHeight(const TReportFont& font) override { return FaceOf(font).Metrics.height() * kMmPerPx; }
    double Ascent(const TReportFont& font) override { return FaceOf(font).Metrics.ascent() * kMmPerPx; }
    TInk Ink(const TReportFont& font, const std::string& text) override { return Extent(font, text).Ink; }
    TExtent Extent(const TReportFont& font, const std::string& text) override {
        Face& f = FaceOf(font);
        Box b;
        if (const QuickGlyphs* q = QuickFor(f, text); q && q->Measure(text, b)) return ToMm(f, b);
        auto it = f.Texts.find(text);
        if (it != f.Texts.end()) return it->second;
        constexpr size_t kMaxTexts = 16384; // the cache starts afresh when it grows too large
        if (f.Texts.size() >= kMaxTexts) f.Texts.clear();
        return f.Texts.emplace(text, ToMm(f, Shaped(f.Metrics, QString::fromStdString(text)))).first->second;
    }

private:
    static constexpr int kDpm = 47244; // 1200 dpi
    static constexpr double kMmPerPx = 1000.0 / kDpm;

    // Advance and ink in reference pixels; top and bottom from the baseline, as the font engine
    // gives them: the ink's for the whole line, the outlines' own (nothing when both are 0).
    struct Box {
        double Advance = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
        double OutlineTop = 0, OutlineBottom = 0;
    };
    // The text as the shaper measures it.
    static Box Shaped(const QFontMetricsF& m, const QString& s) {
        const QRectF r = m.boundingRect(s), o = m.tightBoundingRect(s);
        return {m.horizontalAdvance(s), r.left(), r.right(), r.top(), r.bottom(), o.top(), o.bottom()};
    }

    // Texts made only of digits, blanks and the signs of numbers, dates and times (most of a report's
    // cells, and nearly all of its distinct ones) are put together from their glyphs: each glyph's
    // advance and box, and the face's adjustment for each pair, taken from the shaper once per face.
    // The advance comes out exactly as the shaper's. The shaper places each glyph's box (whole pixels)
    // at its pen position rounded up, so the ink is widened by one pixel on each side: it always holds
    // the shaper's and is at most two pixels wider, which only ever cuts a text whose ink lies within
    // a pixel of its box's edge (the cut changes no pixel then). A face where this does not hold for
    // every pair and a sample of longer texts measures everything through the shaper.
    class QuickGlyphs {
    public:
        static constexpr const char* kChars = kNumberChars;
        static constexpr int kCount = kNumberCharCount;
        static constexpr double kSlack = 1;

        // True when every character of the text is one of the set.
        static bool Covers(const std::string& text) {
            if (text.empty()) return false;
            for (const char ch : text)
                if (NumberCharIndex(ch) < 0) return false;
            return true;
        }
        explicit QuickGlyphs(const QFontMetricsF& m) {
            for (int i = 0; i < kCount; ++i) {
                glyphs_[i] = Shaped(m, QString(QChar(kChars[i])));
                blank_[i] = glyphs_[i].OutlineTop == 0 && glyphs_[i].OutlineBottom == 0;
            }
            for (int a = 0; a < kCount; ++a)
                for (int b = 0; b < kCount; ++b)
                    pairs_[a][b] = m.horizontalAdvance(QString::fromLatin1(std::string{kChars[a], kChars[b]})) -
                                   glyphs_[a].Advance - glyphs_[b].Advance;
            on_ = true;
            for (const std::string& t : NumberCheckTexts())
                if (on_) on_ = Agrees(m, t);
        }
        // False when the text has a character outside the set (or the face measures by the shaper).
        bool Measure(const std::string& text, Box& out) const {
            if (!on_ || text.empty()) return false;
            double pen = 0, left = 0, right = 0, top = 0, bottom = 0, outlineTop = 0, outlineBottom = 0;
            bool outlined = false;
            int prev = -1;
            for (const char ch : text) {
                const int i = NumberCharIndex(ch);
                if (i < 0) return false;
                if (prev >= 0) pen += glyphs_[prev].Advance + pairs_[prev][i];
                const Box& g = glyphs_[i];
                if (prev < 0) {
                    left = pen + g.Left, right = pen + g.Right, top = g.Top, bottom = g.Bottom;
                } else {
                    left = std::min(left, pen + g.Left), right = std::max(right, pen + g.Right);
                    top = std::min(top, g.Top), bottom = std::max(bottom, g.Bottom);
                }
                // The blank's outline is nothing: it leaves the others' as they are.
                if (!blank_[i]) {
                    outlineTop = outlined ? std::min(outlineTop, g.OutlineTop) : g.OutlineTop;
                    outlineBottom = outlined ? std::max(outlineBottom, g.OutlineBottom) : g.OutlineBottom;
                    outlined = true;
                }
                prev = i;
            }
            out = {pen + glyphs_[prev].Advance, left - kSlack, right + kSlack, top, bottom, outlineTop, outlineBottom};
            return true;
        }

    private:
        bool Agrees(const QFontMetricsF& m, const std::string& text) const {
            Box b;
            if (!Measure(text, b)) return false;
            const Box s = Shaped(m, QString::fromLatin1(text));
            return b.Advance == s.Advance && b.Left <= s.Left && b.Right >= s.Right && s.Left - b.Left <= 2 * kSlack &&
                   b.Right - s.Right <= 2 * kSlack && b.Top == s.Top && b.Bottom == s.Bottom &&
                   b.OutlineTop == s.OutlineTop && b.OutlineBottom == s.OutlineBottom;
        }
        bool on_ = false;
        bool blank_[kCount] = {};
        Box glyphs_[kCount];
        double pairs_[kCount][kCount];
    };

    struct Face {
        TReportFont Font; // colour aside
        QFontMetricsF Metrics;
        std::unordered_map<std::string, TExtent> Texts;
        std::shared_ptr<const QuickGlyphs> Quick; // looked up at the first text the set covers
        bool QuickLooked = false;
    };
    // The glyphs of a face are taken from the shaper, and checked, once for the whole process (a
    // measurer lives for one run of a report), and only for faces that print a text of the set.
    const QuickGlyphs* QuickFor(Face& f, const std::string& text) {
        if (!quick_ || !QuickGlyphs::Covers(text)) return nullptr;
        if (!f.QuickLooked) {
            f.QuickLooked = true;
            static std::mutex lock;
            static std::vector<std::pair<TReportFont, std::shared_ptr<const QuickGlyphs>>> known;
            std::lock_guard<std::mutex> hold(lock);
            for (auto& [font, glyphs] : known)
                if (SameFace(font, f.Font)) f.Quick = glyphs;
            if (!f.Quick) {
                constexpr size_t kMaxFaces = 64; // starts afresh beyond (faces in use keep theirs)
                if (known.size() >= kMaxFaces) known.clear();
                f.Quick = std::make_shared<const QuickGlyphs>(f.Metrics);
                known.emplace_back(f.Font, f.Quick);
            }
        }
        return f.Quick.get();
    }

    static bool SameFace(const TReportFont& a, const TReportFont& b) {
        return a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
               a.Name == b.Name;
    }
    Face& FaceOf(const TReportFont& font) {
        if (last_ && SameFace(last_->Font, font)) return *last_;
        for (auto& f : faces_)
            if (SameFace(f->Font, font)) return *(last_ = f.get());
        faces_.push_back(std::make_unique<Face>(Face{font, QFontMetricsF(MakeQFont(font, font.Size), &ref_), {}, {}}));
        return *(last_ = faces_.back().get());
    }
    // Tops and bottoms from the line's top, which lies one ascent above the baseline.
    static TExtent ToMm(const Face& f, const Box& b) {
        const double ascent = f.Metrics.ascent();
        TExtent e{b.Advance * kMmPerPx,
                  {b.Left * kMmPerPx, b.Right * kMmPerPx, (ascent + b.Top) * kMmPerPx, (ascent + b.Bottom) * kMmPerPx}};
        if (b.OutlineTop != 0 || b.OutlineBottom != 0)
            e.OutlineTop = (ascent + b.OutlineTop) * kMmPerPx, e.OutlineBottom = (ascent + b.OutlineBottom) * kMmPerPx;
        return e;
    }

    bool quick_;
    QImage ref_;
    std::vector<std::unique_ptr<Face>> faces_;
    Face* last_ = nullptr;
};

} // namespace

std::unique_ptr<TTextMeasurer> CreateQtMeasurer(bool quickGlyphs) {
    return std::make_unique<QtMeasurer>(quickGlyphs);
}

} // namespace rpt
