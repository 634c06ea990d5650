#pragma once
// The translation dispatcher and its per-window translation components. Languages are numbered from 1
// (1 Portuguese, 2 Spanish, 3 English); a table row holds one text per language, keyed by the
// component name within a section ("captions", "hints", "dialog captions").
#include <map>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace ui {

class TsiLang;

// One row of texts, one per language (index 0 = language 1).
using TLangTexts = std::vector<std::string>;

class TsiLangDispatcher {
public:
    explicit TsiLangDispatcher(std::string name = "siLangDispatcher_Main");
    ~TsiLangDispatcher();
    TsiLangDispatcher(const TsiLangDispatcher&) = delete;
    TsiLangDispatcher& operator=(const TsiLangDispatcher&) = delete;

    const std::string& Name() const { return name_; }
    int NumOfLanguages() const { return static_cast<int>(langNames_.size()); }
    const std::vector<std::string>& LangNames() const { return langNames_; }
    void SetLangNames(std::vector<std::string> names);
    std::string Language() const { return langNames_.at(active_ - 1); }

    int ActiveLanguage() const { return active_; }
    // Selects a language and re-translates every bound component. A number outside
    // 1..NumOfLanguages names no language and leaves the active one unchanged.
    void SetActiveLanguage(int language);

    // Standard dialog captions ("Warning", "Yes", "Cancel", ...) of the message boxes.
    void SetDialogCaption(const std::string& key, TLangTexts texts);
    // The caption in the active language; the key itself when unknown.
    std::string DialogCaption(const std::string& key) const;

    // The module's dispatcher: the first one created and still alive (nullptr when none).
    static TsiLangDispatcher* Main();

private:
    friend class TsiLang;
    void Bind(TsiLang* c);
    void Unbind(TsiLang* c);

    std::string name_;
    std::vector<std::string> langNames_{"Portuguese", "Spanish", "English"};
    int active_ = 1;
    std::map<std::string, TLangTexts> dialogCaptions_;
    std::vector<TsiLang*> bound_;
};

// A window's translation component: texts by component name; applied to the window's components
// (objectName) whenever the dispatcher's language changes and when bound. The window itself is
// found under its class name or its own name.
class TsiLang {
public:
    explicit TsiLang(QWidget* form, std::string formClassName = {});
    ~TsiLang();
    TsiLang(const TsiLang&) = delete;
    TsiLang& operator=(const TsiLang&) = delete;

    // Binds to a dispatcher (nullptr unbinds) and translates at once.
    void SetDispatcher(TsiLangDispatcher* d);
    TsiLangDispatcher* Dispatcher() const { return dispatcher_; }

    void AddCaption(const std::string& component, TLangTexts texts) { captions_[component] = std::move(texts); }
    void AddHint(const std::string& component, TLangTexts texts) { hints_[component] = std::move(texts); }
    // Dialog-caption rows are handed to the dispatcher when bound.
    void AddDialogCaption(const std::string& key, TLangTexts texts);

    // The text of a row in the active language (language 1 when the row lacks that language).
    static std::string Pick(const TLangTexts& texts, int language);
    // Applies the captions and hints of a language to the window's components.
    void Translate(int language);
    int Language() const { return language_; }

private:
    friend class TsiLangDispatcher;
    QObject* Find(const std::string& name) const;

    QWidget* form_;
    std::string formClass_;
    TsiLangDispatcher* dispatcher_ = nullptr;
    std::map<std::string, TLangTexts> captions_, hints_, dialogCaptions_;
    int language_ = 1;
};

// The standard dialog captions (key -> one text per language), as every window's translation table
// carries them and the dispatcher starts with.
const std::map<std::string, TLangTexts>& StandardDialogCaptions();

// Qt's own texts (print, page setup and file dialogs, standard buttons) in a language numbered as
// the dispatcher's: 1 Portuguese (Brazil), 2 Spanish, 3 English, read from the translations folder
// of the Qt that runs. The catalogue of the language before is taken out first; without a catalogue
// Qt keeps its English texts. False when none was loaded (also for a number outside 1..3).
bool LoadQtTranslations(int language);
// Takes the catalogue out of the application again (before the module unloads: the application
// object outlives it).
void UnloadQtTranslations();

// A standard dialog caption in the module dispatcher's active language; without a dispatcher, the
// built-in caption of language 1. The key itself when unknown.
std::string DialogCaption(const std::string& key);

} // namespace ui
