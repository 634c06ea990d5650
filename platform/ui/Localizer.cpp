/*
 * Keeps the localizer's texts by language. Both loaders fill the language list and a language ->
 * key -> text map through Fill, then select the first language. Translate looks in the selected
 * language's map and falls back to the built-in text.
 */
#include "platform/ui/Localizer.h"

#include "platform/rtl/SettingsFile.h"

#include <algorithm>

namespace ui {

namespace {

// Every section becomes a language, even one without entries, because texts[language] creates an
// empty map. Entries outside any section are dropped, and a repeated key keeps its last value.
void Fill(const rtl::TSettings& file, std::vector<std::string>& languages,
          std::map<std::string, std::map<std::string, std::string>>& texts) {
    languages = file.Sections();
    texts.clear();
    for (const std::string& language : languages) texts[language];
    for (const rtl::TSettingsEntry& e : file.Entries())
        if (!e.Section.empty()) texts[e.Section][e.Key] = e.Value;
}

} // namespace

void TcxLocalizer::LoadFromFile(const std::string& path) {
    // Read whole before anything changes: a file that cannot be read leaves the texts as they were.
    const rtl::TSettings file = rtl::TSettings::Load(path);
    Fill(file, languages_, texts_);
    // Each load resets the selection to the first language. When the file has no sections it is
    // set to -1, and Translate then returns the built-in texts.
    languageIndex_ = languages_.empty() ? -1 : 0;
    fileName_ = path;
}

void TcxLocalizer::LoadFromText(const std::string& text) {
    Fill(rtl::TSettings::Parse(text), languages_, texts_);
    languageIndex_ = languages_.empty() ? -1 : 0;
}

void TcxLocalizer::SetLanguageIndex(int index) {
    if (languages_.empty()) return;
    const int last = static_cast<int>(languages_.size()) - 1;
    languageIndex_ = std::clamp(index, 0, last);
}

std::string TcxLocalizer::Language() const {
    // At -1 there is no language to index, so an empty name is returned.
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
