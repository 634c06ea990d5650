#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

namespace ui {

namespace {
bool isModifierKey(Word k) { return k == VK_SHIFT || k == VK_CONTROL || k == VK_MENU || k == 0; }

int qtKeyForChar(char c) {
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    switch (c) {
    case KEY_ENTER: return Qt::Key_Return;
    case KEY_ESC: return Qt::Key_Escape;
    case KEY_BACKSPACE: return Qt::Key_Backspace;
    default: return static_cast<unsigned char>(c);
    }
}
// Whether a control takes the focus by this policy (its focus proxy too), as Qt decides on a click
// or a wheel turn.
bool takesFocus(QWidget* w, Qt::FocusPolicy policy) {
    QWidget* f = w;
    while (f->focusProxy()) f = f->focusProxy();
    if ((w->focusPolicy() & policy) != policy) return false;
    return w == f || (f->focusPolicy() & policy) == policy;
}

// The control a click or wheel turn at `pos` (window coordinates) gives the focus to, as Qt's own
// focus step walks from the widget under the pointer up to the window; nullptr when none takes it.
QWidget* focusTargetAt(QWidget* window, QPoint pos, Qt::FocusPolicy policy) {
    QWidget* w = window->childAt(pos);
    if (!w) w = window;
    QPoint local = w->mapFrom(window, pos);
    while (w) {
        if (w->isEnabled() && w->rect().contains(local) && takesFocus(w, policy)) {
            QWidget* f = w;
            while (f->focusProxy()) f = f->focusProxy();
            return f;
        }
        if (w->isWindow()) break;
        QWidget* f = w->focusProxy() ? w->focusProxy() : w;
        if (f->hasFocus()) break;
        local += w->pos();
        w = w->parentWidget();
    }
    return nullptr;
}
} // namespace

TForm::TForm(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // Closing a window of the module never ends the host's event loop.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (qApp) qApp->installEventFilter(this);
}

TForm::~TForm() {
    if (qApp) qApp->removeEventFilter(this);
    destroyed_ = true;
}

void TForm::ComponentNotFound(const std::string& name) {
    throw rtl::EInvalidOperation("Component '" + name + "' not found");
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

int TForm::ShowModal() {
    modal_ = true;
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    QPointer<TForm> self(this);
    exec();
    if (!self) return mrCancel;
    modal_ = false;
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(int r) {
    modalResult_ = r;
    if (modal_ && r != mrNone) Close();
}

void TForm::Show() {
    show();
    raise();
    activateWindow();
}

void TForm::Close() {
    if (closing_) return;
    closing_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{closing_};

    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) {
        if (modal_) modalResult_ = mrNone;
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::caNone) {
        if (modal_) modalResult_ = mrNone;
        return;
    }
    if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        QDialog::done(modalResult_);
        if (action == TCloseAction::caFree) Release();
        return;
    }
    switch (action) {
    case TCloseAction::caMinimize: showMinimized(); break;
    case TCloseAction::caFree:
        hide();
        Release();
        break;
    default: hide(); break;
    }
}

void TForm::Release() {
    if (qApp) qApp->removeEventFilter(this);
    deleteLater();
}

void TForm::Free() {
    RunDestroy();
    delete this;
}

void TForm::RunDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (qApp) qApp->removeEventFilter(this);
    if (OnDestroy) Application().Guard(this, [this] { OnDestroy(this); });
}

bool TForm::event(QEvent* e) {
    if (e->type() == QEvent::DeferredDelete) RunDestroy();
    return QDialog::event(e);
}

QWidget* TForm::ActiveControl() const {
    // The control that has the focus, or would have it once the window is active again.
    QWidget* fw = QApplication::focusWidget();
    if (fw && fw->window() == this && fw != this) return fw;
    QWidget* own = focusWidget();
    return own && own != this ? own : nullptr;
}

