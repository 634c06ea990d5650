#pragma once
// The control suite's localizer: resource texts of the grids, editors and their menus by language,
// loaded from an INI file. Each section is one language, named by its language id or name
// ("[1046]", "[PTB]", "[Portuguese (Brazil)]"); each key is a resource name, its value the text.
#include <map>
#include <string>
#include <vector>

namespace ui {

class TcxLocalizer {
public:
    TcxLocalizer() = default;

    // Reads an INI file (rtl::TSettings: a regular file of at most 1 MiB, UTF-8 or Windows-1252, a BOM
    // decides). Raises rtl::EInOutError naming the file when it cannot be read; the texts stay as they were.
    void LoadFromFile(const std::string& path);
    // Reads INI text (as rtl::TSettings::Parse).
    void LoadFromText(const std::string& text);
    const std::string& FileName() const { return fileName_; }

    // The languages of the file, in file order.
    const std::vector<std::string>& Languages() const { return languages_; }
    int LanguageIndex() const { return languageIndex_; }
    // Selects a language by index (0-based); an index beyond the list is clamped to the last
    // language, a negative one to the first. No effect while the file names no language.
    void SetLanguageIndex(int index);
    std::string Language() const;

    bool Active() const { return active_; }
    void SetActive(bool a) { active_ = a; }

    // The text of a resource in the selected language when active; the built-in text otherwise.
    std::string Translate(const std::string& resource, const std::string& builtIn) const;

private:
    std::string fileName_;
    std::vector<std::string> languages_;
    std::map<std::string, std::map<std::string, std::string>> texts_; // language -> key -> text
    int languageIndex_ = -1;
    bool active_ = false;
};

} // namespace ui
