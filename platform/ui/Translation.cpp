/*
 * Implements the language dispatcher and the per-window translation components. Each dispatcher
 * registers itself in a process-wide list, and the first one still alive is Main. A dispatcher
 * holds the active language and the dialog captions, and keeps raw pointers to its bound TsiLang
 * objects. Binding, unbinding and destruction on either side clear the other side's pointer. A
 * language change walks the bound components, and each one looks up its window's children by
 * objectName and sets the row's text. A single installed QTranslator, kept separately, carries
 * Qt's own catalogue.
 */
#include "platform/ui/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <utility>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <algorithm>

#include <QWidget>

namespace ui {

// The standard dialog captions in Portuguese, Spanish and English, as the module's windows carry them.
const std::map<std::string, TLangTexts>& StandardDialogCaptions() {
    // Each row lists languages 1, 2 and 3 in that order. The table is a function-local static,
    // built on the first call.
    static const std::map<std::string, TLangTexts> t = {
        {"Warning", {"Warning", "Advertencia", "Warning"}},
        {"Error", {"Error", "Error", "Error"}},
        {"Information", {"Information", "Información", "Information"}},
        {"Confirm", {"Confirm", "Confirmar", "Confirm"}},
        {"Yes", {"&Yes", "&Sí", "&Yes"}},
        {"No", {"&No", "&No", "&No"}},
        {"OK", {"OK", "OK", "OK"}},
        {"Cancel", {"Cancel", "Cancelar", "Cancel"}},
        {"Abort", {"&Abort", "&Abortar", "&Abort"}},
        {"Retry", {"&Retry", "&Reintente", "&Retry"}},
        {"Ignore", {"&Ignore", "&Pasar por alto", "&Ignore"}},
        {"All", {"&All", "&Todo", "&All"}},
        {"No To All", {"N&o to All", "N&o a todo", "N&o to All"}},
        {"Yes To All", {"Yes to &All", "Sí &a todo", "Yes to &All"}},
        {"Help", {"&Help", "&Ayudar", "&Help"}},
    };
    return t;
}

namespace {

std::vector<TsiLangDispatcher*>& dispatchers() {
    static std::vector<TsiLangDispatcher*> d;
    return d;
}

} // namespace

TsiLangDispatcher::TsiLangDispatcher(std::string name)
    : name_(std::move(name)), dialogCaptions_(StandardDialogCaptions()) {
    dispatchers().push_back(this);
}

TsiLangDispatcher::~TsiLangDispatcher() {
    // Clearing each bound component's pointer keeps that component's later SetDispatcher or
    // destructor from calling Unbind on a dispatcher that no longer exists.
    for (TsiLang* c : bound_) c->dispatcher_ = nullptr;
    auto& d = dispatchers();
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
}

TsiLangDispatcher* TsiLangDispatcher::Main() {
    auto& d = dispatchers();
    return d.empty() ? nullptr : d.front();
}

void TsiLangDispatcher::SetLangNames(std::vector<std::string> names) {
    if (names.empty()) return;
    langNames_ = std::move(names);
    // An active number beyond the new count falls back to 1. Example: active 3 with the names cut
    // to two gives active 1.
    if (active_ > NumOfLanguages()) active_ = 1;
}

void TsiLangDispatcher::SetActiveLanguage(int language) {
    if (language < 1 || language > NumOfLanguages()) return;
    active_ = language;
    // The loop runs over a copy of bound_, so it stays valid if the bindings change while
    // components translate.
    for (TsiLang* c : std::vector<TsiLang*>(bound_)) c->Translate(active_);
}

void TsiLangDispatcher::SetDialogCaption(const std::string& key, TLangTexts texts) {
    dialogCaptions_[key] = std::move(texts);
}

std::string TsiLangDispatcher::DialogCaption(const std::string& key) const {
    auto it = dialogCaptions_.find(key);
    return it == dialogCaptions_.end() ? key : TsiLang::Pick(it->second, active_);
}

void TsiLangDispatcher::Bind(TsiLang* c) {
    if (std::find(bound_.begin(), bound_.end(), c) == bound_.end()) bound_.push_back(c);
}

void TsiLangDispatcher::Unbind(TsiLang* c) { bound_.erase(std::remove(bound_.begin(), bound_.end(), c), bound_.end()); }

std::string DialogCaption(const std::string& key) {
    if (auto* d = TsiLangDispatcher::Main()) return d->DialogCaption(key);
    const auto& t = StandardDialogCaptions();
    auto it = t.find(key);
    // Without any dispatcher the built-in text of language 1 is used, for example "Advertencia"
    // for "Warning".
    return it == t.end() ? key : TsiLang::Pick(it->second, 1);
}

TsiLang::TsiLang(QWidget* form, std::string formClassName) : form_(form), formClass_(std::move(formClassName)) {
    // When no class name is given and the form is a TForm, its ClassName is used, so that Find can
    // match the window by class.
    if (formClass_.empty())
        if (auto* f = dynamic_cast<TForm*>(form)) formClass_ = f->ClassName();
}

TsiLang::~TsiLang() { SetDispatcher(nullptr); }

void TsiLang::SetDispatcher(TsiLangDispatcher* d) {
    if (dispatcher_ == d) return;
    if (dispatcher_) dispatcher_->Unbind(this);
    dispatcher_ = d;
    if (!d) return;
    d->Bind(this);
    // On binding, the component's own dialog captions overwrite the dispatcher's rows with the
    // same keys. The window is then translated at once into the dispatcher's active language.
    for (const auto& [k, v] : dialogCaptions_) d->SetDialogCaption(k, v);
    Translate(d->ActiveLanguage());
}

void TsiLang::AddDialogCaption(const std::string& key, TLangTexts texts) {
    dialogCaptions_[key] = texts;
    if (dispatcher_) dispatcher_->SetDialogCaption(key, std::move(texts));
}

std::string TsiLang::Pick(const TLangTexts& texts, int language) {
    if (texts.empty()) return {};
    // A language below 1, or beyond the row's length, falls back to the first text. Example: a row
    // of two texts asked for language 3 gives texts[0].
    const size_t i = language >= 1 ? static_cast<size_t>(language - 1) : 0;
    return i < texts.size() ? texts[i] : texts.front();
}

QObject* TsiLang::Find(const std::string& name) const {
    if (!form_) return nullptr;
    // Otherwise the first descendant whose objectName matches is used, since findChild searches
    // recursively.
    if (name == formClass_ || name == NameOf(form_)) return form_;
    return form_->findChild<QObject*>(Q(name));
}

void TsiLang::Translate(int language) {
    language_ = language;
    // Names that match no object are skipped without error.
    for (const auto& [k, v] : captions_)
        if (QObject* o = Find(k)) SetCaption(o, Pick(v, language));
    for (const auto& [k, v] : hints_)
        if (QObject* o = Find(k)) SetHint(o, Pick(v, language));
}

namespace {
QTranslator*& qtCatalogue() {
    static QTranslator* t = nullptr;
    return t;
}
} // namespace

bool LoadQtTranslations(int language) {
    static const char* const kLocales[] = {"pt_BR", "es", "en"};
    // A QCoreApplication must exist, because the translator is installed into it.
    if (language < 1 || language > 3 || !QCoreApplication::instance()) return false;
    auto t = std::make_unique<QTranslator>();
    const bool found = t->load(QLocale(QString::fromLatin1(kLocales[language - 1])), QStringLiteral("qtbase"),
                               QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The old catalogue comes out even when the new one is not found, so a failed load leaves Qt
    // with its English texts.
    UnloadQtTranslations();
    if (!found) return false;
    QCoreApplication::installTranslator(t.get());
    // Ownership passes to the static pointer, and UnloadQtTranslations deletes it.
    qtCatalogue() = t.release();
    return true;
}

void UnloadQtTranslations() {
    // exchange clears the pointer first, so a second call finds nothing and does nothing.
    if (QTranslator* t = std::exchange(qtCatalogue(), nullptr)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace ui
