#pragma once
// The module's application object: owns the windows created through it, routes every exception that
// reaches it to one replaceable handler, and runs no event loop of its own (the host's QApplication
// runs; one is created only where no host made it).
#include "platform/rtl/Exceptions.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

class QApplication;

namespace ui {

class TForm;

// Handler of exceptions reaching the application object (sender may be nullptr).
using TExceptionEvent = std::function<void(QObject* sender, const std::exception& e)>;

enum class TCursor { crDefault, crHourGlass, crSQLWait, crHandPoint, crArrow };

class TApplication {
public:
    // The module's single application object (one per loaded module image).
    static TApplication& Instance();

    // Makes sure a QApplication exists: the host's when it made one, else one created and owned here.
    // Raises rtl::EInvalidOperation when a non-widget application object of another kind runs.
    void EnsureHandle();
    bool OwnsQApplication() const { return ownApp_ != nullptr; }
    // Frees the owned windows and the QApplication created here, if any (the host's stays).
    void Shutdown();

    // Title used by the default exception box and ShowMessage.
    std::string Title;

    // --- Owned windows -------------------------------------------------------------------------
    // Takes ownership of a top-level window: it is freed by FreeOwned unless freed before.
    void Adopt(QWidget* window);
    bool Owns(const QWidget* window) const;
    int OwnedCount() const;
    // Frees every owned window still alive, newest first (forms through TForm::Free so their
    // destroy handlers run). Called when the module unloads.
    void FreeOwned();

    // --- Exceptions ----------------------------------------------------------------------------
    // The handler that every exception reaching the application object goes to; an empty function
    // restores the default exception box.
    void SetOnException(TExceptionEvent handler) { onException_ = std::move(handler); }
    bool HasExceptionHandler() const { return static_cast<bool>(onException_); }
    // Call inside a catch block: routes the current exception (EAbort is silent). Never throws; a
    // handler that fails falls back to the default box, and a failing box is swallowed.
    void HandleException(QObject* sender) noexcept;
    void HandleException(QObject* sender, const std::exception& e) noexcept;
    // The default exception box: error icon, OK button, the application's title, the message ending
    // with a full stop.
    void ShowException(const std::exception& e);

    // Runs an event handler so that no exception leaves it: exceptions go to HandleException.
    // Returns false when the handler raised (an EAbort included).
    template <class F> bool Guard(QObject* sender, F&& handler) noexcept {
        try {
            std::forward<F>(handler)();
            return true;
        } catch (...) {
            HandleException(sender);
            return false;
        }
    }

    // Lets pending events run (posted events and deferred deletions included).
    void ProcessMessages();

    // --- Screen cursor -------------------------------------------------------------------------
    void SetCursor(TCursor c);
    TCursor Cursor() const { return cursor_; }

    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

private:
    TApplication() = default;
    ~TApplication();

    QApplication* ownApp_ = nullptr;
    std::vector<QPointer<QWidget>> owned_;
    TExceptionEvent onException_;
    TCursor cursor_ = TCursor::crDefault;
    bool cursorOverridden_ = false;
};

inline TApplication& Application() { return TApplication::Instance(); }

// Shows a cursor on the screen for a scope and restores the default cursor when the scope ends,
// also when it ends by an exception.
class TCursorScope {
public:
    explicit TCursorScope(TCursor c = TCursor::crHourGlass) { Application().SetCursor(c); }
    ~TCursorScope() { Application().SetCursor(TCursor::crDefault); }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;
};

} // namespace ui
