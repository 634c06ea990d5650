#include "platform/report/Renderer.h"

#include "platform/report/Fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rpt {

// A one-line text as the painter lays it out for drawText (left-aligned from the line's top-left
// corner, trailing blanks counted), kept as its glyph runs; Plain is false for a text the painter must
// draw itself (controls, right-to-left, lines of its own).
struct TRunCache::Impl {
    struct Text {
        QList<QGlyphRun> Runs;
        double Advance = 0;
        bool Plain = false;
    };

    // The characters a face's texts of numbers, dates and times are put together from.
    static constexpr const char* kChars = kNumberChars;
    static constexpr int kCount = kNumberCharCount;

    struct Face {
        QFont Font; // as resolved for the device
        int DpiX = 0, DpiY = 0;
        bool Decorated = false; // underlined, struck out: drawn by the painter
        std::unordered_map<std::string, Text> Texts;
        // Put together from glyphs: each character's glyph (none for one that draws nothing) and
        // advance, and the adjustment of each pair, taken from the layout and checked against it.
        bool Composes = false;
        QRawFont Raw;
        double Baseline = 0;
        std::array<quint32, kCount> Glyph{};
        std::array<bool, kCount> Inked{};
        std::array<double, kCount> Advance{};
        double Pair[kCount][kCount] = {};
    };
    std::vector<std::unique_ptr<Face>> Faces;

