#include "host/QtPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace host {
namespace {

// The interface a platform plugin declares (Qt's QPlatformIntegrationFactoryInterface_iid).
constexpr const char* kPlatformInterface = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Whether an X server answers at DISPLAY: the connection the X platform makes, its authorisation
// included (a display named where no server runs is no display).
bool XServerAnswers(std::string& why) {
    if (!Set("DISPLAY")) {
        why = "DISPLAY is not set";
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    if (!answers) why = std::string("no X server answers at DISPLAY ") + std::getenv("DISPLAY");
    return answers;
}

// Whether a Wayland compositor listens where the Wayland client library connects: the socket
// WAYLAND_DISPLAY names (wayland-0 when unset) in XDG_RUNTIME_DIR, or the absolute path it names, or
// the connection handed over in WAYLAND_SOCKET.
bool CompositorAnswers(std::string& why) {
    if (Set("WAYLAND_SOCKET")) return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    std::string path = display ? display : "wayland-0";
    if (path.empty() || path[0] != '/') {
        if (!Set("XDG_RUNTIME_DIR")) {
            why = "XDG_RUNTIME_DIR is not set, so no Wayland compositor is found";
            return false;
        }
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + path;
    }
    why = "no Wayland compositor answers at " + path;
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (answers) why.clear();
    return answers;
}

// The folders Qt looks for platform plugins in, in its order: QT_QPA_PLATFORM_PLUGIN_PATH itself,
// then the platforms/ folder of each library path (QT_PLUGIN_PATH's folders, Qt's plugin folder, the
// program's folder; QT_QPA_PLATFORM_PLUGIN_PATH is added to them as Qt starts).
QStringList PluginFolders() {
    QStringList folders, libraries = QCoreApplication::libraryPaths();
    const QString direct = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!direct.isEmpty()) {
        folders << direct;
        if (!libraries.contains(direct)) libraries.prepend(direct);
    }
    for (const QString& library : libraries) folders << library + "/platforms";
    return folders;
}

// The platform plugin Qt would load for this name (its keys are matched without regard to case):
// the first in the folders' order; empty when none is installed.
QString PluginFile(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(file);
            if (!QLibrary::isLibrary(path)) continue;
            const QJsonObject meta = QPluginLoader(path).metaData();
            if (meta.value("IID").toString() != QLatin1String(kPlatformInterface)) continue;
            for (const QJsonValue key : meta.value("MetaData").toObject().value("Keys").toArray())
                if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return path;
        }
    }
    return {};
}

bool DrawsIntoMemory(const QString& name) {
    return name == "offscreen" || name == "minimal" || name == "minimalegl";
}

// What one platform offers here; why says why it cannot start.
Screen Offered(const QString& name, const QStringList& folders, std::string& why) {
    const QString file = PluginFile(name, folders);
    if (file.isEmpty()) {
        why = "Qt's platform plugin is not installed (looked in " + folders.join(", ").toStdString() + ")";
        return Screen::None;
    }
    Screen screen = Screen::Visible;
    if (DrawsIntoMemory(name)) screen = Screen::Memory;
    else if (name == "xcb" && !XServerAnswers(why)) return Screen::None;
    else if (name.startsWith("wayland") && !CompositorAnswers(why)) return Screen::None;
    // Loaded now, it stays loaded for Qt to take.
    QPluginLoader plugin(file);
    if (!plugin.load()) {
        why = "its plugin cannot be loaded: " + plugin.errorString().toStdString();
        return Screen::None;
    }
    return screen;
}

// The platforms Qt tries where QT_QPA_PLATFORM names none, as Qt 6 orders them on Linux: Wayland
// first in a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE wayland), then X.
std::string SessionPlatforms() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = std::getenv("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0);
    return wayland ? "wayland;xcb" : "xcb";
}

} // namespace

PlatformChoice ChoosePlatform() {
    PlatformChoice choice;
    choice.named = Set("QT_QPA_PLATFORM");
    choice.list = choice.named ? std::getenv("QT_QPA_PLATFORM") : SessionPlatforms();
    const QStringList folders = PluginFolders();
    bool first = true;
    for (const QString& entry : QString::fromStdString(choice.list).split(';')) {
        const QString name = entry.section(':', 0, 0).toLower();
        if (name.isEmpty()) continue; // Qt finds nothing by an empty name and goes on
        std::string why;
        const Screen screen = Offered(name, folders, why);
        if (screen != Screen::None) {
            choice.screen = screen;
            choice.entry = entry.toStdString();
            choice.first = first;
            return choice;
        }
        first = false;
        choice.why += (choice.why.empty() ? "" : "; ") + name.toStdString() + ": " + why;
    }
    return choice;
}

std::string MemoryPlatform(std::string& why) {
    const QStringList folders = PluginFolders();
    for (const char* name : {"offscreen", "minimal"}) {
        std::string cause;
        if (Offered(name, folders, cause) != Screen::None) return name;
        why += (why.empty() ? "" : "; ") + std::string(name) + ": " + cause;
    }
    return {};
}

} // namespace host
