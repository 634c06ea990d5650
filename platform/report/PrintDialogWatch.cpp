#include "platform/report/PrintDialogWatch.h"

#include "platform/report/Spooler.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rpt {

namespace {
TPrintDialogFn& DialogHook() {
    static TPrintDialogFn fn;
    return fn;
}

// The options the print dialog chose for the job, kept by the printer's engine as name and value, one
// after the other (Qt's CUPS support sends them with the job it makes itself). Qt 6.4.2 offers no
// public reading of them (its QCUPSSupport is private and keeps them under this engine key), and the
// job is ours to send, so the key is read here.
constexpr auto kDialogOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
} // namespace

QStringList DialogOptions(QPrinter& printer) {
    QPrintEngine* engine = printer.printEngine();
    return engine ? engine->property(kDialogOptions).toStringList() : QStringList();
}

namespace {
void SetDialogOptions(QPrinter& printer, const QStringList& options) {
    if (QPrintEngine* engine = printer.printEngine()) engine->setProperty(kDialogOptions, options);
}

// Where a printer prints, and what a print dialog sets for its job, as Qt's printer tells it.
struct TPrinterState {
    explicit TPrinterState(QPrinter& p)
        : Format(p.outputFormat()), Name(p.printerName()), File(p.outputFileName()), Duplex(p.duplex()),
          Color(p.colorMode()), Copies(p.copyCount()), Options(DialogOptions(p)) {}
    // The same destination: the same printer of the system, or the same file.
    bool SamePlace(const TPrinterState& o) const {
        return Format == o.Format && (Format == QPrinter::NativeFormat ? Name == o.Name : File == o.File);
    }
    QPrinter::OutputFormat Format;
    QString Name, File;
    QPrinter::DuplexMode Duplex;
    QPrinter::ColorMode Color;
    int Copies;
    QStringList Options;
};

// Puts a printer on a destination.
void PutOn(QPrinter& printer, const TPrinterState& to) {
    // (A file name set, even an empty one, sets the format: the name goes first.)
    printer.setOutputFileName(to.File);
    printer.setOutputFormat(to.Format);
    if (to.Format == QPrinter::NativeFormat) printer.setPrinterName(to.Name);
}

// The sides a duplex mode asks for (automatic: along the page's long edge as the page is read).
const char* SidesOf(QPrinter::DuplexMode duplex, bool landscape) {
    switch (duplex) {
    case QPrinter::DuplexNone: return "one-sided";
    case QPrinter::DuplexLongSide: return "two-sided-long-edge";
    case QPrinter::DuplexShortSide: return "two-sided-short-edge";
    case QPrinter::DuplexAuto: break;
    }
    return landscape ? "two-sided-short-edge" : "two-sided-long-edge";
}

// The dialog shows a duplex mode that asks for no side of its own as the long edge.
bool SameDuplex(QPrinter::DuplexMode a, QPrinter::DuplexMode b) {
    auto shown = [](QPrinter::DuplexMode d) { return d == QPrinter::DuplexAuto ? QPrinter::DuplexLongSide : d; };
    return shown(a) == shown(b);
}

// The options the user chose (`chose`, by the option's name), from those the printer holds after the
// dialog: of the options kept by the engine, and the sides, colour and copies it holds. Only these go
// with the job over the destination's own.
QStringList ChosenOptions(const QPrinter& printer, const TPrinterState& after,
                          const std::function<bool(const QString&)>& chose) {
    QStringList chosen;
    for (qsizetype i = 0; i + 1 < after.Options.size(); i += 2)
        if (chose(after.Options[i])) chosen << after.Options[i] << after.Options[i + 1];
    const auto add = [&](const QString& name, const QString& value) {
        if (chose(name)) chosen << name << value;
    };
    add(QStringLiteral("sides"),
        QString::fromLatin1(
            SidesOf(after.Duplex, printer.pageLayout().orientation() == QPageLayout::Landscape)));
    add(QStringLiteral("print-color-mode"),
        QString::fromLatin1(after.Color == QPrinter::Color ? "color" : "monochrome"));
    add(QStringLiteral("copies"), QString::number(after.Copies));
    return chosen;
}

// An option's value in a list of names and values; none when it is not there.
std::optional<QString> OptionIn(const QStringList& options, const QString& name) {
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == name) return options[i + 1];
    return std::nullopt;
}