bool TForm::SetActiveControl(QWidget* w) {
    if (w) {
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    QWidget* fw = ActiveControl();
    if (!fw) return true;
    exitRefused_ = false;
    const bool focused = fw->hasFocus();
    fw->clearFocus();
    if (!focused) {
        // An inactive window gets no focus events from Qt: the control still leaves, as on the
        // platform, so its exit handler commits its value.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(fw, &out);
    }
    return !std::exchange(exitRefused_, false);
}

void TForm::SelectNext(bool forward) { focusNextPrevChild(forward); }

bool TForm::focusNextPrevChild(bool next) {
    // A refused exit keeps the focus; Tab is still taken (it moves nothing else).
    if (!MayLeaveFocus()) return true;
    return QDialog::focusNextPrevChild(next);
}

bool TForm::MayLeaveFocus(QWidget* to) {
    QWidget* fw = QApplication::focusWidget();
    if (!fw || fw == this || fw->window() != this || to == fw) return true;
    // A control being hidden or disabled gives up the focus without being asked.
    if (!fw->isVisible() || !fw->isEnabled()) return true;
    auto* check = dynamic_cast<TExitCheck*>(fw);
    if (!check) return true;
    QPointer<QWidget> guard(fw);
    if (Application().Guard(fw, [&] { check->CheckExit(); })) return true;
    // The box that told the refusal may have taken the focus: it goes back to the control.
    if (guard && QApplication::focusWidget() != fw) {
        const bool before = std::exchange(restoring_, true);
        fw->setFocus(Qt::OtherFocusReason);
        restoring_ = before;
    }
    return false;
}

bool TForm::WindowPointerEvent(QEvent* e) {
    const auto type = e->type();
    if (type == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (refusedPress_ == Qt::NoButton || m->button() != refusedPress_) return false;
        refusedPress_ = Qt::NoButton;
        return true;
    }
    // A press (or wheel turn) that would hand the focus to another control: the focused one is
    // asked first. Presses into an open popup or a grab are not the window's.
    if (QApplication::activePopupWidget() || QWidget::mouseGrabber()) return false;
    QPoint pos;
    Qt::FocusPolicy policy = Qt::ClickFocus;
    if (type == QEvent::Wheel) {
        pos = static_cast<QWheelEvent*>(e)->position().toPoint();
        policy = Qt::WheelFocus;
    } else {
        auto* m = static_cast<QMouseEvent*>(e);
        // The second press of a double click that was refused is refused once, not asked again.
        if (type == QEvent::MouseButtonDblClick && m->button() == refusedPress_) return true;
        refusedPress_ = Qt::NoButton;
        pos = m->position().toPoint();
    }
    QWidget* to = focusTargetAt(this, pos, policy);
    if (!to || to->hasFocus() || MayLeaveFocus(to)) return false;
    if (type != QEvent::Wheel) refusedPress_ = static_cast<QMouseEvent*>(e)->button();
    return true;
}

bool TForm::RunExit(QWidget* w) {
    auto* check = dynamic_cast<TExitCheck*>(w);
    TControlEvents* ev = FindEvents(w);
    if (!check && (!ev || !ev->OnExit)) return true;
    QPointer<QWidget> guard(w);
    const bool ok = Application().Guard(w, [&] {
        if (check) check->CheckExit();
        // The check may have shown a box: the handler is looked up again.
        if (TControlEvents* e = guard ? FindEvents(w) : nullptr; e && e->OnExit) e->OnExit(w);
    });
    if (!ok) {
        if (guard)
            RefuseExit(w);
        else
            exitRefused_ = true;
    }
    return ok;
}

void TForm::RefuseExit(QWidget* w) {
    exitRefused_ = true;
    const bool before = std::exchange(restoring_, true);
    w->setFocus(Qt::OtherFocusReason);
    restoring_ = before;
}

void TForm::DoKeyDown(Word& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TForm::DoKeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

bool TForm::HandleKey(QWidget* target, QKeyEvent* e) {
    Word key = VirtualKeyOf(*e);
    const TShiftState shift = ShiftStateOf(*e);
    if (isModifierKey(key) && CharOf(*e) == KEY_NULL) return false;

    TControlEvents* ev = target != this ? FindEvents(target) : nullptr;
    // A key without a virtual key code ("/", "?", "@" ...) is no shortcut and has no key-down step:
    // only its character is seen. A key-down handler consumes a key by clearing a code it was given.
    if (key != 0) {
        // Popup-menu shortcuts: the focused control's menu, then its parents' up to the window's own.
        const TShortCut sc = ShortCut(key, shift);
        for (QWidget* x = target; x; x = x->parentWidget()) {
            if (TPopupMenu* m = PopupMenuOf(x); m && m->IsShortCut(sc)) return true;
            if (x == this) break;
        }
        if (KeyPreview) {
            DoKeyDown(key, shift);
            if (key == 0) return true;
        }
        if (ev && ev->OnKeyDown) {
            ev->OnKeyDown(target, key, shift);
            if (key == 0) return true;
        }
    }

    char c = CharOf(*e);
    if (c == KEY_NULL) return false;
    const char typed = c;
    if (KeyPreview) {
        DoKeyPress(c);
        if (c == KEY_NULL) return true;
    }
    if (ev && ev->OnKeyPress) {
        ev->OnKeyPress(target, c);
        if (c == KEY_NULL) return true;
    }
    if (c != typed) {
        // A handler changed the character: the control receives the new one instead.
        QKeyEvent changed(QEvent::KeyPress, qtKeyForChar(c), e->modifiers() & ~Qt::ControlModifier,
                          QString(QChar(static_cast<unsigned char>(c))));
        resending_ = true;
        QCoreApplication::sendEvent(target, &changed);
        resending_ = false;
        return true;
    }
    return false;
}

bool TForm::eventFilter(QObject* watched, QEvent* e) {
    if (destroyed_) return false;
    const auto type = e->type();
    if (!watched->isWidgetType()) {
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease && type != QEvent::Wheel)
            return false;
        if (watched != windowHandle()) return false;
        QPointer<TForm> self(this);
        bool refused = false;
        if (!Application().Guard(this, [&] { refused = WindowPointerEvent(e); })) refused = true;
        return refused || !self;
    }
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this) return false;

    if (type == QEvent::KeyPress) {
        if (resending_) return false;
        // Only the first delivery (to the focused control or, without one, the window).
        QWidget* fw = QApplication::focusWidget();
        QWidget* first = fw && fw->window() == this ? fw : this;
        if (w != first) return false;
        QPointer<TForm> self(this);
        bool consumed = false;
        if (!Application().Guard(this, [&] { consumed = HandleKey(w, static_cast<QKeyEvent*>(e)); }))
            consumed = true;
        return consumed || !self;
    }

    if (w == this) return false;
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    if (type == QEvent::FocusOut) {
        if (!restoring_) RunExit(w);
    } else if (TControlEvents* ev = FindEvents(w); ev && ev->OnEnter) {
        Application().Guard(w, [&] { ev->OnEnter(w); });
    }
    return false;
}

void TForm::keyPressEvent(QKeyEvent* e) {
    // No dialog defaults: Esc and Enter do only what the window's handlers make of them.
    QWidget::keyPressEvent(e);
}

void TForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous() && OnShow) Application().Guard(this, [this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent* e) {
    // The window's close box: the same road as Close().
    e->ignore();
    Close();
}

void TForm::done(int r) {
    modalResult_ = r;
    Close();
}

void TForm::reject() { Close(); }

} // namespace ui
