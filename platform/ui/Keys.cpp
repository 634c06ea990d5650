/*
 * Translates between Qt key events and the virtual-key and shortcut codes declared in Keys.h.
 * VirtualKeyOf maps a Qt key to a virtual key code, ShiftStateOf collects the modifier bits, and
 * CharOf gives the single byte a press types. ShortCutToText goes the other way, turning a packed
 * shortcut back into text through keyName. The functions share no state: each one reads only its
 * argument.
 */
#include "platform/ui/Keys.h"

#include <QKeyEvent>

namespace ui {

namespace {
// Names only the keys listed here, F1..F12, digits and capital letters; any other code yields an
// empty string, and ShortCutToText then returns empty too. Example: 0x72 is VK_F1 + 2, so it gives
// "F3".
std::string keyName(Word key) {
    switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    default: break;
    }
    if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    return {};
}
} // namespace

std::string ShortCutToText(TShortCut sc) {
    if (sc == scNone) return {};
    // The mask keeps the bits below scShift (0x2000), that is, the key without its modifier bits.
    // Example: scCtrl | 'G' = 0x4047 gives 'G', and the result is "Ctrl+G".
    std::string name = keyName(static_cast<Word>(sc & 0x1FFF));
    if (name.empty()) return {};
    std::string prefix;
    // The prefixes always come in the order Shift, Ctrl, Alt, whatever order the bits were set in,
    // so Ctrl+Shift+F3 prints as "Shift+Ctrl+F3".
    if (sc & scShift) prefix += "Shift+";
    if (sc & scCtrl) prefix += "Ctrl+";
    if (sc & scAlt) prefix += "Alt+";
    return prefix + name;
}

// Tab and Backtab both give VK_TAB. Shift, Ctrl and Alt pressed alone get their own codes, so
// ShortCutOf on such a press is not scNone.
Word VirtualKeyOf(const QKeyEvent& e) {
    const int k = e.key();
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    // Minus and period on the keypad keep their keypad codes, while the main-keyboard keys get
    // separate codes.
    case Qt::Key_Minus: return (e.modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 0xBD;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Period: return (e.modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : 0xBE;
    default: break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<Word>(VK_F1 + (k - Qt::Key_F1));
    // Qt's codes for digits and letters equal their ASCII values, so they pass through unchanged.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<Word>(k);
    return 0;
}

TShiftState ShiftStateOf(const QKeyEvent& e) {
    TShiftState s = 0;
    const auto m = e.modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    return s;
}

// Enter, Esc, Backspace and Tab are checked before the modifiers, so Ctrl+Enter still gives 13.
char CharOf(const QKeyEvent& e) {
    const int k = e.key();
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KEY_ENTER;
    case Qt::Key_Escape: return KEY_ESC;
    case Qt::Key_Backspace: return KEY_BACKSPACE;
    case Qt::Key_Tab: return '\t';
    default: break;
    }
    // Ctrl without Alt turns a letter into its control code (Ctrl+C gives 3, KEY_CTRL_C) and any
    // other key into 0. Ctrl together with Alt falls through to the event's text.
    if ((e.modifiers() & Qt::ControlModifier) && !(e.modifiers() & Qt::AltModifier)) {
        if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<char>(k - Qt::Key_A + 1);
        return KEY_NULL;
    }
    const QString t = e.text();
    // Only text of exactly one UTF-16 unit in 0x20..0x7E counts, so accented letters and
    // multi-unit text give 0.
    if (t.size() == 1) {
        const char16_t c = t.at(0).unicode();
        if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
    }
    return KEY_NULL;
}

} // namespace ui
