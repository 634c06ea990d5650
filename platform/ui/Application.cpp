/*
 * Keeps one application object per module. It creates Qt's QApplication only when the host has
 * none, and owns top-level windows through QPointer entries that turn null when a window is
 * deleted elsewhere. It sends exceptions to a replaceable handler or to a default message box.
 * Shutdown, or else the destructor, frees the owned windows while Qt is still alive, and only
 * Shutdown deletes a QApplication created here.
 */
#include "platform/ui/Application.h"

#include "platform/rtl/ExceptionText.h"
#include "platform/ui/Translation.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace ui {

namespace {
// QApplication keeps references to argc and argv, so they live in statics for the whole process:
// one argument followed by the terminating null.
int g_argc = 1;
char g_arg0[] = "M71238_KP55190";
char* g_argv[] = {g_arg0, nullptr};
} // namespace

TApplication& TApplication::Instance() {
    // Built on the first call and destroyed along with the module's statics.
    static TApplication app;
    return app;
}

TApplication::~TApplication() {
    // At unload: free what is left while Qt is still there. A QApplication of our own is not
    // deleted this late (Qt's own statics may be gone); Shutdown does that while the process runs.
    if (QCoreApplication::instance()) FreeOwned();
}

void TApplication::Shutdown() {
    UnloadQtTranslations();
    if (QCoreApplication::instance()) FreeOwned();
    // Windows are freed before the QApplication they need. Deleting null does nothing when the
    // host owns the application.
    delete ownApp_;
    ownApp_ = nullptr;
}

void TApplication::EnsureHandle() {
    QCoreApplication* core = QCoreApplication::instance();
    if (!core) {
        // Qt's application object, when made, sets the process's locale from the environment (and its
        // character type to UTF-8); the locale is the host's, and is given back as it was.
        const char* now = std::setlocale(LC_ALL, nullptr);
        // Copied at once because the string that setlocale returns may be overwritten by the next
        // setlocale call.
        const std::string locale = now ? now : "C";
        ownApp_ = new QApplication(g_argc, g_argv);
        std::setlocale(LC_ALL, locale.c_str());
        return;
    }
    // A core or GUI-only application object cannot host widgets. Later calls find a QApplication
    // created here and return.
    if (!qobject_cast<QApplication*>(core))
        throw rtl::EInvalidOperation("The running application object does not support windows");
}

void TApplication::Adopt(QWidget* window) {
    if (!window || Owns(window)) return;
    // Dead entries are pruned before appending, so the list holds no duplicates and does not grow
    // with windows deleted elsewhere.
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
                 owned_.end());
    owned_.emplace_back(window);
}

bool TApplication::Owns(const QWidget* window) const {
    return std::any_of(owned_.begin(), owned_.end(), [&](const QPointer<QWidget>& p) { return p.data() == window; });
}

int TApplication::OwnedCount() const {
    return static_cast<int>(std::count_if(owned_.begin(), owned_.end(), [](const QPointer<QWidget>& p) { return !p.isNull(); }));
}

void TApplication::FreeOwned() {
    while (!owned_.empty()) {
        // The entry is popped before its window is freed. A window that deletes its children,
        // which may also be owned entries, only nulls their QPointers, and those are skipped on
        // later rounds.
        QPointer<QWidget> w = owned_.back();
        owned_.pop_back();
        if (w.isNull()) continue;
        if (auto* f = dynamic_cast<TForm*>(w.data()))
            f->Free();
        else
            delete w.data();
    }
}

void TApplication::HandleException(QObject* sender) noexcept {
    try {
        // Rethrows the exception being handled; outside a catch block this would end the program
        // through std::terminate. Exceptions not derived from std::exception are reported as
        // 'Unknown exception'.
        throw;
    } catch (const rtl::EAbort&) {
        // silent abort
    } catch (const std::exception& e) {
        HandleException(sender, e);
    } catch (...) {
        HandleException(sender, rtl::Exception("Unknown exception"));
    }
}

void TApplication::HandleException(QObject* sender, const std::exception& e) noexcept {
    // Also silent when an EAbort is passed in directly. If the handler fails with a
    // std::exception, that failure is shown instead of e; a failure of any other kind falls
    // through to the default box for e.
    if (dynamic_cast<const rtl::EAbort*>(&e)) return;
    if (onException_) {
        try {
            onException_(sender, e);
            return;
        } catch (const rtl::EAbort&) {
            return;
        } catch (const std::exception& inner) {
            // The handler itself failed: show its failure with the default box below.
            try {
                ShowException(inner);
            } catch (...) {
            }
            return;
        } catch (...) {
        }
    }
    try {
        ShowException(e);
    } catch (...) {
        // Last resort when the box itself fails: the message goes to standard error.
        std::fprintf(stderr, "%s\n", rtl::ExceptionMessage(e).c_str());
    }
}

void TApplication::ShowException(const std::exception& e) {
    std::string msg = rtl::ExceptionMessage(e);
    // A full stop is added after any last byte above '.', which includes UTF-8 bytes of non-ASCII
    // letters. 'Disk full' becomes 'Disk full.', while text ending in '.', '!' or ')' is left as
    // it is.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    MessageBox(msg, Title.empty() ? DialogTitle(TMsgDlgType::mtError) : Title, MB_OK | MB_ICONSTOP);
}

void TApplication::ProcessMessages() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deleteLater requests pending; this call delivers them so the deferred
    // deletions happen here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::SetCursor(TCursor c) {
    // The cursor is recorded even without a GUI application, in which case nothing is shown.
    cursor_ = c;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (c == TCursor::crDefault) {
        if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
        return;
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (c) {
    case TCursor::crHourGlass: shape = Qt::WaitCursor; break;
    case TCursor::crSQLWait: shape = Qt::BusyCursor; break;
    case TCursor::crHandPoint: shape = Qt::PointingHandCursor; break;
    default: break;
    }
    // Qt keeps a stack of override cursors. Only one entry is ever pushed here and later changes
    // replace it in place, so the single restore above removes it. crArrow and any unmapped cursor
    // show the arrow as an override.
    if (cursorOverridden_)
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
    cursorOverridden_ = true;
}

} // namespace ui
