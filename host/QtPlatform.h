#pragma once
// Which Qt platform the host can start on, decided before Qt is asked to start one: Qt ends the
// program (abort, its own English text) when no platform it tries starts. The platforms are those of
// QT_QPA_PLATFORM ("wayland;xcb", each with its options after a colon) or, where it names none (unset
// or empty), the ones Qt orders for the session; each is tried in turn as Qt tries them. One starts
// when its plugin is installed where Qt looks for plugins (QT_QPA_PLATFORM_PLUGIN_PATH, the
// platforms/ folder of QT_PLUGIN_PATH's folders, of Qt's own plugin folder as qt.conf sets it and of
// the program's folder) and loads, and when what it draws on answers within kAnswerSeconds (an X
// server at DISPLAY finishes the connection setup, a Wayland compositor at WAYLAND_DISPLAY a round
// trip): a server that takes the connection and says nothing, as a frozen one does, is none.
#include <string>

namespace host {

// Seconds an X server or a Wayland compositor has to answer before it counts as not answering.
inline constexpr int kAnswerSeconds = 5;

// What a platform offers: nothing (it cannot start), windows drawn into memory only (offscreen,
// minimal), or windows a user sees.
enum class Screen { None, Memory, Visible };

struct PlatformChoice {
    Screen screen = Screen::None;
    std::string entry;   // the first entry that starts ("xcb", "wayland:option"); empty for none
    bool first = false;  // whether Qt tries it first: no entry before it fails
    bool named = false;  // whether QT_QPA_PLATFORM names the platforms
    std::string list;    // the platforms tried ("wayland;xcb")
    std::string why;     // each entry tried that does not start, and why ("wayland: ...; xcb: ...")
};

// The platform the report window is shown on. Needs a QCoreApplication (Qt reads qt.conf beside the program
// and adds the program's folder only then) and no QGuiApplication yet.
PlatformChoice ChoosePlatform();

// The platform of a run without a user, which shows nothing to anyone: the first platform that draws
// into memory and is installed (offscreen, minimal), whatever QT_QPA_PLATFORM names; empty (why says
// what was tried) when none is. Asks no display server anything.
std::string MemoryPlatform(std::string& why);

} // namespace host
