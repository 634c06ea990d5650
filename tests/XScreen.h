#pragma once
// What the X server shows of a window, for tests run under a virtual X server (tests/under-x.sh): the
// screen's own pixels over the window's rectangle, read from the root window on a connection of the
// test's own. That is what a user sees there: not what Qt draws into its backing store (a window's
// QWidget::grab()), nor a window's own contents (GetImage on the window, which a window never put on
// the screen, or one stacked over it, leaves as they were). `xwd -root` is no such reading where the
// screen has several visuals (a virtual X server with GLX has): a window that lies wholly inside a
// lower one of the same visual and colour map (a program's dialog over its own larger window) it
// reads through that lower window, where the dialog covers it, and the server gives black for that;
// the screen itself shows the dialog.
// Also a window manager of the test's own (openbox), run on that server while a case needs one.
#include <xcb/xcb.h>

#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xscreen {

// A connection of its own to the X server at DISPLAY.
class Connection {
public:
    Connection() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) why_ = "no X server answers at DISPLAY";
    }
    ~Connection() { xcb_disconnect(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Valid() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    xcb_connection_t* Get() const { return c_; }
    xcb_screen_t* Screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }

    // The window's rectangle in root coordinates (its inside, without a window manager's frame);
    // empty when the server does not know the window.
    QRect OnScreen(uint32_t window) const {
        const auto geometry = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
        const auto at = reply(xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, Screen()->root, 0, 0), nullptr));
        if (!geometry || !at) return {};
        return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    }

    // The screen's pixels over `rect` (clipped to the screen), as RGB32; a null image, and why, when
    // the server does not give them.
    QImage Pixels(QRect rect, std::string* why) const {
        xcb_screen_t* s = Screen();
        rect &= QRect(0, 0, s->width_in_pixels, s->height_in_pixels);
        if (rect.isEmpty()) {
            *why = "the rectangle is off the screen";
            return {};
        }
        if (s->root_depth != 24 || xcb_get_setup(c_)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
            *why = "the screen is not a 24-bit one of this machine's byte order";
            return {};
        }
        const auto image = reply(xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, static_cast<int16_t>(rect.x()),
                          static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rect.height()), ~0u),
            nullptr));
        const size_t bytes = static_cast<size_t>(rect.width()) * static_cast<size_t>(rect.height()) * 4;
        if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) != bytes) {
            *why = "the server gave no 32-bit picture of the rectangle";
            return {};
        }
        QImage out(rect.size(), QImage::Format_RGB32);
        const uint8_t* data = xcb_get_image_data(image.get());
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(out.scanLine(y),
                        data + static_cast<size_t>(y) * static_cast<size_t>(rect.width()) * 4,
                        static_cast<size_t>(rect.width()) * 4);
        return out;
    }

private:
    template <class T> static std::unique_ptr<T, void (*)(void*)> reply(T* r) { return {r, std::free}; }

    xcb_connection_t* c_;
    std::string why_;
};

// Whether every pixel of the picture is black.
inline bool AllBlack(const QImage& shown) {
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if ((line[x] & 0xffffffu) != 0) return false;
    }
    return true;
}

// The share (0 to 1) of the pixels the screen shows as the window draws them (pictures of one size).
inline double Agreement(const QImage& shown, const QImage& drawn) {
    if (shown.size() != drawn.size() || shown.isNull()) return 0;
    const QImage a = shown.convertToFormat(QImage::Format_RGB32),
                 b = drawn.convertToFormat(QImage::Format_RGB32);
    long same = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if ((p[x] & 0xffffffu) == (q[x] & 0xffffffu)) ++same;
    }
    return static_cast<double>(same) / (static_cast<double>(a.width()) * a.height());
}

// openbox as the window manager of the X server at DISPLAY, from when it holds the manager's
// selection (within a few seconds) to the end of this object's life. Why() says why not.
class WindowManager {
public:
    WindowManager() {
        if (!x_.Valid()) {
            why_ = x_.Why();
            return;
        }
        if (::access("/usr/bin/openbox", X_OK) != 0) {
            why_ = "no /usr/bin/openbox here (scripts/install-deps installs openbox)";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            ::execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) {
            why_ = "cannot start openbox";
            return;
        }
        const std::string name = "WM_S0"; // the manager's selection of screen 0
        const auto atom = std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void*)>(
            xcb_intern_atom_reply(
                x_.Get(), xcb_intern_atom(x_.Get(), 0, static_cast<uint16_t>(name.size()), name.c_str()),
                nullptr),
            std::free);
        for (int waited = 0; atom && waited < 10000; waited += 50) {
            const auto owner = std::unique_ptr<xcb_get_selection_owner_reply_t, void (*)(void*)>(
                xcb_get_selection_owner_reply(x_.Get(), xcb_get_selection_owner(x_.Get(), atom->atom),
                                              nullptr),
                std::free);
            if (owner && owner->owner != XCB_NONE) return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "openbox ended at once";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why_ = "openbox took no hold of the screen within 10 s";
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int waited = 0; waited < 5000; waited += 20) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Valid() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    Connection x_;
    pid_t pid_ = -1;
    std::string why_;
};

} // namespace xscreen