    static Text LayOut(const QString& s, const QFont& font, QPaintDevice* device, Qt::LayoutDirection dir) {
        Text t;
        for (const QChar c : s) {
            const QChar::Direction d = c.direction();
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || d == QChar::DirR ||
                d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI ||
                d == QChar::DirAN || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return t;
        }
        // Without right-to-left characters a painter's automatic direction is left to right.
        if (dir == Qt::RightToLeft || s.isEmpty()) return t;
        QTextLayout layout(s, font, device);
        QTextOption option;
        option.setTextDirection(dir);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return t;
        }
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        const bool whole = line.textLength() == s.size();
        layout.endLayout();
        if (!whole) return t;
        t.Advance = line.horizontalAdvance();
        t.Runs = layout.glyphRuns();
        t.Plain = true;
        return t;
    }

    // The text's glyphs put together; false when a character is not of the set.
    static bool Compose(const Face& f, const std::string& text, Text& out) {
        if (!f.Composes || text.empty()) return false;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(static_cast<qsizetype>(text.size()));
        positions.reserve(static_cast<qsizetype>(text.size()));
        double pen = 0;
        int prev = -1;
        for (const char ch : text) {
            const int i = NumberCharIndex(ch);
            if (i < 0) return false;
            if (prev >= 0) pen += f.Advance[static_cast<size_t>(prev)] + f.Pair[prev][i];
            if (f.Inked[static_cast<size_t>(i)]) {
                glyphs.push_back(f.Glyph[static_cast<size_t>(i)]);
                positions.push_back(QPointF(pen, f.Baseline));
            }
            prev = i;
        }
        out.Advance = pen + f.Advance[static_cast<size_t>(prev)];
        out.Runs.clear();
        out.Plain = true;
        if (glyphs.isEmpty()) return true;
        QGlyphRun run;
        run.setRawFont(f.Raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        out.Runs.push_back(std::move(run));
        return true;
    }

    static bool Same(const Text& a, const Text& b) {
        if (a.Plain != b.Plain || a.Advance != b.Advance || a.Runs.size() != b.Runs.size()) return false;
        for (qsizetype i = 0; i < a.Runs.size(); ++i)
            if (a.Runs[i].glyphIndexes() != b.Runs[i].glyphIndexes() ||
                a.Runs[i].positions() != b.Runs[i].positions() || a.Runs[i].rawFont() != b.Runs[i].rawFont())
                return false;
        return true;
    }

    // Takes each character's glyph and each pair's adjustment from the layout, then checks every pair
    // and a fixed sample of longer texts: a face whose layout does not come out the same composes
    // nothing.
    static void LearnGlyphs(Face& f, QPaintDevice* device) {
        for (int i = 0; i < kCount; ++i) {
            const Text t = LayOut(QString(QChar(kChars[i])), f.Font, device, Qt::LeftToRight);
            if (!t.Plain || t.Runs.size() > 1) return;
            f.Advance[static_cast<size_t>(i)] = t.Advance;
            if (t.Runs.isEmpty() || t.Runs[0].glyphIndexes().isEmpty()) continue;
            const QGlyphRun& r = t.Runs[0];
            if (r.glyphIndexes().size() != 1 || r.positions()[0].x() != 0) return;
            if (!f.Raw.isValid()) {
                f.Raw = r.rawFont();
                f.Baseline = r.positions()[0].y();
            } else if (r.rawFont() != f.Raw || r.positions()[0].y() != f.Baseline) {
                return;
            }
            f.Glyph[static_cast<size_t>(i)] = r.glyphIndexes()[0];
            f.Inked[static_cast<size_t>(i)] = true;
        }
        if (!f.Raw.isValid()) return;
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kCount; ++b) {
                const QString pair = QString::fromLatin1(std::string{kChars[a], kChars[b]});
                const Text t = LayOut(pair, f.Font, device, Qt::LeftToRight);
                f.Pair[a][b] =
                    t.Advance - f.Advance[static_cast<size_t>(a)] - f.Advance[static_cast<size_t>(b)];
            }
        f.Composes = true;
        for (const std::string& text : NumberCheckTexts()) {
            Text composed;
            f.Composes = Compose(f, text, composed) &&
                         Same(composed, LayOut(QString::fromLatin1(text), f.Font, device, Qt::LeftToRight));
            if (!f.Composes) break;
        }
    }

    Face& FaceOf(const QFont& font, QPaintDevice* device) {
        const int dx = device ? device->logicalDpiX() : 0, dy = device ? device->logicalDpiY() : 0;
        for (auto& f : Faces)
            if (f->DpiX == dx && f->DpiY == dy && f->Font == font) return *f;
        auto f = std::make_unique<Face>();
        f->Font = font;
        f->DpiX = dx, f->DpiY = dy;
        f->Decorated = font.underline() || font.strikeOut() || font.overline();
        if (!f->Decorated) LearnGlyphs(*f, device);
        Faces.push_back(std::move(f));
        return *Faces.back();
    }

    // The text in the face, or nullptr when the painter must draw it.
    const Text* Find(Face& f, const std::string& text, QPaintDevice* device, Qt::LayoutDirection dir) {
        if (f.Decorated || dir == Qt::RightToLeft) return nullptr;
        if (Compose(f, text, composed_)) return &composed_;
        auto it = f.Texts.find(text);
        if (it == f.Texts.end()) {
            constexpr size_t kMaxTexts = 16384; // starts afresh when it grows too large
            if (f.Texts.size() >= kMaxTexts) f.Texts.clear();
            it = f.Texts.emplace(text, LayOut(QString::fromStdString(text), f.Font, device, dir)).first;
        }
        return it->second.Plain ? &it->second : nullptr;
    }

    int Drawn = 0;
    std::vector<QImage> Pictures;

private:
    Text composed_;
};

TRunCache::TRunCache() : impl_(std::make_unique<Impl>()) {}
TRunCache::~TRunCache() = default;
int TRunCache::Drawn() const {
    return impl_->Drawn;
}

const QImage& TRunCache::Picture(const QImage& im) {
    constexpr std::size_t kPictures = 16;
    for (const QImage& kept : impl_->Pictures)
        if (kept.cacheKey() == im.cacheKey() || kept == im) return kept;
    if (impl_->Pictures.size() < kPictures) impl_->Pictures.push_back(im);
    return im;
}