// The job's settings Qt's print dialog writes into its printer when it is accepted, each with the
// widgets it writes it from (their object names in Qt 6's print dialog and in the properties dialog it
// opens over itself). The dialog writes each of them whether or not the user changed it, and some from
// values of its own, not the destination's (one page a sheet whatever lpoptions says): a setting is the
// user's only when one of its widgets shows something else than when the user first saw it. The
// driver's own options (the properties' advanced tab) Qt writes only where they differ from the
// driver's defaults, that is as the destination's lpoptions set them or as the user chose them: they
// go as written. The dialog opens showing the copies, the pages a sheet and the sides (`shown`) as the
// job carries them when the user leaves them (ShowValue), so that what the user sees is what prints.
struct TWrittenFrom {
    const char* option;
    std::array<const char*, 3> widgets;
    // Whether the dialog opens showing the job's value; for a choice of buttons, the value each stands for.
    bool shown = false;
    std::array<const char*, 3> values = {};
};
constexpr TWrittenFrom kWrittenFrom[] = {
    {"number-up", {"pagesPerSheetCombo"}, true},
    {"number-up-layout", {"pagesPerSheetLayoutCombo"}},
    {"page-set", {"pageSetCombo"}},
    {"page-ranges", {"pagesRadioButton", "pagesLineEdit"}},
    {"job-hold-until", {"jobHoldComboBox", "jobHoldTimeEdit"}},
    {"job-billing", {"jobBillingLineEdit"}},
    {"job-priority", {"jobPrioritySpinBox"}},
    {"job-sheets", {"startBannerPageCombo", "endBannerPageCombo"}},
    {"sides",
     {"noDuplex", "duplexLong", "duplexShort"},
     true,
     {"one-sided", "two-sided-long-edge", "two-sided-short-edge"}},
    {"print-color-mode", {"color", "grayscale"}},
    {"copies", {"copies"}, true},
};

// Whether a printer as the dialog leaves it (`now`) prints on the printer asked for instead: the dialog
// offered a destination of its own in place of the one set up (one it does not list), and the user
// chose none other.
bool PrintsOnTheAsked(const TPrinterState& now, const TPrinterState& offered, const TPrinterState& setUp,
                      const std::string& asked) {
    return now.SamePlace(offered) && !offered.SamePlace(setUp) && !asked.empty();
}

// What a widget of the dialog shows, as far as its setting goes.
QString Shown(const QWidget* w) {
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return QString::number(combo->currentIndex()) + u'\n' + combo->currentText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return spin->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return line->text();
    return {};
}

// Has the widget `index` of a setting's widgets show `value`, as the user would pick it: a button that
// stands for the value is checked; a list shows the item whose text is the value or begins with it
// and a blank ("2 (2x1)" for 2); a number box shows the number. A widget that cannot show the value is
// left as it is.
void ShowValue(QWidget& w, const TWrittenFrom& from, size_t index, const QString& value) {
    if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
        if (from.values[index] && value == QLatin1String(from.values[index])) button->setChecked(true);
    } else if (auto* combo = qobject_cast<QComboBox*>(&w)) {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).section(u' ', 0, 0) == value) {
                combo->setCurrentIndex(i);
                break;
            }
    } else if (auto* spin = qobject_cast<QSpinBox*>(&w)) {
        bool number = false;
        const int n = value.toInt(&number);
        if (number && n >= spin->minimum() && n <= spin->maximum()) spin->setValue(n);
    }
}

