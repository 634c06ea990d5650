#pragma once
// Helpers for window tests under the offscreen platform: the application object, showing a window
// with the keyboard focus, and key clicks delivered to whatever control has the focus.
#include "platform/ui/Application.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <functional>

namespace uitest {

inline void EnsureApp() { ui::Application().EnsureHandle(); }

// Shows a window and makes it the active one, so that focus changes send their events.
inline void ShowActive(QWidget* w) {
    w->show();
    w->activateWindow();
    for (int i = 0; i < 20 && QApplication::activeWindow() != w; ++i) QTest::qWait(5);
    QCoreApplication::processEvents();
}

inline QWidget* Focused() { return QApplication::focusWidget(); }

// A key click on the focused control (or the active window without one).
inline void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    QTest::keyClick(target, key, mods);
    QCoreApplication::processEvents();
}

inline void Type(const char* text) {
    for (const char* p = text; *p; ++p) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target, *p);
    }
    QCoreApplication::processEvents();
}

// The 95 printable ASCII characters, from the blank to the tilde.
inline QString PrintableAscii() {
    QString s;
    for (char16_t c = 0x20; c < 0x7F; ++c) s += QChar(c);
    return s;
}

// Types a text into the focused control one key at a time, each with the key code a keyboard gives
// its character ("/" is Qt::Key_Slash, "ç" Qt::Key_Ccedilla) and the character as the key's text.
inline void TypeText(const QString& text) {
    for (QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        const char16_t u = c.unicode();
        if (u < 0x80) {
            QTest::keyClick(target, static_cast<char>(u));
            continue;
        }
        const char16_t upper = c.toUpper().unicode();
        const auto key = upper <= 0xFF ? static_cast<Qt::Key>(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, target, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, key, QString(c), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
}

// Runs the paste item of an edit's own context menu (the platform's edits name it "edit-paste").
inline void PasteFromEditMenu(QWidget* edit) {
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste")) a->trigger();
        menu->close();
    });
    QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &open);
}

// Drops a text on a control at a point, as a drag from another program does: it enters, moves
// there, then drops.
inline void DropText(QWidget* target, const QString& text, QPoint at) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
}

// Runs the steps inside the modal showing that call starts.
template <class F> auto WhileShown(QWidget* ctx, std::function<void()> steps, F&& call) {
    QTimer::singleShot(0, ctx, [ctx, steps = std::move(steps)] {
        for (int i = 0; i < 100 && QApplication::activeWindow() != ctx; ++i)
            QTest::qWait(5);
        QCoreApplication::processEvents();
        steps();
    });
    return call();
}

} // namespace uitest
