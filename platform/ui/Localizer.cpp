#include "platform/ui/Localizer.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace ui {

void TcxLocalizer::LoadFromFile(const std::string& path) {
    rtl::TStringList lines;
    lines.LoadFromFile(path);
    LoadFromText(lines.Text());
    fileName_ = path;
}

void TcxLocalizer::LoadFromText(const std::string& text) {
    rtl::TStringList lines;
    lines.SetText(text);
    languages_.clear();
    texts_.clear();
    std::map<std::string, std::string>* section = nullptr;
    for (const std::string& raw : lines) {
        const std::string line = rtl::Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = rtl::Trim(line.substr(1, line.size() - 2));
            if (std::find(languages_.begin(), languages_.end(), name) == languages_.end()) languages_.push_back(name);
            section = &texts_[name];
            continue;
        }
        const auto eq = line.find('=');
        if (!section || eq == std::string::npos) continue;
        (*section)[rtl::Trim(line.substr(0, eq))] = rtl::Trim(line.substr(eq + 1));
    }
    languageIndex_ = languages_.empty() ? -1 : 0;
}

void TcxLocalizer::SetLanguageIndex(int index) {
    if (languages_.empty()) return;
    const int last = static_cast<int>(languages_.size()) - 1;
    languageIndex_ = std::clamp(index, 0, last);
}

std::string TcxLocalizer::Language() const {
    return languageIndex_ < 0 ? std::string() : languages_[static_cast<size_t>(languageIndex_)];
}

std::string TcxLocalizer::Translate(const std::string& resource, const std::string& builtIn) const {
    if (!active_ || languageIndex_ < 0) return builtIn;
    auto s = texts_.find(languages_[static_cast<size_t>(languageIndex_)]);
    if (s == texts_.end()) return builtIn;
    auto t = s->second.find(resource);
    return t == s->second.end() ? builtIn : t->second;
}

} // namespace ui
