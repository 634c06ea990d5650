// erp-host's unattended runs: its exit status and what it prints tell a refused run from a
// successful one, and the module is released before it is unloaded on every road.
#include "tests/Needs.h"
#include "tests/PrintServer.h"
#include "tests/Shell.h"
#include "tests/host/FakeCups.h"
#include "tests/platform/sheet/FullDisk.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLibraryInfo>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ErpHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // erp-host's print server: this test's own (printers exist as a test says, none by default).
        cups = std::make_unique<fakecups::Server>();
        cups->Install();
        cups->OfferPrinter(false);
        dir = fs::temp_directory_path() / ("zp-erp-host-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir);
        cups.reset();
    }

    // Runs erp-host on the shared stand-in (created by the first run) with the given options;
    // `environment` goes before the command, `host` replaces the built program, `log` (when named)
    // takes its standard output. A run that does not end within `seconds` (a minute) is stopped (status
    // 124).
    static Result Run(const std::string& options, const std::string& environment = "",
                      const std::string& host = ZP_ERP_HOST, const fs::path& log = {}, int seconds = 60) {
        const fs::path out = log.empty() ? dir / "stdout" : log, err = dir / "stderr";
        const std::string cmd = "QT_QPA_PLATFORM=offscreen " + environment + " timeout -k 5 " +
                                std::to_string(seconds) + " '" + host +
                                "' --db '" + (dir / "db").string() + "' --orders 80 " + options + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
        const int rc = std::system(cmd.c_str());
        Result r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
    // The same run from a terminal of its own (a pseudo-terminal, its controlling one, on its standard
    // input): what it writes to the terminal (`terminal`, what libcups' password prompt would write) and
    // how long it took; stopped (status 124) when it has not ended within `seconds`.
    struct TerminalResult : Result {
        std::string terminal;
        std::chrono::steady_clock::duration took{};
    };
    static TerminalResult RunOnTerminal(const std::string& options, const std::string& environment, int seconds) {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        const std::string cmd = "QT_QPA_PLATFORM=offscreen " + environment + " exec '" ZP_ERP_HOST "' --db '" +
                                (dir / "db").string() + "' --orders 80 " + options + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
        TerminalResult r;
        const auto start = std::chrono::steady_clock::now();
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) {
            r.status = -2;
            return r;
        }
        int rc = 0;
        for (bool ended = false; !ended;) {
            const auto left = start + std::chrono::seconds(seconds) - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &rc, 0);
                r.status = 124;
                break;
            }
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) r.terminal.append(buffer, static_cast<size_t>(n));
            }
            ended = ::waitpid(pid, &rc, WNOHANG) == pid;
            if (ended) r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        }
        r.took = std::chrono::steady_clock::now() - start;
        // What was written just before the end.
        for (char buffer[4096];;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) break;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            r.terminal.append(buffer, static_cast<size_t>(n));
        }
        ::close(master);
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
    static std::string File(const char* name) { return (dir / name).string(); }
    static void ExpectReleased(const Result& r) {
        EXPECT_NE(r.out.find("module released"), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.err.find("dxFinalize"), std::string::npos) << r.err;
    }

    static fs::path dir;
    static std::unique_ptr<fakecups::Server> cups;
};
fs::path ErpHost::dir;
std::unique_ptr<fakecups::Server> ErpHost::cups;

