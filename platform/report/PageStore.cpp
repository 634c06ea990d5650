/*
 * Keeps preview pages: Add holds the first pagesInMemory_ pages in memory_, then serializes each
 * later page with QDataStream and appends it to a scratch file, recording where it starts in
 * offsets_. Get returns in-memory pages directly and decodes a spilled page from the bytes between
 * its offset and the next one (or the file's end) into loaded_, a one-page cache keyed by
 * loadedIndex_. Pictures never go into the file: ImageId keeps each in images_ and the stream
 * holds only its index, so images_ must stay as long as the file does. Clear resets all of this
 * state together.
 */
#include "platform/report/PageStore.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <QBuffer>
#include <QDataStream>

namespace rpt {

namespace {
// Written as one byte before each item's fields; Get switches on it, and any other value makes it
// throw.
enum Tag : quint8 { tText = 1, tLine, tRect, tImage };

void WriteStr(QDataStream& s, const std::string& v) {
    // QByteArray's stream operator writes a length before the bytes, which ReadStr reads back; the
    // bytes go through unchanged, with no text conversion.
    s << QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}
std::string ReadStr(QDataStream& s) {
    QByteArray b;
    s >> b;
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
} // namespace

// Clamped to at least 1, so the first page is always held in memory.
TPageStore::TPageStore(int pagesInMemory) : pagesInMemory_(pagesInMemory < 1 ? 1 : pagesInMemory) {}
TPageStore::~TPageStore() = default;

void TPageStore::Clear() {
    memory_.clear();
    offsets_.clear();
    images_.clear();
    byKey_.clear();
    file_.reset();
    loaded_ = TPage{};
    // Resetting loadedIndex_ keeps Get from returning a page decoded before Clear.
    loadedIndex_ = -1;
}

int TPageStore::ImageId(const QImage& img) {
    // cacheKey identifies the shared data of a QImage, so copies of one picture are found here
    // without comparing pixels.
    if (auto it = byKey_.find(img.cacheKey()); it != byKey_.end()) return it->second;
    // A picture loaded again for every page (a logo) is the same picture: compare with the latest ones.
    int id = -1;
    // Compares pixels with up to four of the latest stored pictures: with 10 stored, it checks
    // indices 9, 8, 7 and 6.
    for (size_t back = 0; back < 4 && back < images_.size() && id < 0; ++back) {
        const size_t i = images_.size() - 1 - back;
        if (images_[i] == img) id = static_cast<int>(i);
    }
    if (id < 0) {
        images_.push_back(img);
        id = static_cast<int>(images_.size() - 1);
    }
    // The key is recorded whether the picture was matched or added, so the next copy takes the
    // fast path.
    byKey_[img.cacheKey()] = id;
    return id;
}

void TPageStore::Add(TPage&& page) {
    // Pages stay in memory only until the first spill; after that every page goes to the file, so
    // memory_ holds indices 0..n-1 and offsets_ the rest, in order, as Count and Get assume.
    if (static_cast<int>(memory_.size()) < pagesInMemory_ && offsets_.empty()) {
        memory_.push_back(std::move(page));
        return;
    }
    if (!file_) {
        // Nameless: the open file lives as long as the store holds it, and nothing is left in the
        // folder however the process ends.
        file_ = std::make_unique<rtl::TScratchFile>();
    }
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        // The field order here must match Get's reads exactly; colours and counts go out as
        // fixed-width integers.
        s << qint32(page.PageNo) << page.Width << page.Height << quint32(page.Fonts.size());
        for (const TReportFont& f : page.Fonts) {
            WriteStr(s, f.Name);
            s << f.Size << f.Bold << f.Italic << f.Underline << quint32(f.Color);
        }
        s << quint32(page.Items.size());
        for (const TPageItem& item : page.Items) {
            if (auto* t = std::get_if<TPageText>(&item)) {
                s << quint8(tText) << t->X << t->Y << t->W << t->H;
                WriteStr(s, t->Text);
                s << qint32(t->Font) << quint8(t->Alignment) << quint32(t->Background) << t->Clip
                  << t->WordWrap << t->InkTop << t->InkBottom << qint32(t->BaselineFont);
            } else if (auto* l = std::get_if<TPageLine>(&item)) {
                s << quint8(tLine) << l->X1 << l->Y1 << l->X2 << l->Y2 << l->Weight << quint32(l->Color);
            } else if (auto* r = std::get_if<TPageRect>(&item)) {
                s << quint8(tRect) << r->X << r->Y << r->W << r->H << r->PenWidth << quint32(r->PenColor)
                  << quint32(r->Brush);
            } else if (auto* im = std::get_if<TPageImage>(&item)) {
                // The picture itself stays in images_; the stream holds only its index.
                s << quint8(tImage) << im->X << im->Y << im->W << im->H << qint32(ImageId(im->Image))
                  << im->Stretch << im->MaintainAspectRatio << im->Center << im->Sharp;
            }
        }
    }
    // A page starts at the file's size before the append: pages of 120 and 80 bytes get offsets 0
    // and 120, and Get reads the second from 120 up to the file's size, 200.
    const qint64 at = static_cast<qint64>(file_->Size());
    file_->Append(bytes.constData(), static_cast<size_t>(bytes.size()));
    offsets_.push_back(at);
}

const TPage& TPageStore::Get(int index) {
    if (index < 0 || index >= Count()) throw rtl::EInvalidArgument("Page index out of range");
    if (index < static_cast<int>(memory_.size())) return memory_[static_cast<size_t>(index)];
    // Only the most recently decoded spilled page is cached, so a Get of another spilled page
    // replaces loaded_ and invalidates the reference returned before.
    if (index == loadedIndex_) return loaded_;
    // Spilled pages are numbered after the in-memory ones: with 64 in memory, index 70 is
    // offsets_[6].
    const size_t k = static_cast<size_t>(index) - memory_.size();
    const qint64 from = offsets_[k];
    const qint64 to = k + 1 < offsets_.size() ? offsets_[k + 1] : static_cast<qint64>(file_->Size());
    QByteArray bytes(to - from, Qt::Uninitialized);
    file_->ReadAt(static_cast<unsigned long long>(from), bytes.data(), static_cast<size_t>(bytes.size()));

    QDataStream s(bytes);
    TPage p;
    qint32 pageNo = 0;
    quint32 fonts = 0, items = 0;
    s >> pageNo >> p.Width >> p.Height >> fonts;
    p.PageNo = pageNo;
    for (quint32 i = 0; i < fonts; ++i) {
        TReportFont f;
        f.Name = ReadStr(s);
        quint32 color = 0;
        s >> f.Size >> f.Bold >> f.Italic >> f.Underline >> color;
        f.Color = color;
        p.Fonts.push_back(f);
    }
    s >> items;
    p.Items.reserve(items);
    for (quint32 i = 0; i < items; ++i) {
        quint8 tag = 0;
        s >> tag;
        quint32 c1 = 0, c2 = 0;
        switch (tag) {
        case tText: {
            TPageText t;
            // baselineFont starts at -1, the same default TPageText uses.
            qint32 font = 0, baselineFont = -1;
            quint8 align = 0;
            s >> t.X >> t.Y >> t.W >> t.H;
            t.Text = ReadStr(s);
            s >> font >> align >> c1 >> t.Clip >> t.WordWrap >> t.InkTop >> t.InkBottom >> baselineFont;
            t.Font = font;
            t.BaselineFont = baselineFont;
            t.Alignment = static_cast<TAlignment>(align);
            t.Background = c1;
            p.Items.emplace_back(std::move(t));
            break;
        }
        case tLine: {
            TPageLine l;
            s >> l.X1 >> l.Y1 >> l.X2 >> l.Y2 >> l.Weight >> c1;
            l.Color = c1;
            p.Items.emplace_back(l);
            break;
        }
        case tRect: {
            TPageRect r;
            s >> r.X >> r.Y >> r.W >> r.H >> r.PenWidth >> c1 >> c2;
            r.PenColor = c1;
            r.Brush = c2;
            p.Items.emplace_back(r);
            break;
        }
        case tImage: {
            TPageImage im;
            qint32 id = 0;
            s >> im.X >> im.Y >> im.W >> im.H >> id >> im.Stretch >> im.MaintainAspectRatio >> im.Center >>
                im.Sharp;
            // An index outside images_ leaves the picture null.
            if (id >= 0 && id < static_cast<qint32>(images_.size()))
                im.Image = images_[static_cast<size_t>(id)];
            p.Items.emplace_back(std::move(im));
            break;
        }
        default:
            // The message names the scratch file's folder.
            throw rtl::EInOutError("Não foi possível ler um arquivo temporário da pasta \"" + file_->Folder() +
                                   "\": as páginas guardadas nele estão danificadas.");
        }
    }
    loaded_ = std::move(p);
    loadedIndex_ = index;
    return loaded_;
}

} // namespace rpt
