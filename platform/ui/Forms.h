#pragma once
// The form base class: a top-level window whose components are found by name (objectName), with the
// platform's life cycle (create, show, close, destroy handlers), modal showing with modal results,
// key preview, popup-menu shortcuts and exit handlers that can keep the focus.
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

#include <memory>
#include <string>

#include <QDialog>

namespace ui {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;

class TForm : public QDialog {
public:
    // A top-level window; parent only for Qt's window stacking, ownership is the caller's or the
    // application object's (CreateForm).
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    std::string Name() const { return NameOf(this); }
    void SetName(const std::string& name) { ui::SetName(this, name); }
    std::string Caption() const { return S(windowTitle()); }
    void SetCaption(const std::string& c) { setWindowTitle(Q(c)); }
    // The window class name ("TF_Single_Form5"); the translation tables key the window by it.
    std::string ClassName() const { return className_; }
    void SetClassName(const std::string& n) { className_ = n; }
    // Client area size.
    void SetClientSize(int width, int height) { resize(width, height); }

    // Component lookup by name; FindComponent gives nullptr when absent, Component raises
    // rtl::EInvalidOperation "Component '<name>' not found".
    template <class T = QObject> T* FindComponent(const std::string& name) const {
        return findChild<T*>(Q(name));
    }
    template <class T = QObject> T& Component(const std::string& name) const {
        T* c = FindComponent<T>(name);
        if (!c) ComponentNotFound(name);
        return *c;
    }

    // --- Events (bound by the window's own code, as a form resource binds them) -------------------
    TNotifyEvent OnCreate, OnShow, OnDestroy, OnActivate;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    // The window sees keys before its controls when set.
    bool KeyPreview = false;
    // The window's own popup menu (its shortcuts work anywhere in the window).
    void SetPopupMenu(TPopupMenu* m) { ui::SetPopupMenu(this, m); }

    // --- Life cycle ------------------------------------------------------------------------------
    // Runs OnCreate; CreateForm calls it once the whole window is constructed.
    void DoCreate();
    // Shows the window modally and returns the modal result (runs a local event loop).
    int ShowModal();
    bool Modal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    // A non-zero result ends a modal showing.
    void SetModalResult(int r);
    // Shows the window (not modal).
    void Show();
    // Asks OnCloseQuery, then closes: modal windows end with mrCancel unless a result is set,
    // others act by OnClose's action (hide by default; caFree releases).
    void Close();
    // Frees the window after the current event (deferred free); its destroy handler runs first.
    void Release();
    // Frees the window now: runs its destroy handler, then deletes it. Use instead of delete.
    void Free();
    bool Destroying() const { return destroyed_; }

    // --- Focus -----------------------------------------------------------------------------------
    QWidget* ActiveControl() const;
    // Moves the focus. nullptr takes the focus from the focused control, so that its exit handler
    // runs (and may keep the focus, refusing the change: then the result is false).
    bool SetActiveControl(QWidget* w);
    // Moves the focus to the next (or previous) control in tab order, wrapping; exit handlers run.
    void SelectNext(bool forward = true);

    // Runs the exit check (TExitCheck) and the exit handler of a control that lost the focus; an
    // exception keeps the focus there. Called by the window's focus tracking; public for controls
    // that manage their own exit.
    bool RunExit(QWidget* w);
    // A control whose own exit handling refused the change (its value was told as refused): the
    // focus goes back to it, and the SetActiveControl(nullptr) under way reports the refusal.
    void RefuseExit(QWidget* w);
    // Asks the focused control's exit check whether the focus may leave it for `to` (nullptr: the
    // next control, not known yet), before anything moves: a refusal is told by the check, and the
    // focus stays where it is. Tab, Enter-as-Tab (SelectNext), mouse clicks and wheel turns that
    // would move the focus ask first, so that the control they aim at sees nothing of a refused move.
    bool MayLeaveFocus(QWidget* to = nullptr);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    void reject() override;
    bool focusNextPrevChild(bool next) override;
    // The key preview steps; override to handle keys in a descendant (call the base first).
    virtual void DoKeyDown(Word& key, TShiftState shift);
    virtual void DoKeyPress(char& key);

private:
    [[noreturn]] static void ComponentNotFound(const std::string& name);
    bool HandleKey(QWidget* target, QKeyEvent* e);
    // Mouse presses and wheel turns on the window, before Qt hands the focus to the control under
    // the pointer: true when the event is refused (swallowed).
    bool WindowPointerEvent(QEvent* e);
    void RunDestroy();

    std::string className_;
    bool modal_ = false;
    int modalResult_ = mrNone;
    bool destroyed_ = false;
    bool closing_ = false;
    bool resending_ = false;
    // The focus goes back to a control whose exit was refused: the control it had moved to is no
    // real exit.
    bool restoring_ = false;
    bool exitRefused_ = false;
    // The release of a press that was refused goes nowhere either.
    Qt::MouseButton refusedPress_ = Qt::NoButton;
};

// Deleter for std::unique_ptr of a window: Free() instead of delete.
struct TFormDeleter {
    void operator()(TForm* f) const { if (f) f->Free(); }
};
template <class T> using TFormPtr = std::unique_ptr<T, TFormDeleter>;

// Creates a window owned by the application object and runs its create handler (an exception there
// goes to the application object's handler, as the platform does).
template <class T, class... A> T* CreateForm(A&&... args) {
    Application().EnsureHandle();
    T* f = new T(std::forward<A>(args)...);
    Application().Adopt(f);
    Application().Guard(f, [&] { f->DoCreate(); });
    return f;
}
// Creates a window without owner (the caller frees it), and runs its create handler.
template <class T, class... A> TFormPtr<T> NewForm(A&&... args) {
    Application().EnsureHandle();
    TFormPtr<T> f(new T(std::forward<A>(args)...));
    Application().Guard(f.get(), [&] { f->DoCreate(); });
    return f;
}

} // namespace ui
