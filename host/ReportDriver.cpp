#include "host/ReportDriver.h"

#include "platform/report/Spooler.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <QBuffer>
#include <QByteArray>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace host {
namespace {

// Why a print without a file and with no printer named has nowhere to go, and how to print into one:
// no printer at all, none named among several (as lp says that there is no default destination), or
// no print service that answers (`state`: the spooler as it was asked).
std::string NowhereToPrint(rpt::TSpoolerState state) {
    const char* const kIntoAFile = " Para imprimir num arquivo PDF, use --out FILE.";
    if (state != rpt::TSpoolerState::Answers) return rpt::RefusalText(rpt::RefusalOf(state), "") + kIntoAFile;
    if (rpt::SpoolerQueues().empty())
        return "nenhuma impressora está configurada nesta máquina; para imprimir num arquivo PDF, use --out FILE";
    return rpt::RefusalText(rpt::TPrintRefusal::NoDefault, "") + kIntoAFile;
}

template <class T> T* Child(QWidget* w, const char* name) {
    T* c = w ? w->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    if (!c) throw rtl::Exception(std::string("componente não encontrado: ") + name);
    return c;
}

void Focus(QWidget* w) {
    QWidget* top = w->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

void Type(QLineEdit* e, const std::string& text) {
    Focus(e);
    e->selectAll();
    e->setText(QString::fromUtf8(text.c_str()));
    QApplication::processEvents();
}

void Click(QWidget* w, const char* name) {
    auto* b = Child<QToolButton>(w, name);
    b->click();
}

// Answers the modal windows that open while an action runs.
class ModalAnswerer {
public:
    ModalAnswerer(const ReportRun& run, ReportOutcome& out) : run_(run), out_(out) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { step(); });
        timer_.start();
    }

private:
    // Each modal window is answered once, from its own event loop: the answer may open the next
    // modal window, which the timer then finds in turn.
    void step() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("zp-answered").toBool()) return;
        modal->setProperty("zp-answered", true);
        QPointer<QWidget> guard(modal);
        QTimer::singleShot(0, modal, [this, guard] {
            if (!guard) return;
            try {
                answer(guard);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "erp-host: %s\n", e.what());
                if (auto* d = qobject_cast<QDialog*>(guard.data())) d->reject();
            }
        });
    }

    void answer(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::string text = box->text().toStdString();
            if (text.empty()) text = Shown(box);
            out_.messages.push_back(text);
            std::printf("[mensagem] %s\n", text.c_str());
            QAbstractButton* choice = nullptr;
            bool question = false;
            for (QAbstractButton* b : box->buttons()) {
                auto role = box->buttonRole(b);
                // The module's boxes carry captioned buttons ("&Sim", "&Não" in every language's form).
                const QString caption = b->text().remove('&').toLower();
                const bool yes = role == QMessageBox::YesRole || caption == "sim" || caption == "sí" || caption == "yes";
                const bool no = role == QMessageBox::NoRole || caption == "não" || caption == "no";
                question = question || yes || no;
                // Overwriting is agreed to, in the module's words and in those of Qt's print dialog.
                const bool exists = text.find("já existe") != std::string::npos ||
                                    text.find("already exists") != std::string::npos;
                if (exists ? yes : no) choice = b;
            }
            // A warning or an error that asks nothing is the module refusing the run.
            const auto icon = box->icon();
            if (!question && (icon == QMessageBox::Warning || icon == QMessageBox::Critical))
                out_.refusals.push_back(text);
            if (!choice) choice = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                       : box->buttons().value(0);
            if (choice) choice->click();
            else box->reject();
            return;
        }
        if (auto* pd = qobject_cast<QPrintDialog*>(modal)) {
            // With a file named, the report is printed into that file whatever printers the machine
            // has: the dialog's own choice is replaced once it has set up the printer, so no job
            // ever reaches a printer. (Without one, no dialog opens: the module prints where lp would.)
            if (!run_.output.empty()) {
                const QString file = QString::fromUtf8(run_.output.c_str());
                // The dialog's own file output, so that its checks (a folder, a file it may not
                // write, one that exists) concern this file.
                // (A choice made rebuilds some of the dialog's lists: those gone are passed over.)
                std::vector<QPointer<QComboBox>> lists;
                for (QComboBox* c : pd->findChildren<QComboBox*>())
                    lists.emplace_back(c);
                for (const QPointer<QComboBox>& c : lists)
                    for (int i = 0; c && i < c->count(); ++i)
                        if (c->itemText(i).contains("PDF")) {
                            c->setCurrentIndex(i);
                            emit c->activated(i);
                            break;
                        }
                for (QLineEdit* e : pd->findChildren<QLineEdit*>())
                    if (e->objectName() == "filename") e->setText(file);
                QObject::connect(pd, qOverload<QPrinter*>(&QPrintDialog::accepted), pd, [file](QPrinter* p) {
                    p->setPrinterName(QString());
                    p->setOutputFormat(QPrinter::PdfFormat);
                    p->setOutputFileName(file);
                });
                out_.files.push_back(run_.output);
            }
            pd->accept();
            // Its checks refused the file (their box was answered): the print is cancelled.
            if (pd->isVisible()) pd->reject();
            return;
        }
        const std::string name = modal->objectName().toStdString();
        if (name == "F_Preview") {
            savePreview(modal);
            Click(modal, "B_Sair");
            return;
        }
        if (modal->findChild<QComboBox*>("cxComboFormaExportar")) {
            auto* format = Child<QComboBox>(modal, "cxComboFormaExportar");
            format->setCurrentIndex(run_.format == "pdf" ? 1 : 0);
            Type(Child<QLineEdit>(modal, "caminho"), run_.output);
            out_.files.push_back(run_.output);
            Click(modal, "B_Localiza");
            // The dialog stays open after saving: close it once its flow has ended.
            if (modal->isVisible()) Click(modal, "B_Sair");
            return;
        }
        const std::string shown = Shown(modal);
        if (AsksAPassword(modal)) {
            // The print library asking a user and password through Qt's window (Qt's print support
            // asks the spooler for its printers): no one is there to give them, so the window is
            // cancelled as a user cancels it, and the request that asked goes unanswered. A print the
            // module then cannot make is its own to refuse; the window is told once for each text.
            out_.messages.push_back(shown);
            if (passwordsTold_.insert(shown).second) std::printf("[senha] %s\n", shown.c_str());
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
            return;
        }
        // Anything else (a window raised by an error): close it so the run ends.
        out_.messages.push_back(shown);
        out_.refusals.push_back(shown);
        std::printf("[janela] %s: %s\n", name.c_str(), shown.c_str());
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        else modal->close();
    }

    // What a window says: the texts of its text boxes (the error window's), else its title and the
    // texts of its labels (those that name a field left out), else its name or its class's, so that no
    // window is told without a text.
    static std::string Shown(QWidget* window) {
        std::string shown;
        for (QPlainTextEdit* m : window->findChildren<QPlainTextEdit*>()) shown += m->toPlainText().toStdString();
        if (!shown.empty()) return shown;
        std::set<const QWidget*> captions; // the labels that name a field
        for (QFormLayout* form : window->findChildren<QFormLayout*>())
            for (int row = 0; row < form->rowCount(); ++row)
                if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole)) captions.insert(item->widget());
        QStringList labels;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (!label->buddy() && !captions.count(label) && !label->text().trimmed().isEmpty())
                labels << label->text().trimmed();
        QStringList parts;
        if (!window->windowTitle().trimmed().isEmpty()) parts << window->windowTitle().trimmed();
        if (!labels.isEmpty()) parts << labels.join(QLatin1Char(' '));
        shown = parts.join(QStringLiteral(": ")).toStdString();
        if (shown.empty()) shown = window->objectName().toStdString();
        return shown.empty() ? window->metaObject()->className() : shown;
    }

    // Whether a window asks a password: it has a field that hides what is typed.
    static bool AsksAPassword(QWidget* window) {
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            if (e->echoMode() == QLineEdit::Password || e->echoMode() == QLineEdit::PasswordEchoOnEdit) return true;
        return false;
    }

    void savePreview(QWidget* preview) {
        if (run_.pngPrefix.empty()) return;
        QWidget* viewer = Child<QWidget>(preview, "ppViewer1");
        // Page generation starts when the page field first takes the focus.
        if (auto* page = preview->findChild<QLineEdit*>("NumEdit1")) Focus(page);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) QApplication::processEvents();
        std::string file = run_.pngPrefix + "-1.png";
        // The whole page, footer included, as the user sees it after choosing "Página Inteira" in the
        // zoom box; the window tall enough for an upright A4 page to show at about its full width.
        auto* zoom = Child<QComboBox>(preview, "AdrockComboBox1");
        const int whole = zoom->findText(QStringLiteral("Página Inteira"));
        if (whole < 0) throw rtl::Exception("zoom \"Página Inteira\" não encontrado na visualização");
        zoom->setCurrentIndex(whole);
        emit zoom->activated(whole);
        preview->resize(1000, 1450);
        QApplication::processEvents();
        // Encoded in memory, then written complete or not at all: a disk that does not take it is
        // told by its cause and leaves no broken picture.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!viewer->grab().save(&buffer, "PNG")) {
            out_.refusals.push_back("não foi possível gerar a imagem da página: " + file);
            return;
        }
        try {
            rtl::WriteWholeFile(file, png.constData(), static_cast<unsigned long>(png.size()));
            out_.files.push_back(file);
        } catch (const std::exception& e) {
            out_.refusals.push_back(e.what());
        }
    }

    const ReportRun& run_;
    ReportOutcome& out_;
    QTimer timer_;
    // The texts of the password windows told so far.
    std::set<std::string> passwordsTold_;
};

} // namespace

