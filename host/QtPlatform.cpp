#include "host/QtPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// Why a display server that took the connection counts as not answering.
std::string Silent() {
    return " (it took the connection and did not answer within " + std::to_string(kAnswerSeconds) + " s)";
}

// Milliseconds left before the deadline, 0 once it is past.
int Left(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for fd to be readable until the deadline: false once it is past, whatever is there to read
// (a peer that talks without end does not hold the wait beyond it).
bool Readable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const int left = Left(deadline);
        if (left == 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, left);
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// Whether an X server answers at DISPLAY: the connection the X platform makes, its authorisation
// included (a display named where no server runs is no display). xcb_connect waits without a bound
// for the server's reply to the connection setup (a server that took the connection and hangs, or
// whose queue of connections is full, holds it for good), so it is made in a child of its own, which
// is ended once the server has not answered in time.
bool XServerAnswers(std::string& why) {
    if (!Set("DISPLAY")) {
        why = "DISPLAY is not set";
        return false;
    }
    why = std::string("no X server answers at DISPLAY ") + std::getenv("DISPLAY");
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) why += " (no process could be started to ask it)";
    if (child == 0) {
        // Ended with the program (a launcher's or a watchdog's TERM, INT or HUP during the check),
        // not left waiting on a silent server for good. The signal follows the thread that forked,
        // which waits here until the child has ended; a parent gone before the prctl is seen here.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(0);
        ::close(report[0]);
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const char answered = xcb_connection_has_error(c) == 0 ? 1 : 0;
        (void)!::write(report[1], &answered, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char answered = 0;
    if (child > 0) {
        if (!Readable(report[0], std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds))) {
            ::kill(child, SIGKILL);
            why += Silent();
        } else if (::read(report[0], &answered, 1) != 1) {
            answered = 0;
        }
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    if (answered != 1) return false;
    why.clear();
    return true;
}

// A Wayland message's words (the wire is in the machine's byte order): the object, then the size in
// bytes (header included) in the upper half and the opcode in the lower half.
uint32_t Word(const std::vector<unsigned char>& bytes, size_t at) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, sizeof w);
    return w;
}

// A Wayland compositor answers on fd when it finishes a round trip within kAnswerSeconds: the
// wl_display.sync sent (after a wl_display.get_registry on a connection of our own, as a client
// starts) is answered by its wl_callback.done. On a connection handed over (WAYLAND_SOCKET), which the
// Wayland platform goes on with, only the sync is sent, and its callback's id is read back free
// (wl_display.delete_id) before anything else: the connection is left as it was. Messages are read
// whole and one at a time, nothing beyond them.
bool RoundTrip(int fd, bool handedOver, const std::string& where, std::string& why) {
    constexpr uint32_t kDisplay = 1, kSync = 0, kGetRegistry = 1, kError = 0, kDeleteId = 1, kDone = 0;
    const uint32_t callback = handedOver ? 2 : 3;
    std::vector<uint32_t> requests;
    if (!handedOver) requests.insert(requests.end(), {kDisplay, 12u << 16 | kGetRegistry, 2});
    requests.insert(requests.end(), {kDisplay, 12u << 16 | kSync, callback});
    // Sent whole into the empty connection, unless the compositor has closed it: what it said before
    // that (an error) is read all the same.
    ::send(fd, requests.data(), requests.size() * sizeof(uint32_t), MSG_NOSIGNAL | MSG_DONTWAIT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
    std::vector<unsigned char> message;
    size_t want = 8; // the header, then the whole message
    bool done = false;
    for (;;) {
        if (!Readable(fd, deadline)) {
            why = "no Wayland compositor answers at " + where + Silent();
            return false;
        }
        const size_t had = message.size();
        message.resize(want);
        const ssize_t n = ::recv(fd, message.data() + had, want - had, MSG_DONTWAIT);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                message.resize(had);
                continue;
            }
            why = "the Wayland compositor at " + where + " closed the connection without answering";
            return false;
        }
        message.resize(had + static_cast<size_t>(n));
        if (message.size() < want) continue;
        const uint32_t object = Word(message, 0), length = Word(message, 4) >> 16,
                       opcode = Word(message, 4) & 0xffff;
        if (length < 8 || length % 4 != 0) {
            why = "what answers at " + where + " speaks no Wayland";
            return false;
        }
        if (message.size() < length) {
            want = length;
            continue;
        }
        if (object == kDisplay && opcode == kError) {
            // object, code, then the text: its length with the final NUL, and its bytes.
            std::string text;
            if (length > 20) text.assign(reinterpret_cast<const char*>(message.data()) + 20, length - 20);
            text = text.c_str();
            why = "the Wayland compositor at " + where + " refused the connection" +
                  (text.empty() ? "" : ": " + text);
            return false;
        }
        if (object == callback && opcode == kDone) done = true;
        if (done && (!handedOver || (object == kDisplay && opcode == kDeleteId && length == 12 &&
                                     Word(message, 8) == callback)))
            return true;
        message.clear();
        want = 8;
    }
}

// Whether a Wayland compositor answers where the Wayland client library connects: the connection
// handed over in WAYLAND_SOCKET, or the socket WAYLAND_DISPLAY names (wayland-0 when unset) in
// XDG_RUNTIME_DIR, or the absolute path it names. A socket that takes the connection is not enough (a
// frozen compositor's still does): the compositor has to answer a round trip.
// Not wl_display_connect with wl_display_roundtrip (libwayland-client 1.21.0, Debian 12's, tried): it
// takes a connection handed over in WAYLAND_SOCKET (it unsets the variable and its wl_display owns the
// descriptor, which the Wayland platform is then not handed), and its blocking connect() and its
// round trip wait without a bound on a compositor whose backlog is full or that never answers.
bool CompositorAnswers(std::string& why) {
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) {
        // Read as the client library reads it: a number and nothing else.
        char* end = nullptr;
        errno = 0;
        const long fd = std::strtol(handed, &end, 10);
        if (errno != 0 || *end != '\0' || fd < 0 || fd > INT_MAX ||
            ::fcntl(static_cast<int>(fd), F_GETFD) < 0) {
            why = std::string("WAYLAND_SOCKET names no open connection (") + handed + ")";
            return false;
        }
        return RoundTrip(static_cast<int>(fd), true, std::string("WAYLAND_SOCKET ") + handed, why);
    }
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
    // Not blocking: a compositor whose queue of connections is full would hold connect() for good.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool answers = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        answers = RoundTrip(fd, false, path, why);
    else if (errno == EAGAIN)
        why += " (it takes no more connections)";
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
