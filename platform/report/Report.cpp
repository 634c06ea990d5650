/*
 * Keeps a report's bands in creation order, each owned by the report. Band creates a band of a
 * kind on first request and returns that same band afterwards, while AddSubDetail appends another
 * sub-detail on every call. FindComponent then searches every band's components by name.
 */
#include "platform/report/Report.h"

#include "platform/rtl/SysUtils.h"

namespace rpt {

TppBand::TppBand(TppReport& report, TppBandKind kind, std::string name)
    : report_(report), kind_(kind), name_(std::move(name)) {}

bool TppImage::LoadFromData(const std::vector<uint8_t>& bytes) {
    // Cleared first, so empty or unreadable bytes leave a null picture rather than the one loaded
    // before.
    Picture = QImage();
    if (bytes.empty()) return false;
    return Picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
}

TppReport::~TppReport() = default;

static const char* KindName(TppBandKind k) {
    switch (k) {
    case TppBandKind::Title:
        return "Title";
    case TppBandKind::Header:
        return "Header";
    case TppBandKind::Detail:
        return "Detail";
    case TppBandKind::SubDetail:
        return "SubDetail";
    case TppBandKind::Summary:
        return "Summary";
    case TppBandKind::Footer:
        return "Footer";
    }
    return "";
}

TppBand* TppReport::FindBand(TppBandKind kind) const {
    for (auto& b : bands_)
        if (b->Kind() == kind) return b.get();
    return nullptr;
}

TppBand& TppReport::Band(TppBandKind kind) {
    // Returns the first sub-detail if any exists, else adds one named "SubDetail".
    if (kind == TppBandKind::SubDetail) {
        if (auto* b = FindBand(kind)) return *b;
        return AddSubDetail("SubDetail");
    }
    if (auto* b = FindBand(kind)) return *b;
    bands_.push_back(std::make_unique<TppBand>(*this, kind, KindName(kind)));
    return *bands_.back();
}

TppBand& TppReport::AddSubDetail(const std::string& name) {
    bands_.push_back(std::make_unique<TppBand>(*this, TppBandKind::SubDetail, name));
    return *bands_.back();
}

TppComponent* TppReport::FindComponent(const std::string& name) const {
    // Bands are searched in creation order, then components in the order they were added: the
    // first case-insensitive match wins, so a later duplicate name is never found.
    for (auto& b : bands_)
        for (auto& c : b->Components())
            if (rtl::SameText(c->Name, name)) return c.get();
    return nullptr;
}

} // namespace rpt