namespace {
QColor ToQColor(TColor c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

Qt::Alignment ToQt(TAlignment a) {
    switch (a) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}
// The dark pixels of a picture as one filled path of rectangles: a run of dark pixels in a row is one
// rectangle, and a run repeated in the rows under it grows downward instead of starting another.
void FillDarkRuns(QPainter& p, const QImage& image, QRectF target) {
    if (image.isNull()) return;
    // On a picture, every pixel of the image takes a whole number of device pixels, from a whole device
    // pixel on (centred in its box): bars and modules keep their exact proportions. Printers and PDF
    // take the exact size.
    if (p.device() && p.device()->devType() == QInternal::Image && !p.transform().isRotating()) {
        const QTransform& m = p.transform();
        auto inteiro = [](double escala) { return std::max(1.0, std::floor(escala + 1e-6)); };
        const double nx = inteiro(target.width() * m.m11() / image.width());
        const double ny = inteiro(target.height() * m.m22() / image.height());
        const double w = nx * image.width() / m.m11(), h = ny * image.height() / m.m22();
        QPointF at = m.map(target.center()) - QPointF(nx * image.width() / 2, ny * image.height() / 2);
        at = m.inverted().map(QPointF(std::round(at.x()), std::round(at.y())));
        target = QRectF(at, QSizeF(w, h));
    }
    const double sx = target.width() / image.width(), sy = target.height() / image.height();
    struct Run {
        int X0, X1, Y0, Y1;
    };
    std::vector<Run> open, done;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<Run> row;
        for (int x = 0; x < image.width();) {
            if (qGray(image.pixel(x, y)) >= 128) {
                ++x;
                continue;
            }
            int e = x;
            while (e < image.width() && qGray(image.pixel(e, y)) < 128)
                ++e;
            row.push_back({x, e, y, y + 1});
            x = e;
        }
        std::vector<Run> next;
        for (Run r : row) {
            auto same = std::find_if(open.begin(), open.end(),
                                     [&](const Run& o) { return o.X0 == r.X0 && o.X1 == r.X1 && o.Y1 == y; });
            if (same != open.end()) {
                r.Y0 = same->Y0;
                open.erase(same);
            }
            next.push_back(r);
        }
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Run& r : done)
        path.addRect(
            QRectF(target.x() + r.X0 * sx, target.y() + r.Y0 * sy, (r.X1 - r.X0) * sx, (r.Y1 - r.Y0) * sy));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, Qt::black);
}

} // namespace