// Watches a print dialog while it runs: what its printer holds once the dialog is shown (its own choice
// of destination made), and the widgets it writes the job's settings from as the user first saw them,
// the dialog's own as it is shown and those of a dialog it opens over itself (its properties) as that
// is shown. Of the dialog only its widgets are read; nothing of it is accepted before the user does.
class TDialogWatch : public QObject {
public:
    TDialogWatch(QPrintDialog& dialog, QPrinter& printer, const TPrinterState& setUp,
                 const std::string& asked)
        : dialog_(dialog), printer_(printer), setUp_(setUp), asked_(asked) {
        qApp->installEventFilter(this);
    }
    ~TDialogWatch() override { qApp->removeEventFilter(this); }
    TDialogWatch(const TDialogWatch&) = delete;
    TDialogWatch& operator=(const TDialogWatch&) = delete;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() &&
            Within(o)) {
            auto* w = static_cast<QWidget*>(o);
            if (w == &dialog_ && !offered_) {
                offered_.emplace(printer_);
                ShowTheJob(dialog_);
                MakeProperties();
                // Another destination chosen: Qt's dialog shows copies and sides of its own for it and
                // drops its properties; the job's are shown, and the properties made, anew.
                if (auto* printers = dialog_.findChild<QComboBox*>(QStringLiteral("printers")))
                    connect(printers, &QComboBox::currentIndexChanged, this, [this] {
                        QMetaObject::invokeMethod(
                            this,
                            [this] {
                                ShowTheJob(dialog_);
                                MakeProperties();
                            },
                            Qt::QueuedConnection);
                    });
            }
            if (unseen_ && w != &dialog_) {
                // (Before the window is put on the screen: the show event comes first.)
                w->setAttribute(Qt::WA_DontShowOnScreen);
                hidden_.emplace_back(w);
                if (auto* d = qobject_cast<QDialog*>(w))
                    QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
            }
            if (auto* d = qobject_cast<QDialog*>(w); d && d != &dialog_) Opened(*d);
            Record();
        }
        return false;
    }
    // Has the dialog make its properties dialog as it is shown, before it is on the screen, out of sight
    // and closed as it opens (cancelled, so nothing of it is written). Qt's dialog makes it, when the
    // user has not opened it, as it is accepted, asking the print library for the printer afresh with no
    // bound; made now, it is asked while the dialog opens, as the dialog itself asks, and the widgets it
    // writes from are seen as they start. (Not before the dialog is shown: until then its list of
    // destinations lacks the file, and its properties would be made for printing into one.)
    void MakeProperties() {
        auto* button = dialog_.findChild<QAbstractButton*>(QStringLiteral("properties"));
        if (!button || !button->isEnabled()) return;
        unseen_ = true;
        button->click();
        unseen_ = false;
        for (const QPointer<QWidget>& w : std::exchange(hidden_, {}))
            if (w) w->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    // The printer as the dialog offered it once shown; none when it never was.
    const std::optional<TPrinterState>& Offered() const { return offered_; }
    // Whether the user changed what the dialog writes into `option` (any setting it does not write
    // from a widget of its own is the user's or the destination's, and taken as written).
    bool Changed(const QString& option) const {
        const auto* from =
            std::find_if(std::begin(kWrittenFrom), std::end(kWrittenFrom),
                         [&](const TWrittenFrom& w) { return option == QLatin1String(w.option); });
        if (from == std::end(kWrittenFrom)) return true;
        return std::any_of(seen_.begin(), seen_.end(), [&](const auto& seen) {
            const QWidget* w = seen.first;
            return w &&
                   std::any_of(
                       from->widgets.begin(), from->widgets.end(),
                       [&](const char* name) { return name && w->objectName() == QLatin1String(name); }) &&
                   Shown(w) != seen.second;
        });
    }

private:
    bool Within(const QObject* o) const {
        for (; o; o = o->parent())
            if (o == &dialog_) return true;
        return false;
    }
    // Has the widgets of the table within `within` show the settings the job carries (those the dialog opens
    // showing) as the destination the job goes to as the dialog stands gives them (JobDefaults), the
    // copies the report asks for over them. A widget seen before takes what it shows now as first seen:
    // it shows the job of another destination, or the job's value again. Nothing for a file, nor for a
    // setting the destination gives no value of.
    void ShowTheJob(QWidget& within) {
        const TPrinterState now(printer_);
        const QString destination = offered_ && PrintsOnTheAsked(now, *offered_, setUp_, asked_)
                                        ? QString::fromStdString(asked_)
                                    : now.Format == QPrinter::NativeFormat ? now.Name
                                                                           : QString();
        if (destination.isEmpty()) return;
        if (destination != jobOf_) {
            std::vector<std::string> options;
            for (const TWrittenFrom& from : kWrittenFrom)
                if (from.shown) options.emplace_back(from.option);
            jobOf_ = destination;
            job_ = JobDefaults(destination.toStdString(), options);
            if (printer_.copyCount() > 1) job_.emplace_back("copies", std::to_string(printer_.copyCount()));
        }
        for (const TWrittenFrom& from : kWrittenFrom) {
            // (The last value given is the one the job carries.)
            const auto given = std::find_if(job_.rbegin(), job_.rend(),
                                            [&](const auto& option) { return option.first == from.option; });
            if (!from.shown || given == job_.rend()) continue;
            std::vector<QWidget*> shown;
            for (size_t i = 0; i < from.widgets.size(); ++i)
                if (from.widgets[i])
                    for (QWidget* w : within.findChildren<QWidget*>(QLatin1String(from.widgets[i]))) {
                        ShowValue(*w, from, i, QString::fromStdString(given->second));
                        shown.push_back(w);
                    }
            for (auto& [w, first] : seen_)
                if (std::find(shown.begin(), shown.end(), w.data()) != shown.end()) first = Shown(w);
        }
    }
    // A dialog the print dialog opens over itself (its properties) as it is shown: the first time, it
    // shows the job's settings too. Cancelled before the user ever accepted it, Qt puts its own values
    // back in it (one page a sheet): the job's are shown again.
    void Opened(QDialog& d) {
        if (std::any_of(opened_.begin(), opened_.end(), [&](const auto& o) { return o.first == &d; })) return;
        opened_.emplace_back(&d, false);
        ShowTheJob(d);
        connect(&d, &QDialog::accepted, this, [this, &d] {
            for (auto& [dialog, accepted] : opened_)
                if (dialog == &d) accepted = true;
        });
        connect(&d, &QDialog::rejected, this, [this, &d] {
            if (std::any_of(opened_.begin(), opened_.end(),
                            [&](const auto& o) { return o.first == &d && !o.second; }))
                ShowTheJob(d);
        });
    }
    // The widgets of the table not seen before, as they show now.
    void Record() {
        for (const TWrittenFrom& from : kWrittenFrom)
            for (const char* name : from.widgets)
                if (name)
                    for (QWidget* w : dialog_.findChildren<QWidget*>(QLatin1String(name)))
                        if (std::none_of(seen_.begin(), seen_.end(),
                                         [w](const auto& seen) { return seen.first == w; }))
                            seen_.emplace_back(w, Shown(w));
    }

    QPrintDialog& dialog_;
    QPrinter& printer_;
    const TPrinterState setUp_;
    const std::string asked_;
    std::optional<TPrinterState> offered_;
    std::vector<std::pair<QPointer<QWidget>, QString>> seen_;
    bool unseen_ = false;
    std::vector<QPointer<QWidget>> hidden_;
    // The destination whose job's settings are shown, and those settings.
    QString jobOf_;
    std::vector<std::pair<std::string, std::string>> job_;
    // The dialogs opened over the print dialog, and whether the user accepted each.
    std::vector<std::pair<QPointer<QDialog>, bool>> opened_;
};
} // namespace