QWidget* FindReportWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "F_RRelacaoCompraGadoPeriodo" && w->isVisible()) return w;
    return nullptr;
}

ReportOutcome DriveReport(const ReportRun& run) {
    ReportOutcome out;
    QWidget* form = FindReportWindow();
    if (!form) throw rtl::Exception("a janela do relatório não está aberta");
    QApplication::processEvents();
    // From the first field on: a field may refuse to be left with a box.
    ModalAnswerer answerer(run, out);

    auto* combo = Child<QComboBox>(form, "DBLookupComboEmpresa");
    const std::pair<QLineEdit*, std::string> fields[] = {
        {Child<QLineEdit>(form, "edtDataInicio"), run.from},
        {Child<QLineEdit>(form, "edtDataFim"), run.to},
        {Child<QLineEdit>(form, "edtPecuarista"), std::to_string(run.rancher)},
    };
    // A field that refuses what was typed says so as it is left and keeps the focus: the run ends
    // there, as a user stops at the box, instead of going on to be refused again at every step. (A
    // warning that lets the focus go on, as an unknown rancher's, is told and the run goes on.)
    const auto keptBack = [&](QWidget* target, size_t before) {
        return out.refusals.size() > before && form->focusWidget() != target;
    };
    // A field an earlier run left refused still holds the focus: it is typed first, as a user first
    // mends the field the window keeps them in.
    const QWidget* held = form->focusWidget();
    for (const auto& [field, text] : fields)
        if (held == field) {
            field->selectAll();
            field->setText(QString::fromUtf8(text.c_str()));
        }

    // Only a company the combo offers (those the user may choose) is run; the window's fallback to
    // another company is never taken for the one asked.
    if (!run.keepCompany) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d - ", run.company);
        int index = -1;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(QString::fromUtf8(prefix))) index = i;
        if (run.company < 0 || index < 0)
            throw rtl::Exception("empresa não disponível: " + std::to_string(run.company));
        const size_t before = out.refusals.size();
        Focus(combo);
        if (keptBack(combo, before)) return out;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    for (const auto& [field, text] : fields) {
        const size_t before = out.refusals.size();
        Type(field, text);
        if (keptBack(field, before)) return out;
    }
    const size_t before = out.refusals.size();
    Focus(combo); // leaving the field looks the rancher up
    if (keptBack(combo, before)) return out;

    out.header = Child<QLabel>(form, "txtPecuarista")->text().toStdString();
    // The company the report runs for: the code in front of the chosen label ("01 - ...").
    const QString chosen = combo->currentText();
    const qsizetype dash = chosen.indexOf(QStringLiteral(" - "));
    bool numeric = false;
    const int code = dash > 0 ? chosen.left(dash).trimmed().toInt(&numeric) : 0;
    out.company = numeric ? code : -1;
    if (run.action == "imprime") {
        // Without a file to print into, no one is there to answer the print dialog: the module prints
        // where lp would without one. With no printer named the print has nowhere to go, and is not
        // asked. (A printer named that is not there is the module's to refuse, naming it.)
        qApp->setProperty(rpt::kNoPrintDialog, run.output.empty());
        if (run.output.empty()) {
            const rpt::TPrintTarget target = rpt::PrintTarget({});
            if (target.Printer.empty()) {
                out.refusals.push_back(NowhereToPrint(target.State));
                return out;
            }
        }
    }
    if (run.action == "visualiza") Click(form, "B_Visualiza");
    else if (run.action == "imprime") Click(form, "B_Imprime");
    else if (run.action == "exportar") Click(form, "B_Exportar");
    else throw rtl::Exception("ação desconhecida: " + run.action);
    QApplication::processEvents();
    return out;
}

} // namespace host