void RenderPage(QPainter& p, const TPage& page, double k, QPointF o, TRunCache* run) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double deviceDpi = p.device() ? p.device()->logicalDpiY() : 96.0;
    // Point sizes are taken relative to the device's own resolution: scale them to ours.
    const double fontScale = (k * 25.4) / (deviceDpi > 0 ? deviceDpi : 96.0);
    std::vector<QFont> fonts;
    fonts.reserve(page.Fonts.size());
    for (const TReportFont& f : page.Fonts)
        fonts.push_back(MakeQFont(f, f.Size * fontScale));
    auto R = [&](double x, double y, double w, double h) {
        return QRectF(o.x() + x * k, o.y() + y * k, w * k, h * k);
    };
    auto penWidth = [&](double points) { return std::max(points * 25.4 / 72.0 * k, 1.0); };

    // The painter's font and text pen are set again only when they change (runs of cells share them).
    int textFont = -1;
    TColor textColor = clNone;
    bool textPen = false;
    auto textState = [&](const TPageText& t) {
        if (t.Font != textFont) {
            p.setFont(fonts[static_cast<size_t>(t.Font)]);
            textFont = t.Font;
        }
        const TColor color = page.Fonts[static_cast<size_t>(t.Font)].Color;
        if (!textPen || color != textColor) {
            p.setPen(ToQColor(color));
            textColor = color;
            textPen = true;
        }
    };
    auto flagsOf = [](const TPageText& t) {
        int flags = static_cast<int>(ToQt(t.Alignment) | Qt::AlignTop) | Qt::TextDontClip;
        // A one-line text is one line, whatever it holds.
        flags |= t.WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
        return flags;
    };
    // The faces of the page's fonts among the shaped texts', looked up at their first one-line text.
    std::vector<TRunCache::Impl::Face*> faces(run ? page.Fonts.size() : 0, nullptr);
    // Draws a text (its state set) in its box r, from its glyphs where they are kept.
    auto drawText = [&](const TPageText& t, const QRectF& r) {
        if (run && !t.WordWrap) {
            TRunCache::Impl& cache = run->Get();
            auto*& face = faces[static_cast<size_t>(t.Font)];
            if (!face) face = &cache.FaceOf(p.font(), p.device());
            if (const TRunCache::Impl::Text* s = cache.Find(*face, t.Text, p.device(), p.layoutDirection())) {
                double x = r.x();
                if (t.Alignment == TAlignment::taRightJustify)
                    x += r.width() - s->Advance;
                else if (t.Alignment == TAlignment::taCenter)
                    x += (r.width() - s->Advance) / 2;
                for (const QGlyphRun& glyphs : s->Runs)
                    p.drawGlyphRun(QPointF(x, r.y()), glyphs);
                ++cache.Drawn;
                return;
            }
        }
        p.drawText(r, flagsOf(t), QString::fromStdString(t.Text));
    };
    // Where a text is drawn in its box r: one that keeps another type's baseline lies lower by the
    // difference of the two ascents, both as this device makes them.
    std::vector<double> ascents(page.Fonts.size(), -1);
    auto ascentOf = [&](int font) {
        double& a = ascents[static_cast<size_t>(font)];
        if (a < 0) a = QFontMetricsF(fonts[static_cast<size_t>(font)], p.device()).ascent();
        return a;
    };
    auto placeOf = [&](const TPageText& t, const QRectF& r) {
        if (t.BaselineFont < 0 || t.BaselineFont == t.Font ||
            static_cast<size_t>(t.BaselineFont) >= fonts.size())
            return r;
        return r.translated(0, ascentOf(t.BaselineFont) - ascentOf(t.Font));
    };
    // A painter that came with a clip of its own (a widget's exposed area) keeps it around each cut.
    const bool outerClip = p.hasClipping();

    // Cut texts of one column (the same left edge and width) whose outlines stay inside their boxes'
    // height, a device pixel clear of top and bottom, need the cut only at the column's sides: they are
    // drawn together under one clip, the column's strip, where each would have had a clip of its own
    // (which a PDF or printer engine writes out in full every time). Their pixels are the same. A
    // column's texts wait until something is to be drawn where they lie, or anything but a text.
    struct CutColumn {
        double Left = 0, Width = 0; // of every box
        QRectF Bounds;              // the boxes together
        bool Downward = true;       // each box starts no higher than the one before
        double Tallest = 0;
        struct Text {
            const TPageText* T;
            QRectF Box, At; // its box, and where it is drawn
        };
        std::vector<Text> Texts;
        bool Covers(const QRectF& r) const {
            if (!Bounds.intersects(r)) return false;
            for (auto it = Texts.rbegin(); it != Texts.rend(); ++it) {
                if (it->Box.intersects(r)) return true;
                // Going down the page, the boxes before this one all end above r.
                if (Downward && it->Box.top() + Tallest <= r.top()) break;
            }
            return false;
        }
        void Add(const TPageText* t, const QRectF& r, const QRectF& at) {
            if (Texts.empty()) {
                Left = r.left(), Width = r.width(), Bounds = r;
            } else {
                Downward = Downward && r.top() >= Texts.back().Box.top();
                Bounds |= r;
            }
            Tallest = std::max(Tallest, r.height());
            Texts.push_back({t, r, at});
        }
    };
    std::vector<CutColumn> columns;
    // A device pixel's height in the painter's units.
    const double pixel = [&] {
        const QTransform m = p.deviceTransform();
        const double scale = std::hypot(m.m21(), m.m22());
        return scale > 0 ? 1.0 / scale : 1.0;
    }();
    auto drawColumn = [&](CutColumn& c) {
        p.setClipRect(c.Bounds);
        for (const CutColumn::Text& t : c.Texts) {
            textState(*t.T);
            drawText(*t.T, t.At);
        }
        p.setClipping(false);
    };
    // Draws the waiting columns that lie where r is, but the one at keep (whose place it follows).
    auto drawColumnsUnder = [&](const QRectF& r, size_t* keep = nullptr) {
        for (size_t i = 0; i < columns.size();) {
            if ((!keep || i != *keep) && columns[i].Covers(r)) {
                drawColumn(columns[i]);
                columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(i));
                if (keep && i < *keep) --*keep;
            } else {
                ++i;
            }
        }
    };
    auto drawAllColumns = [&] {
        for (CutColumn& c : columns)
            drawColumn(c);
        columns.clear();
    };

    for (const TPageItem& item : page.Items) {
        if (auto* t = std::get_if<TPageText>(&item)) {
            QRectF r = R(t->X, t->Y, t->W, t->H);
            const bool sidesOnly = t->Clip && !outerClip && !t->WordWrap && t->Background == clNone &&
                                   !t->Text.empty() && t->InkBottom >= t->InkTop && t->InkTop * k >= pixel &&
                                   (t->H - t->InkBottom) * k >= pixel;
            if (sidesOnly) {
                // Joins its column's waiting texts; other columns' texts where it lies go first.
                size_t own = 0;
                while (own < columns.size() &&
                       !(columns[own].Left == r.left() && columns[own].Width == r.width()))
                    ++own;
                if (own < columns.size()) {
                    drawColumnsUnder(r, &own);
                } else {
                    drawColumnsUnder(r);
                    columns.emplace_back();
                    own = columns.size() - 1;
                }
                columns[own].Add(t, r, placeOf(*t, r));
                continue;
            }
            drawColumnsUnder(r);
            if (t->Background != clNone) p.fillRect(r, ToQColor(t->Background));
            if (t->Text.empty()) continue;
            textState(*t);
            const QRectF at = placeOf(*t, r);
            if (t->Clip && !outerClip) {
                // Only the clip changes: setting and dropping it spares a restore of the whole state.
                p.setClipRect(r);
                drawText(*t, at);
                p.setClipping(false);
            } else if (t->Clip) {
                p.save();
                p.setClipRect(r, Qt::IntersectClip);
                drawText(*t, at);
                p.restore();
            } else {
                drawText(*t, at);
            }
            continue;
        }
        drawAllColumns();
        if (auto* l = std::get_if<TPageLine>(&item)) {
            textPen = false;
            QPen pen(ToQColor(l->Color));
            pen.setWidthF(penWidth(l->Weight));
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(QPointF(o.x() + l->X1 * k, o.y() + l->Y1 * k),
                       QPointF(o.x() + l->X2 * k, o.y() + l->Y2 * k));
        } else if (auto* rc = std::get_if<TPageRect>(&item)) {
            QRectF r = R(rc->X, rc->Y, rc->W, rc->H);
            if (rc->Brush != clNone) p.fillRect(r, ToQColor(rc->Brush));
            if (rc->PenWidth > 0 && rc->PenColor != clNone) {
                textPen = false;
                QPen pen(ToQColor(rc->PenColor));
                pen.setWidthF(penWidth(rc->PenWidth));
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
        } else if (auto* im = std::get_if<TPageImage>(&item)) {
            QRectF box = R(im->X, im->Y, im->W, im->H);
            QSizeF natural(im->Image.width() * k * 25.4 / 96.0, im->Image.height() * k * 25.4 / 96.0);
            QSizeF size = im->Stretch ? box.size() : natural;
            if (im->Stretch && im->MaintainAspectRatio)
                size = natural.scaled(box.size(), Qt::KeepAspectRatio);
            QPointF at = box.topLeft();
            if (im->Center)
                at += QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2);
            p.save();
            p.setClipRect(box);
            if (im->Sharp)
                FillDarkRuns(p, im->Image, QRectF(at, size));
            else
                p.drawImage(QRectF(at, size), run ? run->Picture(im->Image) : im->Image);
            p.restore();
        }
    }
    drawAllColumns();
    p.restore();
}

QImage RenderPageImage(const TPage& page, double dpi) {
    const double k = dpi / 25.4;
    QImage img(std::max(1, static_cast<int>(page.Width * k + 0.5)),
               std::max(1, static_cast<int>(page.Height * k + 0.5)), QImage::Format_RGB32);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    RenderPage(p, page, k);
    p.end();
    return img;
}

} // namespace rpt