TEST_F(ErpHost, SuccessfulExportPrintsItsFileAndTheTotals) {
    const Result r = Run("--from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" +
                         File("ok.pdf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("written: " + File("ok.pdf")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("report totals"), std::string::npos) << r.out;
    ExpectReleased(r);
}

// The ERP may hand its session over again while the report window is open: the window still lists
// its companies and the run succeeds.
TEST_F(ErpHost, SecondSyncWithTheWindowOpenStillExports) {
    const Result r = Run("--resync --company 2 --from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" +
                         File("resync.pdf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("module synchronised again"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("written: " + File("resync.pdf")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("report totals (company 2"), std::string::npos) << r.out;
    ExpectReleased(r);
}

// The totals the host prints count the rows the report lists for any period the window takes, from
// its earliest day to 31/12/9999 (typed to mean "no end"): as many as the spreadsheet's data rows.
TEST_F(ErpHost, TotalsCountTheRowsTheReportListsForEveryPeriod) {
    const struct {
        const char *from, *to;
    } periods[] = {{"01/01/2024", "31/01/2024"}, {"01/01/2024", "31/12/9999"}, {"01/01/0001", "31/12/9999"}};
    for (const auto& p : periods) {
        const std::string file = File("periodo.xlsx");
        const Result r = Run(std::string("--from ") + p.from + " --to " + p.to +
                             " --action exportar --format xlsx --out '" + file + "'");
        const std::string period = std::string(p.from) + " a " + p.to;
        ASSERT_EQ(r.status, 0) << period << "\n" << r.out << r.err;
        const std::string sheet = zp_test::Shell("unzip -p '" + file + "' xl/worksheets/sheet1.xml");
        int rows = -1; // the heading row is no data
        for (size_t at = sheet.find("<row "); at != std::string::npos; at = sheet.find("<row ", at + 1))
            ++rows;
        ASSERT_GT(rows, 0) << period << ": nothing listed";
        EXPECT_NE(r.out.find("report totals (company 1, " + period + "): " + std::to_string(rows) + " rows,"),
                  std::string::npos)
            << period << ": " << rows << " rows listed\n"
            << r.out;
    }
}

// The preview's picture shows the whole first page: dead space above and below it, none of the page
// cut off at the picture's edge (its footer is at the page's foot).
TEST_F(ErpHost, ThePreviewPictureShowsTheWholeFirstPage) {
    const Result r = Run("--from 01/01/2024 --to 31/03/2024 --action visualiza --png '" + File("tela") + "'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const QImage picture(QString::fromStdString(File("tela-1.png")));
    ASSERT_FALSE(picture.isNull());
    // Inside the viewer's frame (a few pixels at each edge).
    constexpr int kFrame = 4;
    const QRgb background = picture.pixel(picture.width() / 2, kFrame);
    auto blankRow = [&](int y) {
        for (int x = kFrame; x < picture.width() - kFrame; ++x)
            if (picture.pixel(x, y) != background) return false;
        return true;
    };
    int pageRows = 0;
    for (int y = kFrame; y < picture.height() - kFrame; ++y)
        pageRows += blankRow(y) ? 0 : 1;
    EXPECT_GT(pageRows, picture.height() / 2) << "no page drawn";
    EXPECT_TRUE(blankRow(kFrame));
    EXPECT_TRUE(blankRow(picture.height() - 1 - kFrame)) << "the page goes on below the picture";
}

// Under a file-size limit the work fits in (ulimit -f, a service's LimitFSIZE=, a batch scheduler's), every
// road that writes ends as it ends without one: status 0, its files whole, and the module's image gone
// when the host unloads it (the C library's own account of the unload: nothing kept it loaded past dlclose,
// to be cleaned up at exit).
TEST_F(ErpHost, UnderAFileSizeLimitTheWorkFitsInEveryRunEndsZeroWithItsFilesWhole) {
    const fs::path demo = dir / "limite-demo", trace = dir / "limite-ld";
    const std::string period = "--from 01/01/2024 --to 31/01/2024 ";
    const struct {
        const char* name;
        std::string options;
        std::vector<std::string> files;
    } cases[] = {
        {"export pdf", period + "--action exportar --format pdf --out '" + File("limite.pdf") + "'",
         {File("limite.pdf")}},
        {"export xlsx", period + "--action exportar --format xlsx --out '" + File("limite.xlsx") + "'",
         {File("limite.xlsx")}},
        {"print into a file", period + "--action imprime --out '" + File("limite-impresso.pdf") + "'",
         {File("limite-impresso.pdf")}},
        {"demo", "--demo '" + demo.string() + "'",
         {(demo / "ABT027.pdf").string(), (demo / "ABT027.xlsx").string(),
          (demo / "ABT027-preview-1.png").string()}},
    };
    const auto whole = [](const std::string& file) -> std::string {
        const std::string quoted = "'" + file + "'";
        if (file.ends_with(".pdf")) {
            const std::string info = zp_test::Shell("pdfinfo " + quoted + " 2>&1");
            return info.find("\nPages:") != std::string::npos ? "" : info;
        }
        if (file.ends_with(".xlsx")) {
            const std::string test = zp_test::Shell("unzip -tq " + quoted + " 2>&1");
            return test.rfind("No errors detected", 0) == 0 ? "" : test;
        }
        return QImage(QString::fromStdString(file)).isNull() ? "not a picture" : "";
    };
    for (const auto& c : cases) {
        for (const std::string& f : c.files)
            fs::remove(f);
        fs::remove_all(trace);
        fs::create_directories(trace);
        const Result r = Run(c.options, "LD_DEBUG=files LD_DEBUG_OUTPUT='" + (trace / "ld").string() +
                                            "' prlimit --fsize=67108864:67108864");
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
        for (const std::string& f : c.files) {
            EXPECT_NE(r.out.find("written: " + f + "\n"), std::string::npos) << c.name << "\n" << r.out;
            EXPECT_EQ(whole(f), "") << c.name << ": " << f;
        }
        ExpectReleased(r);
        std::string unloaded;
        for (const auto& e : fs::directory_iterator(trace))
            if (ReadAll(e.path()).find("M71238_KP55190.so [0];  destroying link map") != std::string::npos)
                unloaded = e.path().string();
        EXPECT_NE(unloaded, "") << c.name << ": the module's image was not unloaded by dlclose";
    }
    fs::remove_all(trace);
}

// A module image that leaves the host a thread-local block where the address sanitizer's runtime
// misreads its bounds: the host still loads, synchronises and releases it and exits 0, its leak
// check at exit unharmed.
TEST_F(ErpHost, ThreadLocalBlockOfTheUnloadedImageLeavesTheExitClean) {
    const Result r = Run("--sync-only --module '" + std::string(ZP_TLS_IMAGE) + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    ExpectReleased(r);
    if (r.out.find("thread-local block at page offset 16\n") == std::string::npos)
        GTEST_SKIP() << "the block lands on the misread place only under the address sanitizer\n" << r.out;
}

// Each road on which the module does not do what was asked: a warning box, an export that
// writes nothing, a company the user may not see.
TEST_F(ErpHost, RefusedRunsExitNonZeroWithTheModulesMessageAndNoTotals) {
    struct Case {
        const char* name;
        std::string options;
        std::string told;
    } cases[] = {
        {"unknown rancher", "--rancher 987654 --action exportar --format pdf --out '" + File("r.pdf") + "'",
         "O Pecuarista informado não foi encontrado"},
        {"export into a missing folder",
         "--action exportar --format xlsx --out '" + File("falta/r.xlsx") + "'", "Erro ao Gerar Arquivo!"},
        {"target that exists and is not replaced (a folder)",
         "--action exportar --format xlsx --out '" + File("pasta.xlsx") + "'", "NOT written"},
        {"company not available", "--company 3 --action exportar --format pdf --out '" + File("c.pdf") + "'",
         "empresa não disponível"},
        // The window would fall back to its first company: that is not the company asked for.
        {"company 0", "--company 0 --action exportar --format pdf --out '" + File("c0.pdf") + "'",
         "empresa não disponível: 0"},
        // The module's box about it is an information box: no file is a failure all the same.
        {"export without a file", "--action exportar --format pdf",
         "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"},
    };
    fs::create_directories(File("pasta.xlsx"));
    for (const Case& c : cases) {
        const Result r = Run(c.options);
        EXPECT_NE(r.status, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_NE((r.err + r.out).find(c.told), std::string::npos) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("report totals"), std::string::npos) << c.name << "\n" << r.out;
        ExpectReleased(r);
    }
}

// The period is typed into the date fields as a user types it: a date the host takes in a short form
// is the same day in the window, and the totals count that period.
TEST_F(ErpHost, ShortDatesAreTypedAsTheDaysTheyName) {
    const Result r = Run("--from 1/1/2024 --to 31/1/24 --action exportar --format pdf --out '" + File("curta.pdf") +
                         "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("written: " + File("curta.pdf")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("report totals (company 1, 01/01/2024 a 31/01/2024)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[mensagem] A data"), std::string::npos) << r.out;
}

// Values outside an option's range are refused before anything runs, naming the range.
TEST_F(ErpHost, OptionsOutsideTheirRangeAreRefused) {
    const struct {
        const char *options, *told;
    } cases[] = {
        {"--language 9", "--language must be from 1 to 3, not 9"},
        {"--language 0", "--language must be from 1 to 3, not 0"},
        {"--orders -5", "--orders must be from 0 to 1000000, not -5"},
        {"--rancher -1", "--rancher must be from 0 to"},
        {"--company -2", "--company must be from 0 to"},
        // Digits beyond what a number holds are out of range, not a text that is no number.
        {"--company 99999999999", "--company must be from 0 to 2147483647, not 99999999999"},
        {"--rancher 2147483648", "--rancher must be from 0 to 2147483647, not 2147483648"},
        {"--orders 99999999999999999999", "--orders must be from 0 to 1000000, not 99999999999999999999"},
        {"--language -99999999999", "--language must be from 1 to 3, not -99999999999"},
    };
    for (const auto& c : cases) {
        const Result r = Run(std::string(c.options) + " --sync-only");
        EXPECT_EQ(r.status, 2) << c.options << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(std::string("erp-host: ") + c.told), std::string::npos) << c.options << "\n" << r.err;
        EXPECT_EQ(r.out.find("module synchronised"), std::string::npos) << c.options << "\n" << r.out;
    }
}

// An X display number no server answers at here: neither its socket nor an abstract one is there.
std::string DisplayWithoutAServer() {
    const std::string sockets = ReadAll("/proc/net/unix");
    for (int n = 4321;; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(socket) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            sockets.find(socket + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
}

// A Unix socket's address: a path, or a name in the abstract namespace after '@'.
struct UnixAddress {
    explicit UnixAddress(const std::string& name) {
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
        if (name.rfind('@', 0) == 0) {
            address.sun_path[0] = '\0';
            size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        }
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address); }
    sockaddr_un address{};
    socklen_t size = sizeof(sockaddr_un);
};

// A socket that takes connections (at a path, which it takes over, or in the abstract namespace) and
// never answers on its own, as a frozen display server's still does: the kernel queues them.
class SilentSocket {
public:
    explicit SilentSocket(const std::string& name) {
        const UnixAddress address(name);
        if (name.rfind('@', 0) != 0) fs::remove(name);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening_ =
            fd_ >= 0 && ::bind(fd_, address.Get(), address.size) == 0 && ::listen(fd_, SOMAXCONN) == 0;
    }
    ~SilentSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool Listening() const { return listening_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

// A connection to the Unix socket at path that a program started from here inherits, as a compositor
// hands one to a client it starts (WAYLAND_SOCKET); -1 when none is made.
int HandedOver(const std::string& path) {
    const UnixAddress address(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, address.Get(), address.size) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A descriptor number that no descriptor of this process has (nor, then, of a program started from here):
// the first free from 99 up (above those the test opens as it runs; a runner may hold some there), taken
// and closed again.
int ClosedDescriptor() {
    const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 99);
    if (fd >= 0) ::close(fd);
    return fd;
}

// A runtime folder as a session's is (XDG_RUNTIME_DIR): the user's alone.
fs::path RuntimeFolder(const fs::path& at) {
    fs::create_directories(at);
    fs::permissions(at, fs::perms::owner_all);
    return at;
}

// A Wayland compositor's socket in a runtime folder of the test's own: it takes connections, with no
// compositor behind it.
class WaylandSocket {
public:
    explicit WaylandSocket(const fs::path& runtime) : runtime_(RuntimeFolder(runtime)), socket_(Path()) {}
    bool Listening() const { return socket_.Listening(); }
    int Fd() const { return socket_.Fd(); }
    std::string Path() const { return (runtime_ / "wayland-zp").string(); }
    // The variables that name it (env takes its -u options before the variables it sets).
    std::string Environment() const {
        return " XDG_RUNTIME_DIR='" + runtime_.string() + "' WAYLAND_DISPLAY=wayland-zp";
    }

private:
    fs::path runtime_;
    SilentSocket socket_;
};

// An X display whose server takes connections and never answers: the first display number from 5321
// whose abstract socket, where the X client library connects first, is free to take. Numbers apart
// from DisplayWithoutAServer's: a case running beside this one may have picked a number free then for
// a display with no server, which a silent one taken here later would answer for.
class SilentX {
public:
    SilentX() {
        for (int n = 5321; n < 5421 && !socket_; ++n) {
            auto s = std::make_unique<SilentSocket>("@/tmp/.X11-unix/X" + std::to_string(n));
            if (!s->Listening()) continue;
            socket_ = std::move(s);
            display_ = ":" + std::to_string(n);
        }
    }
    bool Listening() const { return socket_ != nullptr; }
    const std::string& Display() const { return display_; }
    int Fd() const { return socket_->Fd(); }

private:
    std::unique_ptr<SilentSocket> socket_;
    std::string display_;
};

// A folder of Qt plugins of the test's own: the installed ones (links to them) but the platform
// plugins whose file name holds one of `leftOut`.
fs::path PluginsWithout(const fs::path& at, std::initializer_list<const char*> leftOut) {
    const fs::path installed = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    fs::remove_all(at);
    fs::create_directories(at / "platforms");
    for (const auto& e : fs::directory_iterator(installed))
        if (e.path().filename() != "platforms") fs::create_directory_symlink(e.path(), at / e.path().filename());
    for (const auto& e : fs::directory_iterator(installed / "platforms")) {
        const std::string name = e.path().filename().string();
        if (std::none_of(leftOut.begin(), leftOut.end(), [&](const char* o) { return name.find(o) != std::string::npos; }))
            fs::create_symlink(e.path(), at / "platforms" / name);
    }
    return at;
}

// A copy of erp-host whose qt.conf has Qt take its plugins from `plugins` alone.
std::string HostWithPlugins(const fs::path& at, const fs::path& plugins) {
    fs::create_directories(at);
    fs::copy_file(ZP_ERP_HOST, at / "erp-host", fs::copy_options::overwrite_existing);
    std::ofstream(at / "qt.conf") << "[Paths]\nPlugins=" << plugins.string() << "\n";
    return (at / "erp-host").string();
}

// What Qt says where no platform it tries starts, as it ends the program.
void ExpectNoQtAbort(const Result& r, const std::string& what) {
    EXPECT_NE(r.status, 134) << what << "\n" << r.err;
    for (const char* qt : {"Reinstalling", "Qt platform plugin", "could not connect to display"})
        EXPECT_EQ(r.err.find(qt), std::string::npos) << what << "\n" << r.err;
}

// Platforms that cannot start, whatever is installed here: a plugin folder without the Wayland
// plugins, one without the X plugin, and a Wayland socket and an X display that take connections and
// never answer.
struct Platforms {
    explicit Platforms(const fs::path& dir)
        : wayland((dir / "wl-runtime")),
          noWayland(HostWithPlugins(dir / "host-no-wayland", PluginsWithout(dir / "plugins-no-wayland", {"wayland"}))),
          noXcb(HostWithPlugins(dir / "host-no-xcb", PluginsWithout(dir / "plugins-no-xcb", {"xcb"}))) {
        // The X plugin alone, in a folder of its own and as the platforms/ folder of another.
        const fs::path installed = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
        xcbAlone = dir / "xcb-alone";
        xcbLibrary = dir / "xcb-library";
        fs::remove_all(xcbAlone);
        fs::remove_all(xcbLibrary);
        fs::create_directories(xcbAlone);
        fs::create_directories(xcbLibrary / "platforms");
        fs::create_symlink(installed / "platforms/libqxcb.so", xcbAlone / "libqxcb.so");
        fs::create_symlink(installed / "platforms/libqxcb.so", xcbLibrary / "platforms/libqxcb.so");
    }
    WaylandSocket wayland;
    SilentX x;
    std::string noWayland, noXcb;
    fs::path xcbAlone, xcbLibrary;
};

// Without a display the report window is not shown for a user no one can see: the host refuses at
// once, saying how to run the report without a user, whether a platform was named or not, and why
// each platform tried cannot show it. A display named where no server or compositor answers is none,
// and so is one that takes the connection and never answers (a frozen server, which Qt would wait on
// for good), and a platform whose plugin is not installed where Qt looks for it
// (QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH, qt.conf): Qt would end the program as it starts.
TEST_F(ErpHost, WithoutADisplayTheWindowIsRefusedAtOnce) {
    const char* const noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";
    const fs::path runtime = dir / "runtime";
    fs::create_directories(runtime);
    const Platforms platforms(dir);
    ASSERT_TRUE(platforms.wayland.Listening());
    ASSERT_TRUE(platforms.x.Listening());
    const std::string x = DisplayWithoutAServer();
    // A connection to the silent compositor handed over as a compositor hands one to a client it starts.
    const int handed = HandedOver(platforms.wayland.Path());
    ASSERT_GE(handed, 0);
    const int closed = ClosedDescriptor();
    ASSERT_GE(closed, 0);
    const std::string silent = " (it took the connection and did not answer within 5 s)";
    // (env takes its -u options before the variables it sets.)
    const std::string noServer = " DISPLAY=" + x;
    const std::string noCompositor = " XDG_RUNTIME_DIR='" + runtime.string() + "' WAYLAND_DISPLAY=wayland-9";
    const std::string compositor = platforms.wayland.Environment();
    const std::string notInstalled = ": Qt's platform plugin is not installed";
    const std::string noX = "xcb: no X server answers at DISPLAY " + x;
    const struct {
        std::string environment, options, told, host = ZP_ERP_HOST;
    } cases[] = {
        {std::string(noDisplay) + " -u QT_QPA_PLATFORM", "", "xcb: DISPLAY is not set"},
        {noDisplay, "", "names: offscreen draws into memory only)"},
        {std::string(noDisplay) + " QT_QPA_PLATFORM=minimal",
         "--format pdf --out '" + File("janela.pdf") + "'", "minimal draws into memory only"},
        {std::string(noDisplay) + " QT_QPA_PLATFORM=xcb", "", "names: xcb: DISPLAY is not set)"},
        {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" + noServer, "", noX},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb" + noServer, "", noX},
        {"env -u DISPLAY -u QT_QPA_PLATFORM" + noCompositor, "", "names none: wayland: "},
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland" + noCompositor, "", "wayland: "},
        {"env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY='" + (runtime / "missing").string() + "'", "",
         "xcb: DISPLAY is not set"},
        {std::string(noDisplay) + " QT_QPA_PLATFORM=", "",
         "xcb: DISPLAY is not set"}, // named empty: none named
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + noServer, "", noX},
        // A name no plugin has.
        {std::string(noDisplay) + " QT_QPA_PLATFORM=bogus", "", "bogus" + notInstalled},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM='bogus;xcb'" + noServer, "", "bogus" + notInstalled},
        // A compositor answers, and no Wayland plugin is installed.
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland" + compositor, "", "wayland" + notInstalled,
         platforms.noWayland},
        {"env QT_QPA_PLATFORM='wayland;xcb'" + noServer + compositor, "", "wayland" + notInstalled + " (",
         platforms.noWayland},
        {"env QT_QPA_PLATFORM='wayland;xcb'" + noServer + compositor, "", "; " + noX, platforms.noWayland},
        {"env -u DISPLAY -u QT_QPA_PLATFORM" + compositor, "", "names none: wayland" + notInstalled,
         platforms.noWayland},
        // The X plugin is found where the variables say as well as where qt.conf does.
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb" + noServer, "", "xcb" + notInstalled, platforms.noXcb},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_QPA_PLATFORM_PLUGIN_PATH='" +
             platforms.xcbAlone.string() + "'" + noServer,
         "", noX, platforms.noXcb},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH='" + platforms.xcbLibrary.string() + "'" +
             noServer,
         "", noX, platforms.noXcb},
        // A server that takes the connection and never answers.
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland" + compositor, "",
         "names: wayland: no Wayland compositor answers at " + platforms.wayland.Path() + silent + ")"},
        {"env -u DISPLAY -u QT_QPA_PLATFORM" + compositor, "",
         "names none: wayland: no Wayland compositor answers at"},
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_SOCKET=" + std::to_string(handed), "",
         "wayland: no Wayland compositor answers at WAYLAND_SOCKET " + std::to_string(handed) + silent},
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_SOCKET=" + std::to_string(closed) + compositor, "",
         "wayland: WAYLAND_SOCKET names no open connection (" + std::to_string(closed) + ")"},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=" + platforms.x.Display(), "",
         "names: xcb: no X server answers at DISPLAY " + platforms.x.Display() + silent + ")"},
        {"env -u QT_QPA_PLATFORM DISPLAY=" + platforms.x.Display() + compositor, "",
         "names none: wayland: no Wayland compositor answers at " + platforms.wayland.Path() + silent +
             "; xcb: no X server answers at DISPLAY " + platforms.x.Display() + silent + ")"},
    };
    for (const auto& c : cases) {
        const std::string what = c.host + ": " + c.environment + " " + c.options;
        const Result r = Run(c.options, c.environment, c.host);
        EXPECT_EQ(r.status, 2) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("erp-host: there is no display to show the report window on"), std::string::npos)
            << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << what << "\n" << r.err;
        EXPECT_NE(r.err.find("run the report without a user with --action visualiza, imprime or exportar"),
                  std::string::npos)
            << what << "\n" << r.err;
        EXPECT_EQ(r.out.find("module synchronised"), std::string::npos) << what << "\n" << r.out;
        ExpectNoQtAbort(r, what);
    }
    EXPECT_FALSE(fs::exists(File("janela.pdf")));
    ::close(handed);
    // Without the window to show, such a display is not asked for.
    const Result r = Run("--sync-only", "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" + noServer);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectReleased(r);
}

// Whether fd becomes readable within the milliseconds given.
bool ReadableWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// The parent of the process pid (its PPid line in /proc); -1 when there is no such process.
pid_t ParentOf(pid_t pid) {
    std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("PPid:", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(5)));
    return -1;
}