std::vector<std::string> DialogWidgetNames() {
    std::vector<std::string> names;
    for (const TWrittenFrom& from : kWrittenFrom)
        for (const char* name : from.widgets)
            if (name) names.emplace_back(name);
    return names;
}

void SetPrintDialog(TPrintDialogFn fn) {
    DialogHook() = std::move(fn);
}

bool ExecutePrintDialog(QPrinter& printer, const std::string& asked) {
    // The dialog offers the printer set up; one it does not list (a printer asked for that is not
    // there) it replaces with one of its own choosing, which is never taken for the user's: only a
    // destination the user chose in the dialog (a printer or a file) replaces the one asked for. With
    // none asked for, what the dialog offers is the user's to take. All of it is read from the printer
    // as Qt tells it: as set up, as the dialog offers it once shown, and as the user leaves it.
    const TPrinterState setUp(printer);
    if (DialogHook()) {
        // The dialog's stand-in offers the printer as set up, and whatever it sets is the user's.
        if (!DialogHook()(printer)) return false;
        const TPrinterState after(printer);
        SetDialogOptions(printer, ChosenOptions(printer, after, [&](const QString& option) {
                             if (option == u"sides") return !SameDuplex(after.Duplex, setUp.Duplex);
                             if (option == u"print-color-mode") return after.Color != setUp.Color;
                             if (option == u"copies") return after.Copies != setUp.Copies;
                             return OptionIn(after.Options, option) != OptionIn(setUp.Options, option);
                         }));
        return true;
    }
    // The file the dialog offers is ours, so that one the user names is told from it: the document's
    // name in the current folder (the home folder, when the current one lies outside it).
    if (setUp.File.isEmpty()) {
        const QString home = QDir::homePath(), current = QDir::currentPath();
        const QString folder = current == home || current.startsWith(home + u'/') ? current : home;
        const QString name = printer.docName().isEmpty() ? QStringLiteral("print") : printer.docName();
        TPrinterState withFile = setUp;
        withFile.File = QDir(folder).filePath(QString(name).replace(u'/', u'_') + QStringLiteral(".pdf"));
        PutOn(printer, withFile);
    }
    const TPrinterState before(printer);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    TDialogWatch watch(dialog, printer, setUp, asked);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Copies left as shown are those the destination gives, or the report's: the printer keeps those it
    // was set up with, so that the job asks for no others.
    if (!watch.Changed(QStringLiteral("copies"))) printer.setCopyCount(before.Copies);
    const TPrinterState offered = watch.Offered().value_or(before);
    const TPrinterState after(printer);
    // The options are those the user changed over the destination's own.
    SetDialogOptions(
        printer,
        after.Format == QPrinter::NativeFormat && !after.Name.isEmpty()
            ? ChosenOptions(printer, after, [&](const QString& option) { return watch.Changed(option); })
            : QStringList());
    if (PrintsOnTheAsked(after, offered, setUp, asked)) PutOn(printer, setUp);
    return true;
}

} // namespace rpt
