/*
 * Registers a page's fonts by value and finds its text items, each by a linear pass over the
 * page's vectors.
 */
#include "platform/report/Page.h"

namespace rpt {

// Equal fonts share one slot; a new font is appended, so existing indices never move.
int TPage::FontIndex(const TReportFont& f) {
    for (size_t i = 0; i < Fonts.size(); ++i)
        if (Fonts[i] == f) return static_cast<int>(i);
    Fonts.push_back(f);
    return static_cast<int>(Fonts.size() - 1);
}

std::vector<const TPageText*> TPage::Texts() const {
    std::vector<const TPageText*> out;
    for (auto& it : Items)
        if (auto* t = std::get_if<TPageText>(&it)) out.push_back(t);
    return out;
}

const TPageText* TPage::FindText(const std::string& text) const {
    for (auto& it : Items)
        if (auto* t = std::get_if<TPageText>(&it); t && t->Text == text) return t;
    return nullptr;
}

} // namespace rpt