// erp-host ended during the X check by what a launcher or a watchdog sends to its PID (TERM, INT,
// HUP) ends by that signal, and so does the process of its own that waits on the silent server: the
// server sees that connection closed.
TEST_F(ErpHost, TheXCheckEndsWithTheHost) {
    const SilentX x;
    ASSERT_TRUE(x.Listening());
    // erp-host's command and environment, made before the fork: the child only starts it.
    const std::string db = (dir / "db").string();
    const char* const args[] = {"erp-host", "--db", db.c_str(), "--orders", "80", nullptr};
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        const std::string variable = *v, name = variable.substr(0, variable.find('='));
        if (name != "WAYLAND_DISPLAY" && name != "WAYLAND_SOCKET" && name != "QT_QPA_PLATFORM" && name != "DISPLAY")
            variables.push_back(variable);
    }
    variables.push_back("QT_QPA_PLATFORM=xcb");
    variables.push_back("DISPLAY=" + x.Display());
    std::vector<char*> environment;
    for (std::string& v : variables)
        environment.push_back(v.data());
    environment.push_back(nullptr);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(sig));
        const pid_t host = ::fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            // As a launcher starts it: the signals at their defaults, none blocked.
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int s : {SIGTERM, SIGINT, SIGHUP})
                ::signal(s, SIG_DFL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execve(ZP_ERP_HOST, const_cast<char* const*>(args), environment.data());
            ::_exit(127);
        }
        // The check's connection, as the server takes it, and the process that made it (a child of
        // this erp-host's: a connection of any other program's is not it).
        int asking = -1;
        ucred peer{};
        for (int waited = 0; asking < 0 && waited < 30000; waited += 100) {
            if (!ReadableWithin(x.Fd(), 100)) continue;
            asking = ::accept4(x.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            socklen_t size = sizeof peer;
            if (asking >= 0 && (::getsockopt(asking, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                                ParentOf(peer.pid) != host)) {
                ::close(asking);
                asking = -1;
            }
        }
        ::kill(host, sig);
        int status = 0;
        for (int waited = 0; ::waitpid(host, &status, WNOHANG) == 0; waited += 20) {
            if (waited == 10000) ::kill(host, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GE(asking, 0) << "erp-host did not ask the X server within 30 s";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "wait status " << status;
        // What it sent (the connection setup) is read past, up to the end of the connection.
        char sent[512];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool closed = false;
        while (!closed && std::chrono::steady_clock::now() < deadline)
            if (ReadableWithin(asking, 100)) closed = ::read(asking, sent, sizeof sent) <= 0;
        EXPECT_TRUE(closed) << "the check's process " << peer.pid << " outlived erp-host by 5 s: "
                            << ReadAll("/proc/" + std::to_string(peer.pid) + "/status");
        if (!closed && peer.pid > 0) ::kill(peer.pid, SIGKILL);
        ::close(asking);
    }
}

// A run without a user shows nothing to anyone: it draws into memory, whatever the platform
// variables say, and so needs no display and asks none, one that starts included: where no platform
// named (or an empty name, or none) starts (nothing answers for it, its plugin is not installed, no
// plugin has its name, a server takes the connection and never answers) it runs as without any
// display variable, instead of ending as Qt starts or waiting for good.
TEST_F(ErpHost, UnattendedRunsDrawIntoMemoryWhateverThePlatformVariablesSay) {
    const fs::path runtime = dir / "runtime";
    fs::create_directories(runtime);
    const Platforms platforms(dir);
    ASSERT_TRUE(platforms.wayland.Listening());
    ASSERT_TRUE(platforms.x.Listening());
    const std::string x = DisplayWithoutAServer();
    const std::string noServer = " DISPLAY=" + x, silentX = " DISPLAY=" + platforms.x.Display();
    const std::string noCompositor = " XDG_RUNTIME_DIR='" + runtime.string() + "' WAYLAND_DISPLAY=wayland-9";
    const std::string compositor = platforms.wayland.Environment();
    const struct {
        std::string environment, host = ZP_ERP_HOST;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + noServer},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb" + noServer},
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb"},
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland" + noCompositor},
        {"env QT_QPA_PLATFORM='wayland;xcb'" + noServer + noCompositor},
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=bogus"},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM='bogus;xcb'" + noServer},
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland" + compositor, platforms.noWayland},
        {"env QT_QPA_PLATFORM='wayland;xcb'" + noServer + compositor, platforms.noWayland},
        {"env -u DISPLAY -u QT_QPA_PLATFORM" + compositor, platforms.noWayland},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb" + noServer, platforms.noXcb},
        // Servers that take the connection and never answer, named or the session's.
        {"env -u DISPLAY QT_QPA_PLATFORM=wayland" + compositor},
        {"env -u DISPLAY -u QT_QPA_PLATFORM" + compositor},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb" + silentX},
        {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" + silentX},
        {"env QT_QPA_PLATFORM='wayland;xcb'" + silentX + compositor},
    };
    for (const auto& c : cases) {
        const std::string what = c.host + ": " + c.environment;
        const std::string file = File("sem-tela.pdf");
        fs::remove(file);
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" + file + "'",
                             c.environment, c.host);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("written: " + file), std::string::npos) << what << "\n" << r.out;
        ExpectNoQtAbort(r, what);
        ExpectReleased(r);
        const Result sync = Run("--sync-only", c.environment, c.host);
        EXPECT_EQ(sync.status, 0) << what << "\n" << sync.out << sync.err;
        ExpectNoQtAbort(sync, what);
    }
    // Where no platform that draws into memory is installed either, the run is refused at once.
    const std::string bare = HostWithPlugins(dir / "host-bare", PluginsWithout(dir / "plugins-bare", {"lib"}));
    const Result r = Run("--sync-only", "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=bogus", bare);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("erp-host: no Qt platform that draws into memory is installed (offscreen: Qt's platform "
                         "plugin is not installed"),
              std::string::npos)
        << r.err;
    ExpectNoQtAbort(r, "no platform plugin at all");
}

