#pragma once
// Helpers for window tests under the offscreen platform: the application object, showing a window
// with the keyboard focus, and key clicks delivered to whatever control has the focus.
#include "platform/ui/Application.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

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

} // namespace uitest
