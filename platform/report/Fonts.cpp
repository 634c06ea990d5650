#include "platform/report/Fonts.h"

#include "platform/report/Paginator.h"
#include "platform/rtl/SysUtils.h"

#include <QFontMetricsF>
#include <QImage>

#include <map>
#include <tuple>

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
    QtMeasurer() : ref_(1, 1, QImage::Format_RGB32) {
        ref_.setDotsPerMeterX(kDpm);
        ref_.setDotsPerMeterY(kDpm);
    }
    double TextWidth(const TReportFont& font, const std::string& text) override {
        return Metrics(font).horizontalAdvance(QString::fromStdString(text)) * kMmPerPx;
    }
    double LineHeight(const TReportFont& font) override { return Metrics(font).height() * kMmPerPx; }
    TInk Ink(const TReportFont& font, const std::string& text) override {
        // The bounding rectangle covers at least every pixel the text paints, overhangs included;
        // its top is measured from the baseline, which lies one ascent below the line's top.
        QFontMetricsF& m = Metrics(font);
        const QRectF r = m.boundingRect(QString::fromStdString(text));
        return {r.left() * kMmPerPx, r.right() * kMmPerPx, (m.ascent() + r.top()) * kMmPerPx,
                (m.ascent() + r.bottom()) * kMmPerPx};
    }

private:
    static constexpr int kDpm = 47244; // 1200 dpi
    static constexpr double kMmPerPx = 1000.0 / kDpm;
    QFontMetricsF& Metrics(const TReportFont& f) {
        auto key = std::make_tuple(f.Name, f.Size, f.Bold, f.Italic, f.Underline);
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(key, QFontMetricsF(MakeQFont(f, f.Size), &ref_)).first;
        return it->second;
    }
    QImage ref_;
    std::map<std::tuple<std::string, double, bool, bool, bool>, QFontMetricsF> cache_;
};

} // namespace

std::unique_ptr<TTextMeasurer> CreateQtMeasurer() {
    return std::make_unique<QtMeasurer>();
}

} // namespace rpt