// A Wayland socket whose peer answers a client's first requests with no round trip finished: it
// closes the connection, reports a protocol error, talks without end (events, none of them the
// callback's done), or speaks another protocol. Served by a thread of the test's own.
class ScriptedCompositor {
public:
    enum class Reply { Close, Error, Chatter, Http };
    ScriptedCompositor(const fs::path& runtime, Reply reply) : socket_(runtime), reply_(reply) {
        if (socket_.Listening() && ::pipe2(stop_, O_CLOEXEC) == 0) server_ = std::thread([this] { Serve(); });
    }
    ~ScriptedCompositor() {
        if (server_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            server_.join();
        }
        for (int fd : stop_)
            if (fd >= 0) ::close(fd);
    }
    ScriptedCompositor(const ScriptedCompositor&) = delete;
    ScriptedCompositor& operator=(const ScriptedCompositor&) = delete;

    bool Listening() const { return server_.joinable(); }
    std::string Path() const { return socket_.Path(); }
    std::string Environment() const { return socket_.Environment(); }

private:
    static void Send(int fd, const void* bytes, size_t size) { (void)!::send(fd, bytes, size, MSG_NOSIGNAL); }
    void Serve() {
        for (;;) {
            pollfd wait[] = {{socket_.Fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(wait, 2, -1) < 0 || wait[1].revents) return;
            const int fd = ::accept4(socket_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (reply_ == Reply::Error) {
                // wl_display.error(object 2, code 0, "invalid object 2"), then the connection closed.
                const char text[] = "invalid object 2"; // 17 bytes with its NUL, 20 padded
                uint32_t event[10] = {1, 40u << 16, 2, 0, sizeof text};
                std::memcpy(event + 5, text, sizeof text);
                Send(fd, event, sizeof event);
            } else if (reply_ == Reply::Chatter) {
                // Events on the registry (8 bytes each, no arguments) until the client is gone.
                std::vector<uint32_t> events(2048);
                for (size_t i = 0; i < events.size(); i += 2)
                    events[i] = 2, events[i + 1] = 8u << 16;
                while (::send(fd, events.data(), events.size() * sizeof(uint32_t), MSG_NOSIGNAL) > 0) {
                }
            } else if (reply_ == Reply::Http) {
                const char answer[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
                Send(fd, answer, sizeof answer - 1);
            }
            ::close(fd);
        }
    }

    WaylandSocket socket_;
    Reply reply_;
    int stop_[2] = {-1, -1};
    std::thread server_;
};

// A compositor counts as answering only once it finishes a round trip: one that closes the
// connection, refuses it, talks without end without finishing it, or speaks no Wayland is none, and
// is told so (Qt would end the program, or wait on it for good).
TEST_F(ErpHost, ACompositorThatDoesNotFinishTheRoundTripIsNone) {
    using Reply = ScriptedCompositor::Reply;
    const struct {
        Reply reply;
        std::string told;
    } cases[] = {
        {Reply::Close, "closed the connection without answering"},
        {Reply::Error, "refused the connection: invalid object 2"},
        {Reply::Chatter, "(it took the connection and did not answer within 5 s)"},
        {Reply::Http, "speaks no Wayland"},
    };
    for (const auto& c : cases) {
        const ScriptedCompositor compositor(dir / "scripted-runtime", c.reply);
        ASSERT_TRUE(compositor.Listening());
        const Result r = Run("", "env -u DISPLAY QT_QPA_PLATFORM=wayland" + compositor.Environment());
        const std::string what = c.told + "\n" + r.out + r.err;
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_NE(r.err.find("erp-host: there is no display to show the report window on"), std::string::npos)
            << what;
        EXPECT_NE(r.err.find("wayland: "), std::string::npos) << what;
        EXPECT_NE(r.err.find(compositor.Path()), std::string::npos) << what;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << what;
        ExpectNoQtAbort(r, what);
    }
}

// A Wayland compositor without a seat, as servers and CI machines run one: weston's headless backend,
// a child of the test's own with a runtime folder of its own. Why() says why it does not run here.
class Weston {
public:
    explicit Weston(const fs::path& runtime) : runtime_(runtime) {
        if (zp_test::Shell("command -v weston").empty()) {
            why_ = "no weston here (scripts/install-deps installs it)";
            return;
        }
        fs::remove_all(runtime_);
        RuntimeFolder(runtime_);
        const std::string log = (runtime_ / "weston.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            ::execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wayland-weston",
                     "--no-config", "--idle-time=0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) {
            why_ = "cannot start weston";
            return;
        }
        for (int waited = 0; waited < 15000; waited += 20) {
            const int probe = HandedOver(Socket());
            if (probe >= 0) {
                ::close(probe);
                return;
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "weston ended at once: " + ReadAll(log);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why_ = "weston does not listen on " + Socket() + ": " + ReadAll(log);
    }
    ~Weston() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(runtime_, ec);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    const std::string& Why() const { return why_; }
    std::string Socket() const { return (runtime_ / "wayland-weston").string(); }
    // The variables that name it (env takes its -u options before the variables it sets).
    std::string Environment() const {
        return " XDG_RUNTIME_DIR='" + runtime_.string() + "' WAYLAND_DISPLAY=wayland-weston";
    }

private:
    fs::path runtime_;
    pid_t pid_ = -1;
    std::string why_;
};

// On a compositor without a seat a run without a user draws into memory all the same (on the
// compositor, Qt's Wayland input code would end it as the report window takes the focus), its
// platform named or the session's; and the report window's platform counts that compositor as
// answering: Qt starts on it, at its socket or on a connection handed over (the window itself is not
// shown: the module named is not there, so the run ends once Qt has started).
TEST_F(ErpHost, ACompositorWithoutASeatAnswersAndUnattendedRunsDrawIntoMemory) {
    const Weston weston(dir / "weston-runtime");
    if (!weston.Why().empty()) ZP_MISSING(zp_test::kNeedX, weston.Why());
    const std::string named = "env -u DISPLAY QT_QPA_PLATFORM=wayland" + weston.Environment();
    const std::string session = "env -u DISPLAY -u QT_QPA_PLATFORM" + weston.Environment();
    const std::string pdf = File("wayland.pdf"), demo = File("wayland-demo");
    const struct {
        std::string environment, options;
        std::vector<std::string> written;
    } unattended[] = {
        {named, "--action exportar --format pdf --out '" + pdf + "'", {pdf}},
        {session, "--action exportar --format pdf --out '" + pdf + "'", {pdf}},
        {named,
         "--demo '" + demo + "'",
         {demo + "/ABT027.pdf", demo + "/ABT027.xlsx", demo + "/ABT027-preview-1.png"}},
        {named, "--sync-only", {}},
    };
    for (const auto& c : unattended) {
        const std::string what = c.environment + " " + c.options;
        for (const std::string& f : c.written)
            fs::remove(f);
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 " + c.options, c.environment);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
        for (const std::string& f : c.written)
            EXPECT_NE(r.out.find("written: " + f), std::string::npos) << what << "\n" << r.out;
        ExpectNoQtAbort(r, what);
        ExpectReleased(r);
    }
    const int handed = HandedOver(weston.Socket());
    ASSERT_GE(handed, 0);
    const std::string module = File("sem-modulo.so");
    for (const std::string& environment :
         {named, session,
          "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_SOCKET=" +
              std::to_string(handed)}) {
        const Result r = Run("--module '" + module + "'", environment);
        EXPECT_EQ(r.status, 1) << environment << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.find("there is no display"), std::string::npos) << environment << "\n" << r.err;
        EXPECT_NE(r.err.find(module), std::string::npos) << environment << "\n" << r.err;
        ExpectNoQtAbort(r, environment);
    }
    ::close(handed);
}

// The module gives the file the chosen format's extension; the host tells the file it wrote.
TEST_F(ErpHost, ExportTellsTheFileTheModuleWrote) {
    fs::create_directories(File("adir"));
    const struct {
        const char *out, *format, *written;
    } cases[] = {
        {"noext", "pdf", "noext.pdf"},
        {"adir", "pdf", "adir.pdf"}, // a folder of that name is no obstacle: the file is beside it
        {"bad3.csv", "xlsx", "bad3.csv.xlsx"},
        {"outro.xlsx", "PDF", "outro.pdf"},
    };
    for (const auto& c : cases) {
        const Result r = Run(std::string("--from 01/01/2024 --to 31/01/2024 --action exportar --format ") +
                             c.format + " --out '" + File(c.out) + "'");
        EXPECT_EQ(r.status, 0) << c.out << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("written: " + File(c.written) + "\n"), std::string::npos) << c.out << "\n"
                                                                                       << r.out;
        EXPECT_EQ(r.out.find("NOT written"), std::string::npos) << c.out << "\n" << r.out;
        EXPECT_NE(r.out.find("report totals (company 1,"), std::string::npos) << c.out << "\n" << r.out;
        EXPECT_TRUE(fs::is_regular_file(File(c.written))) << c.out;
    }
    // A format the host cannot ask the module for is refused before anything runs.
    const Result r = Run("--action exportar --format csv --out '" + File("fmt") + "'");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("--format must be xlsx or pdf"), std::string::npos) << r.err;
    for (const char* f : {"fmt", "fmt.xlsx", "fmt.pdf", "fmt.csv"})
        EXPECT_FALSE(fs::exists(File(f))) << f;
}

// The run is judged by the one file the module writes for the name and format asked, whatever else
// changes beside it (here the log its own output goes to): a spreadsheet that could not be written
// fails the run, and a run that succeeds tells its file alone.
TEST_F(ErpHost, TheVerdictRestsOnTheFileTheModuleWrites) {
    fs::create_directories(File("veredito.xlsx")); // no file can be written there
    Result r = Run("--from 01/01/2024 --to 31/01/2024 --action exportar --format xlsx --out '" +
                       File("veredito.xlsx") + "'",
                   "", ZP_ERP_HOST, File("veredito.log"));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("[mensagem] Erro ao Gerar Arquivo!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NOT written: " + File("veredito.xlsx") + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(("\n" + r.out).find("\nwritten: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;

    r = Run("--from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" + File("relog") + "'", "",
            ZP_ERP_HOST, File("relog.log"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    size_t told = 0;
    for (size_t at = ("\n" + r.out).find("\nwritten: "); at != std::string::npos;
         at = ("\n" + r.out).find("\nwritten: ", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << r.out;
    EXPECT_NE(r.out.find("written: " + File("relog.pdf") + "\n"), std::string::npos) << r.out;
}

// Options are read as they are typed: a number in decimal digits, a name in UTF-8 text, a folder
// where one is named; anything else is refused before the run, naming the option.
TEST_F(ErpHost, OptionsAreReadAsTyped) {
    const std::string bad = "\"$(printf '" + File("x") + "\\377bad')\"";
    const struct {
        std::string options, told;
    } cases[] = {
        {"--orders 0x10", "--orders expects a number (decimal digits), not '0x10'"},
        {"--company '$10'", "--company expects a number (decimal digits), not '$10'"},
        {"--language ' 1'", "--language expects a number (decimal digits), not ' 1'"},
        {"--rancher +5", "--rancher expects a number (decimal digits), not '+5'"},
        {"--action exportar --format pdf --out " + bad + ".pdf",
         "--out takes a name in UTF-8 text; the one given holds other bytes"},
        {"--db " + bad, "--db takes a name in UTF-8 text; the one given holds other bytes"},
        {"--demo " + bad, "--demo takes a name in UTF-8 text; the one given holds other bytes"},
        {"--db ''", "--db needs a folder, not an empty name"},
        {"--demo ''", "--demo needs a folder, not an empty name"},
        {"--demo /dev/null", "--demo needs a folder, and '/dev/null' is not one"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.options + " --sync-only");
        EXPECT_EQ(r.status, 2) << c.options << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("erp-host: " + c.told + "\n"), std::string::npos) << c.options << "\n" << r.err;
        EXPECT_EQ(r.out.find("module synchronised"), std::string::npos) << c.options << "\n" << r.out;
    }
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.rfind("x", 0) == 0 && name.find("bad") != std::string::npos) << e.path();
    }
}

// Printing into the file named, with a default printer and without one: the file is written and no
// job reaches the printer.
TEST_F(ErpHost, PrintingIntoAFileWritesItWithOrWithoutAPrinter) {
    ASSERT_TRUE(cups->Valid());
    for (const bool printer : {false, true}) {
        cups->OfferPrinter(printer);
        const int jobs = cups->Jobs();
        const std::string file = File(printer ? "impresso-com.pdf" : "impresso-sem.pdf");
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 --action imprime --out '" + file + "'");
        EXPECT_EQ(r.status, 0) << printer << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("written: " + file), std::string::npos) << r.out;
        EXPECT_EQ(cups->Jobs(), jobs) << "a job reached the printer";
        ExpectReleased(r);
    }
    cups->OfferPrinter(false);
}

// Printing without a file on a machine without a printer: with none named, the host says that no
// printer is set up and how to print into a file, and exits 1 (not a system text about a folder the
// user never named); one named (PRINTER) is refused by the module as missing, naming it.
TEST_F(ErpHost, PrintingWithoutAPrinterOrAFileSaysHowToPrintIntoAFile) {
    ASSERT_TRUE(cups->Valid());
    cups->OfferPrinter(false);
    const std::string options = "--from 01/01/2024 --to 31/01/2024 --action imprime";
    Result r = Run(options, "env -u PRINTER -u LPDEST HOME='" + File("casa") + "' CUPS_SERVERROOT='" + File("casa") + "'");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(
        r.err.find("erp-host: imprime: nenhuma impressora está configurada nesta máquina; para imprimir num "
                   "arquivo PDF, use --out FILE"),
        std::string::npos)
        << r.err;
    EXPECT_EQ((r.out + r.err).find("[janela]"), std::string::npos) << "no error window\n" << r.out;
    EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
    ExpectReleased(r);

    r = Run(options);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("erp-host: imprime: A impressora \"zp-fake\" não existe no sistema de impressão"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
    ExpectReleased(r);
}

// Printing on a printer of the system is asked of the spooler (one of the test's own, whose default
// is zp-aceita): the printer named (PRINTER, a default in the user's lpoptions) that accepts the job
// prints it, titled with the report's name, and the run succeeds; one that takes no jobs, one removed,
// a spooler that is not there (told as none there) and one that takes the connection and never answers
// (the run ends all the same, within the guard) end the run non-zero with the module's message naming the printer, and
// no job is left nor printed on the spooler's default. Only with nothing named does the default print
// it; with several queues and no default anywhere the run is refused as lp refuses it, no job sent.
TEST_F(ErpHost, PrintOnAPrinterIsDoneOrRefusedNamingThePrinter) {
    printserver::Server spooler;
    ZP_NEED_PRINT_SERVER(spooler);
    printserver::Silent hung;
    ASSERT_TRUE(hung.Valid());
    const std::string silent = " CUPS_SERVER='" + hung.Socket() + "'";
    ASSERT_TRUE(spooler.AddTestQueues() && spooler.AddQueue("zp-outra") && spooler.SetDefault("zp-aceita"))
        << spooler.Log();
    const std::string options = "--from 01/01/2024 --to 31/01/2024 --action imprime";
    const std::string nowhere = " CUPS_SERVER='" + File("nenhum.sock") + "'";
    const std::string kName = "ABT027 - Relação Compra Gado por Período";
    const struct {
        std::string environment;
        const char* lpoptions; // the user's default printer, when named
        const char* printed;   // the queue that prints it, or nullptr
        std::string told;
    } cases[] = {
        {spooler.Environment("zp-outra"), nullptr, "zp-outra", ""},
        {spooler.Unnamed(), "zp-outra", "zp-outra", ""},
        {spooler.Unnamed(), nullptr, "zp-aceita", ""},
        {spooler.Environment("zp-recusa"), nullptr, nullptr,
         "A impressora \"zp-recusa\" não está aceitando trabalhos de impressão. Nada foi impresso."},
        {spooler.Environment("zp-removida"), nullptr, nullptr,
         "A impressora \"zp-removida\" não existe no sistema de impressão (foi removida ou não está instalada). "
         "Nada foi impresso."},
        {spooler.Unnamed(), "zp-removida", nullptr,
         "A impressora \"zp-removida\" não existe no sistema de impressão (foi removida ou não está instalada). "
         "Nada foi impresso."},
        {spooler.Environment("zp-aceita") + nowhere, nullptr, nullptr,
         "Nenhum serviço de impressão atende em \"" + File("nenhum.sock") +
             "\"; o relatório não foi enviado à impressora \"zp-aceita\"."},
        {spooler.Unnamed() + nowhere, nullptr, nullptr,
         "Nenhum serviço de impressão atende em \"" + File("nenhum.sock") +
             "\"; o relatório não foi impresso. Para imprimir num arquivo PDF, use --out FILE."},
        {spooler.Environment("zp-aceita") + silent, nullptr, nullptr,
         "O serviço de impressão não respondeu; o relatório não foi enviado à impressora \"zp-aceita\"."},
        {spooler.Unnamed() + silent, nullptr, nullptr,
         "O serviço de impressão não respondeu; o relatório não foi impresso."},
    };
    std::map<std::string, int> printed;
    for (const auto& c : cases) {
        spooler.RemoveLpoptions();
        if (c.lpoptions) spooler.Lpoptions(true, c.lpoptions);
        const int jobs = spooler.AllJobs();
        const Result r = Run(options, c.environment);
        const std::string what = c.environment + (c.lpoptions ? std::string(" lpoptions ") + c.lpoptions : "");
        ExpectReleased(r);
        if (c.printed) {
            EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
            EXPECT_NE(r.out.find("report totals"), std::string::npos) << r.out;
            const int n = ++printed[c.printed];
            EXPECT_EQ(spooler.CompletedJobs(c.printed, n), n) << what << "\n" << spooler.Log();
            const std::vector<std::string> titles = spooler.JobTitles(c.printed);
            EXPECT_EQ(titles.empty() ? "" : titles.back(), kName) << what;
            continue;
        }
        EXPECT_EQ(r.status, 1) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("erp-host: imprime: " + c.told), std::string::npos) << what << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
        EXPECT_EQ(spooler.AllJobs(), jobs) << what << ": a job was sent";
    }
    // What reached the printer (the PDF printer driver's PostScript) is titled with it too.
    std::ifstream in(spooler.Output("zp-aceita"), std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(sent.find("%%Title: (ABT027 - Rela\\303\\247\\303\\243o Compra Gado por Per\\303\\255odo)"),
              std::string::npos)
        << sent.substr(0, 600);
    // Several queues, none named and no default on the spooler: no queue is taken for it.
    spooler.RemoveLpoptions();
    ASSERT_TRUE(spooler.Remove("zp-aceita")) << spooler.Log();
    const int jobs = spooler.AllJobs();
    const Result r = Run(options, spooler.Unnamed());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("erp-host: imprime: Nenhuma impressora foi indicada e o sistema de impressão não tem uma "
                         "impressora padrão. Nada foi impresso. Para imprimir num arquivo PDF, use --out FILE."),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
    EXPECT_EQ(spooler.AllJobs(), jobs) << "a job was sent to a printer nobody named";
    ExpectReleased(r);
}

// A print service that stops answering at any point of an unattended print (a proxy in front of the
// test's spooler that forwards the first N requests, N from 1 to 30, and then holds every connection,
// as a cupsd stuck mid-way or a print server lost over a VPN) is told within the bound: a run that got
// every answer it needed prints, and any other ends with status 1, the module's message naming the
// printer and nothing printed. None waits for good (the guard stops a run after 40 s, and the table
// with it).
TEST_F(ErpHost, APrintServiceThatStopsMidWayIsToldWithinTheBound) {
    printserver::Server spooler;
    ZP_NEED_PRINT_SERVER(spooler);
    ASSERT_TRUE(spooler.AddQueue("zp-aceita")) << spooler.Log();
    const std::string options = "--from 01/01/2024 --to 31/01/2024 --action imprime";
    const std::string told = "erp-host: imprime: O serviço de impressão não respondeu; o relatório não foi enviado "
                             "à impressora \"zp-aceita\".";
    int printed = 0, refused = 0;
    for (int answered = 1; answered <= 30; ++answered) {
        printserver::Holding proxy(spooler.Socket(), answered);
        ASSERT_TRUE(proxy.Valid());
        const std::string what = "after " + std::to_string(answered) + " answers";
        const Result r = Run(options, "CUPS_SERVER='" + proxy.Socket() + "' PRINTER=zp-aceita LPDEST=zp-aceita",
                             ZP_ERP_HOST, {}, 40);
        ASSERT_NE(r.status, 124) << what << ": still printing after 40 s\n" << r.out << r.err;
        ExpectReleased(r);
        if (r.status == 0) {
            ++printed;
            continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 1) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(told), std::string::npos) << what << "\n" << r.out << r.err;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(printed, 0);
    // Every run that succeeded printed, and none refused did.
    EXPECT_EQ(spooler.CompletedJobs("zp-aceita", printed), printed) << spooler.Log();
    EXPECT_EQ(spooler.CompletedJobs("zp-aceita", printed + 1), printed) << "a print refused was printed";
}

// A spooler reached by TCP that asks a user and password (for the job, for its document only, or for
// every request) is never answered from the terminal the run was started on: the run ends within the
// bound with status 1, the module's message naming the printer and saying that it asks for
// authentication, nothing printed and nothing written to the terminal (libcups' own prompt, were it
// asked, would be written there and wait for good).
TEST_F(ErpHost, APrinterThatAsksAPasswordIsRefusedWithoutAskingTheTerminal) {
    const std::string options = "--from 01/01/2024 --to 31/01/2024 --action imprime";
    const struct {
        bool everything;     // every request asks, not only the queue's
        const char* policy;  // the queue's
    } cases[] = {{false, printserver::Server::kAuthed}, {false, printserver::Server::kAuthedDocument}, {true, ""}};
    for (const auto& c : cases) {
        printserver::Server spooler({.Tcp = true, .AllAuthed = c.everything});
        ZP_NEED_PRINT_SERVER(spooler);
        ASSERT_TRUE(spooler.AddQueue("zp-senha", c.policy)) << spooler.Log();
        const std::string what = std::string(c.everything ? "every request" : c.policy);
        const TerminalResult r = RunOnTerminal(
            options, "CUPS_SERVER='" + spooler.Address() + "' PRINTER=zp-senha LPDEST=zp-senha HOME='" +
                         spooler.Home() + "'",
            30);
        ASSERT_NE(r.status, -2) << "no terminal for the run";
        EXPECT_LT(r.took, std::chrono::seconds(20)) << what;
        EXPECT_EQ(r.status, 1) << what << "\n" << r.out << r.err << r.terminal;
        EXPECT_NE(r.err.find("erp-host: imprime: A impressora \"zp-senha\" pede autenticação para imprimir"),
                  std::string::npos)
            << what << "\n" << r.out << r.err;
        EXPECT_EQ(r.terminal, "") << what << ": written to the terminal";
        EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
        // No job, or one cancelled before its document was whole.
        const std::map<std::string, std::string> job = spooler.LastJobAttributes("zp-senha");
        EXPECT_TRUE(job.empty() || job.at("job-state") == "canceled") << what << ": " << job.at("job-state");
        EXPECT_FALSE(fs::exists(spooler.Output("zp-senha"))) << what << ": printed";
        ExpectReleased(r);
    }
}

// Printing into a file where the spooler asks a user and password for every request: the file is
// written and the run ends 0, or it is refused once saying why; no refusal is told without a text.
TEST_F(ErpHost, PrintingIntoAFileWhereTheSpoolerAsksAPasswordWritesItOrSaysWhyOnce) {
    printserver::Server spooler({.Tcp = true, .AllAuthed = true});
    ZP_NEED_PRINT_SERVER(spooler);
    ASSERT_TRUE(spooler.AddQueue("zp-senha")) << spooler.Log();
    const std::string file = File("impresso-senha.pdf");
    const Result r = Run("--from 01/01/2024 --to 31/01/2024 --action imprime --out '" + file + "'",
                         "CUPS_SERVER='" + spooler.Address() + "' PRINTER=zp-senha LPDEST=zp-senha HOME='" +
                             spooler.Home() + "'");
    ExpectReleased(r);
    std::vector<std::string> refusals;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
        if (line.rfind("erp-host: imprime:", 0) == 0) refusals.push_back(line);
    for (const std::string& line : refusals)
        EXPECT_GT(line.size(), std::string("erp-host: imprime: ").size()) << "a refusal without a text\n" << r.err;
    if (r.status == 0) {
        EXPECT_NE(r.out.find("written: " + file), std::string::npos) << r.out;
        EXPECT_TRUE(refusals.empty()) << r.err;
    } else {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(refusals.size(), 1u) << r.err;
    }
    EXPECT_FALSE(fs::exists(spooler.Output("zp-senha"))) << "printed";
}

// The job carries what lp sends for the printer it prints on: the options of the lpoptions line that
// names it (its instance's for "name/instance"), the user's over the spooler's, and for what they leave
// out the queue's own defaults (a queue whose colour default is monochrome prints grey); the print
// dialog, accepted as it opens, adds nothing of its own over them.
TEST_F(ErpHost, ThePrintCarriesTheOptionsLpWouldSend) {
    printserver::Server spooler;
    ZP_NEED_PRINT_SERVER(spooler);
    ASSERT_TRUE(spooler.AddQueue("zp-opcoes") && spooler.AddQueue("zp-cinza", "-o print-color-mode-default=monochrome"))
        << spooler.Log();
    const std::string options = "--from 01/01/2024 --to 31/01/2024 --action imprime";
    const struct {
        const char* system; // the spooler's lpoptions
        const char* user;   // the user's
        const char* queue;  // where it prints
        std::map<std::string, std::string> sent;
    } cases[] = {
        {"", "Default zp-opcoes sides=two-sided-long-edge number-up=2\n", "zp-opcoes",
         {{"sides", "two-sided-long-edge"}, {"number-up", "2"}}},
        {"Dest zp-opcoes sides=two-sided-short-edge number-up=4 job-priority=40\n",
         "Dest zp-opcoes number-up=2\nDefault zp-opcoes\n", "zp-opcoes",
         {{"sides", "two-sided-short-edge"}, {"number-up", "2"}, {"job-priority", "40"}}},
        {"", "Dest zp-opcoes number-up=4\nDefault zp-opcoes/rascunho sides=two-sided-short-edge number-up=2\n",
         "zp-opcoes", {{"sides", "two-sided-short-edge"}, {"number-up", "2"}}},
        {"", "Default zp-cinza\n", "zp-cinza", {{"print-color-mode", "monochrome"}}},
        {"", "Default zp-cinza print-color-mode=color\n", "zp-cinza", {{"print-color-mode", "color"}}},
    };
    for (const auto& c : cases) {
        spooler.RemoveLpoptions();
        if (*c.system) spooler.WriteLpoptions(false, c.system);
        if (*c.user) spooler.WriteLpoptions(true, c.user);
        const std::string what = std::string(c.system) + "|" + c.user;
        const int before = spooler.CompletedJobs(c.queue, 0);
        const Result r = Run(options, spooler.Unnamed());
        ASSERT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
        EXPECT_EQ(spooler.CompletedJobs(c.queue, before + 1), before + 1) << what << "\n" << spooler.Log();
        const std::map<std::string, std::string> job = spooler.LastJobAttributes(c.queue);
        for (const auto& [name, value] : c.sent) {
            const auto found = job.find(name);
            EXPECT_EQ(found == job.end() ? "(none)" : found->second, value) << what << ": " << name;
        }
    }
}

// The report's PDF, printed into a file or exported, carries the report's name as its title.
TEST_F(ErpHost, ThePdfIsTitledWithTheReportsName) {
    const std::string period = "--from 01/01/2024 --to 31/01/2024 ";
    const struct {
        std::string options, file;
    } runs[] = {
        {"--action imprime --out '" + File("titulo-impresso.pdf") + "'", File("titulo-impresso.pdf")},
        {"--action exportar --format pdf --out '" + File("titulo-exportado") + "'", File("titulo-exportado.pdf")},
    };
    for (const auto& run : runs) {
        const Result r = Run(period + run.options);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string info = "\n" + zp_test::Shell("pdfinfo '" + run.file + "'");
        const size_t at = info.find("\nTitle:");
        ASSERT_NE(at, std::string::npos) << info;
        const size_t from = info.find_first_not_of(' ', at + 7);
        EXPECT_EQ(info.substr(from, info.find('\n', from) - from), "ABT027 - Relação Compra Gado por Período") << info;
    }
}

// A read-only disk: printing into a file and the preview's picture say that the disk or folder is
// read-only, not that a permission is missing (a small tmpfs mounted read-only, root only).
TEST_F(ErpHost, ReadOnlyDiskIsToldAsSuch) {
    fulldisk::ReadOnlyDisk disk(dir / "protegido");
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    ASSERT_TRUE(disk.Protect()) << disk.Why();
    const std::string printed = (disk.Path() / "impresso.pdf").string();
    const std::string prefix = (disk.Path() / "tela").string();
    for (const std::string& options :
         {"--action imprime --out '" + printed + "'", "--action visualiza --png '" + prefix + "'"}) {
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 " + options);
        EXPECT_EQ(r.status, 1) << options << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("O disco ou a pasta \"" + disk.Path().string() + "\" é somente leitura"),
                  std::string::npos)
            << options << "\n"
            << r.err;
        EXPECT_EQ(r.err.find("permissão"), std::string::npos) << options << "\n" << r.err;
        ExpectReleased(r);
    }
}

// A demo database that cannot be made where --db says: told in the module's words, naming the folder
// or file and the cause, never a library's English text. The read-only cases need a mount (root), the
// unreadable folder an unprivileged user (run as one when root can switch to it).
TEST_F(ErpHost, DemoDatabaseThatCannotBeMadeIsToldInTheModulesWords) {
    struct Case {
        std::string folder, told, runAs;
    };
    std::vector<Case> cases;
    std::ofstream(File("arquivo")) << "x";
    cases.push_back({File("arquivo") + "/db",
                     "Não foi possível criar a pasta do banco de dados \"" + File("arquivo") +
                         "/db\": uma parte do caminho não é uma pasta",
                     ""});
    fulldisk::ReadOnlyDisk disk(dir / "ro-db");
    if (disk.Valid()) {
        fs::create_directories(disk.Path() / "vazia");
        if (disk.Protect()) {
            const std::string ro = disk.Path().string();
            cases.push_back({ro + "/nova",
                             "Não foi possível criar a pasta do banco de dados \"" + ro +
                                 "/nova\": o disco ou a pasta está montado somente para leitura",
                             ""});
            cases.push_back({ro + "/vazia",
                             "Não foi possível gravar o arquivo do banco de dados \"" + ro +
                                 "/vazia/ZEPRA.db\": o disco ou a pasta está montado somente para leitura",
                             ""});
        }
    }
    // A folder that holds a database and may not be searched.
    const fs::path closed = dir / "fechada";
    fs::create_directories(closed);
    std::ofstream(closed / "ZEPRA.db").close();
    std::string runAs, skipped;
    if (::geteuid() == 0) {
        const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        const auto as = [&](const std::string& command) {
            return std::system((user + " " + command + " >/dev/null 2>&1").c_str()) == 0;
        };
        // The user must reach the program, its module and this test's folder: a build tree in a
        // folder others may not enter (a checkout under /root) is out of its reach.
        if (!as("true"))
            skipped = "cannot switch to user 65534 here";
        else if (!as("'" + std::string(ZP_ERP_HOST) + "' --help"))
            skipped = "user 65534 cannot run " + std::string(ZP_ERP_HOST) + " (a folder on its way is closed to it)";
        else if (!as("test -r '" + std::string(ZP_MODULE_IMAGE) + "'"))
            skipped = "user 65534 cannot read the module " + std::string(ZP_MODULE_IMAGE);
        else if (!as("test -x '" + dir.string() + "'"))
            skipped = "user 65534 cannot enter the test folder " + dir.string();
        else if (::chown(closed.c_str(), 65534, 65534) != 0)
            skipped = "cannot give user 65534 the folder " + closed.string();
        else
            runAs = user;
    }
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_write);
    if (skipped.empty())
        cases.push_back({closed.string(),
                         "Não foi possível ler a pasta do banco de dados \"" + closed.string() +
                             "\": o usuário do sistema não tem permissão de acesso",
                         runAs});
    for (const Case& c : cases) {
        const Result r = Run("--db '" + c.folder + "' --sync-only", c.runAs);
        EXPECT_EQ(r.status, 1) << c.folder << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("erp-host: " + c.told), std::string::npos) << c.folder << "\n" << r.err;
        EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Cannot create"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("demo database created"), std::string::npos) << r.out;
    }
    fs::permissions(closed, fs::perms::owner_all);
    if (!skipped.empty()) GTEST_SKIP() << "the folder that may not be searched was not tried: " << skipped;
}

// A demo database the disk cannot take is not left half made: the run fails with the cause, and the
// next run tries again instead of working on a database without its rows (a small tmpfs, root only).
TEST_F(ErpHost, DemoDatabaseLeftHalfMadeIsTakenAway) {
    fulldisk::SmallDisk disk(dir / "pequeno");
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    const fs::path folder = disk.Path() / "db";
    fs::create_directories(folder);
    std::ofstream(folder / "outro.txt") << "fica";
    for (int run = 0; run < 2; ++run) {
        const Result r = Run("--db '" + folder.string() + "' --sync-only");
        EXPECT_EQ(r.status, 1) << run << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("demo database created"), std::string::npos) << run << "\n" << r.out;
        EXPECT_FALSE(fs::exists(folder / "ZEPRA.db")) << run;
    }
    // Only what the run made is taken away.
    EXPECT_TRUE(fs::exists(folder / "outro.txt"));
}

// A demo database counts as made only once it is whole. A run ended by TERM while making it takes its
// files away, so the next run makes it again; one killed outright leaves them, and the next run says
// the database is incomplete instead of working on it; so does a folder that lacks one schema's file
// (never made over the others).
TEST_F(ErpHost, DemoDatabaseIsMadeWholeOrToldIncomplete) {
    // A creation that takes a while, stopped once the last schema's file is there (its rows are being
    // written).
    auto interrupted = [&](const fs::path& folder, int sig) {
        fs::remove_all(folder);
        const std::string cmd = "exec env QT_QPA_PLATFORM=offscreen '" + std::string(ZP_ERP_HOST) +
                                "' --db '" + folder.string() +
                                "' --orders 400000 --sync-only >/dev/null 2>&1";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int waited = 0; !fs::exists(folder / "ZEPRA_RH.db") && waited < 60000; waited += 5)
            ::usleep(5000);
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    auto files = [](const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    const fs::path termed = dir / "interrompido";
    int status = interrupted(termed, SIGTERM);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(files(termed), std::vector<std::string>{});
    Result r = Run("--db '" + termed.string() + "' --sync-only");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("demo database created"), std::string::npos) << r.out;
    r = Run("--db '" + termed.string() +
            "' --from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" +
            File("refeito.pdf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;

    const fs::path killed = dir / "morto";
    status = interrupted(killed, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> left = files(killed);
    ASSERT_FALSE(left.empty());
    const std::string incomplete =
        "erp-host: O banco de dados de demonstração da pasta \"" + killed.string() + "\" está incompleto: ";
    const std::string advice =
        ". Apague os arquivos .db dessa pasta para que ele seja criado de novo, ou informe "
        "outra pasta em --db.";
    r = Run("--db '" + killed.string() + "' --sync-only");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(incomplete + "a sua criação foi interrompida antes do fim" + advice),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("module synchronised"), std::string::npos) << r.out;

    // A whole database less its ZEPRA.db.
    ASSERT_EQ(Run("--sync-only").status, 0);
    const fs::path lacking = dir / "sem-zepra";
    fs::remove_all(lacking);
    fs::create_directories(lacking);
    for (const auto& e : fs::directory_iterator(dir / "db"))
        if (e.path().filename().string().rfind("ZEPRA.", 0) != 0)
            fs::copy_file(e.path(), lacking / e.path().filename());
    const std::vector<std::string> copied = files(lacking);
    r = Run("--db '" + lacking.string() + "' --sync-only");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string told = "erp-host: O banco de dados de demonstração da pasta \"" + lacking.string() +
                             "\" está incompleto: falta o arquivo ZEPRA.db" + advice;
    EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("UNIQUE"), std::string::npos) << r.err;
    EXPECT_EQ(files(lacking), copied) << "nothing made over the other schemas";
}

// On a disk that is full, printing into a file and the preview's picture fail with the cause, leave
// no broken file and exit 1 (a small tmpfs, root only).
TEST_F(ErpHost, FullDiskFailsPrintingAndThePictureWithTheCause) {
    fulldisk::FullDisk disk(dir / "cheio");
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    ASSERT_TRUE(disk.Fill());
    const std::string printed = (disk.Path() / "impresso.pdf").string();
    const std::string prefix = (disk.Path() / "tela").string();
    const struct {
        std::string options, file;
    } cases[] = {
        {"--action imprime --out '" + printed + "'", printed},
        {"--action visualiza --png '" + prefix + "'", prefix + "-1.png"},
    };
    for (const auto& c : cases) {
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 " + c.options);
        EXPECT_EQ(r.status, 1) << c.options << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("Não há espaço suficiente no disco para gravar o arquivo \"" + c.file + "\""),
                  std::string::npos)
            << c.options << "\n"
            << r.out << r.err;
        EXPECT_NE(r.out.find("NOT written: " + c.file), std::string::npos) << r.out;
        EXPECT_EQ(("\n" + r.out).find("\nwritten: "), std::string::npos) << "no success claimed\n" << r.out;
        EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
        ExpectReleased(r);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(disk.Path()))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"filler"}) << c.options;
    }
}

