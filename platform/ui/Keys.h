#pragma once
// Keyboard vocabulary of the windows: virtual key codes, shift states, shortcuts and the
// translation of Qt key events into the key-down code and the typed character the handlers see.
#include <cstdint>
#include <string>

class QKeyEvent;

namespace ui {

using Word = uint16_t;

// Virtual key codes.
enum : Word {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
};

// Shift state bits.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

// A shortcut is a virtual key with modifier bits, as menu items carry it.
using TShortCut = uint16_t;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
constexpr TShortCut ShortCut(Word key, TShiftState shift) {
    return static_cast<TShortCut>(key | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) |
                                  ((shift & ssAlt) ? scAlt : 0));
}
// "Ctrl+G", "Esc", "Enter", "F3" ...
std::string ShortCutToText(TShortCut sc);

// Typed-character codes of the control keys.
enum : char { KEY_NULL = 0, KEY_CTRL_C = 3, KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_CTRL_V = 22, KEY_CTRL_X = 24,
              KEY_ESC = 27 };

// Virtual key of a Qt key event (0 when it has none).
Word VirtualKeyOf(const QKeyEvent& e);
TShiftState ShiftStateOf(const QKeyEvent& e);
inline TShortCut ShortCutOf(const QKeyEvent& e) { return ShortCut(VirtualKeyOf(e), ShiftStateOf(e)); }
// The single-byte character a key press types: printable ASCII, the control codes above (Enter 13,
// Esc 27, Backspace 8, Ctrl+letter 1..26), else 0. Non-ASCII text yields 0 (use TextOf).
char CharOf(const QKeyEvent& e);

} // namespace ui