// Settings, configuration and localizer files that are there and cannot be read: the host loads the
// module, synchronises and releases it, and the module's message names the file; no abort, no hang.
TEST_F(ErpHost, UnreadableSettingsFilesLeaveTheHostRunning) {
    const fs::path odd = dir / "odd";
    fs::remove_all(odd);
    fs::create_directories(odd / "folder");
    fs::create_symlink(odd / "loop", odd / "loop");
    ASSERT_EQ(::mkfifo((odd / "fifo").c_str(), 0600), 0);
    std::ofstream((odd / "big.ini").string()).close();
    fs::resize_file(odd / "big.ini", 10u << 20);
    std::ofstream((odd / "closed.ini").string()) << "USER NAME=x\n";
    fs::permissions(odd / "closed.ini", fs::perms::none);
    // The localizer's file lies beside the host program: a copy of it in a folder of its own.
    const fs::path hostDir = dir / "hostcopy";
    fs::create_directories(hostDir);
    fs::copy_file(ZP_ERP_HOST, hostDir / "erp-host", fs::copy_options::overwrite_existing);
    const fs::path ini = hostDir / "traducaodevexpress.ini";

    struct Case {
        const char* variable; // ZP_SETTINGS, ZDB_CONFIG, or nullptr: the localizer's file
        std::string path;
        bool needsUnprivileged;
    } cases[] = {
        {"ZP_SETTINGS", (odd / "folder").string(), false}, {"ZP_SETTINGS", (odd / "loop").string(), false},
        {"ZP_SETTINGS", (odd / "fifo").string(), false},   {"ZP_SETTINGS", "/dev/zero", false},
        {"ZP_SETTINGS", (odd / "big.ini").string(), false}, {"ZP_SETTINGS", (odd / "closed.ini").string(), true},
        {"ZDB_CONFIG", (odd / "fifo").string(), false},    {"ZDB_CONFIG", "/dev/zero", false},
        {nullptr, "folder", false},                        {nullptr, "fifo", false},
        {nullptr, "loop", false},
    };
    for (const Case& c : cases) {
        // Root reads a file of mode 000.
        if (c.needsUnprivileged && ::geteuid() == 0) continue;
        std::string environment, host = ZP_ERP_HOST, named = c.path;
        if (c.variable) {
            environment = std::string(c.variable) + "='" + c.path + "'";
        } else {
            fs::remove_all(ini);
            if (c.path == std::string("folder")) fs::create_directories(ini);
            else if (c.path == std::string("fifo")) ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
            else fs::create_symlink(ini, ini);
            host = (hostDir / "erp-host").string();
            named = ini.string();
        }
        const std::string what = std::string(c.variable ? c.variable : "traducaodevexpress.ini") + " " + c.path;
        const Result r = Run("--sync-only", environment, host);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("module synchronised"), std::string::npos) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("Não foi possível ler o arquivo \"" + named + "\""), std::string::npos)
            << what << "\n" << r.err;
        ExpectReleased(r);
    }
    fs::remove_all(ini);
}

} // namespace
