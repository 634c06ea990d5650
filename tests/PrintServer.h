#pragma once
// A print spooler of the test's own: the system's cupsd, run in the foreground as a child with its
// own configuration in a temporary folder and listening on a socket file there, so that a test makes
// and removes real queues without touching the machine's. Queues print through the PDF printer's
// driver into a file (FileDevice), which shows what reached the printer. Works as root and as an
// ordinary user. When it cannot run here, Why() says so: a test then skips, and under scripts/test
// (ZP_TESTS_NEED_PRINT=1) fails instead.
#include "tests/Needs.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace printserver {

// The PDF printer's driver, which the queues are made with.
inline const char* kDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// How a spooler of the test's own is set up besides its queues.
struct Setup {
    bool Tcp = false;       // it listens on a port of the loopback address too (Server::Address())
    bool AllAuthed = false; // every request asks a user and password, not only those on kAuthed queues
};

class Server {
public:
    // Queues made with kAuthed ("-o printer-op-policy=autenticada") ask a user and password to print
    // (Create-Job, Print-Job, Send-Document), those made with kAuthedDocument for the document only. Only a
    // peer reached by TCP is asked for them: on the socket file the spooler knows its user by itself.
    explicit Server(Setup setup = {}) {
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsreject"})
            if (::access(tool, X_OK) != 0) {
                why_ = std::string("no ") + tool + " here (scripts/install-deps installs cups)";
                return;
            }
        if (::access(kDriver, R_OK) != 0) {
            why_ = std::string("no ") + kDriver + " here (scripts/install-deps installs printer-driver-cups-pdf)";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "zp-cups-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why_ = "cannot make a folder for the spooler";
            return;
        }
        dir_ = pattern;
        socket_ = (dir_ / "cups.sock").string();
        if (setup.Tcp) {
            // A port the kernel gave and took back, for the spooler to listen on.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof a;
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), size) == 0 &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
                address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
            if (fd >= 0) ::close(fd);
            if (address_.empty()) {
                why_ = "no port of the loopback address for the spooler";
                return;
            }
        }
        for (const char* d : {"conf", "conf/ppd", "conf/ssl", "spool", "spool/tmp", "cache", "state", "log", "out",
                              "home", "client"})
            std::filesystem::create_directories(dir_ / d);
        // The filters run as the spooler's user (lp under root, the user itself otherwise): they
        // write into the queues' files and read the spool.
        std::filesystem::permissions(dir_, std::filesystem::perms::all);
        std::filesystem::permissions(dir_ / "out", std::filesystem::perms::all);
        const char* authed = "    AuthType Basic\n    Require user @SYSTEM\n";
        std::ofstream(dir_ / "conf/cupsd.conf")
            << "Listen " << socket_ << "\n"
            << (address_.empty() ? "" : "Listen " + address_ + "\n")
            << "LogLevel info\nWebInterface No\nBrowsing No\n"
               "DefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow all\n"
            << (setup.AllAuthed ? authed : "") << "</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
               "<Policy autenticada>\n  <Limit Create-Job Print-Job Send-Document>\n"
            << authed << "  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
            << "<Policy documento>\n  <Limit Send-Document>\n"
            << authed << "  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream files(dir_ / "conf/cups-files.conf");
        files << "ServerRoot " << (dir_ / "conf").string() << "\nRequestRoot " << (dir_ / "spool").string()
              << "\nTempDir " << (dir_ / "spool/tmp").string() << "\nCacheDir " << (dir_ / "cache").string()
              << "\nStateDir " << (dir_ / "state").string() << "\nErrorLog " << (dir_ / "log/error_log").string()
              << "\nAccessLog " << (dir_ / "log/access_log").string() << "\nPageLog "
              << (dir_ / "log/page_log").string() << "\nFileDevice Yes\nSandboxing Relaxed\n";
        if (::geteuid() != 0) {
            // An ordinary user's spooler runs everything as that user.
            const passwd* user = ::getpwuid(::geteuid());
            const group* own = ::getgrgid(::getegid());
            if (user) files << "User " << user->pw_name << "\n";
            if (own) files << "Group " << own->gr_name << "\nSystemGroup " << own->gr_name << "\n";
        }
        files.close();
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string log = (dir_ / "log/cupsd.out").string();
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            const std::string conf = (dir_ / "conf/cupsd.conf").string(), cf = (dir_ / "conf/cups-files.conf").string();
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", cf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) {
            why_ = "cannot start cupsd";
            return;
        }
        for (int waited = 0; waited < 15000; waited += 20) {
            if (Answers()) return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_ = "cupsd ended at once: " + Log();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why_ = "cupsd does not answer on " + socket_ + ": " + Log();
    }
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Valid() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    // The socket to name in CUPS_SERVER.
    const std::string& Socket() const { return socket_; }
    // "127.0.0.1:<port>" for CUPS_SERVER, when it listens on the loopback address too ("" otherwise).
    const std::string& Address() const { return address_; }
    // "CUPS_SERVER=... PRINTER=..." for a command line, the given printer as the default.
    std::string Environment(const std::string& printer) const {
        return "CUPS_SERVER='" + socket_ + "' PRINTER='" + printer + "' LPDEST='" + printer + "'";
    }
    // The same with no printer named anywhere (neither in the environment nor in an lpoptions file:
    // HOME and CUPS_SERVERROOT name a folder of the spooler's own, where Lpoptions writes), so that the
    // spooler's default applies.
    std::string Unnamed() const {
        return "env -u PRINTER -u LPDEST CUPS_SERVER='" + socket_ + "' HOME='" + Home() + "' CUPS_SERVERROOT='" +
               (dir_ / "client").string() + "'";
    }
    // The user's lpoptions file (user) or the system's under Unnamed(), naming the given default printer.
    void Lpoptions(bool user, const std::string& printer) const {
        WriteLpoptions(user, "Dest zp-outra copies=2\nDefault " + printer + " sides=one-sided\n");
    }
    // The user's lpoptions file (user) or the system's under Unnamed(), with the given lines.
    void WriteLpoptions(bool user, const std::string& lines) const {
        const std::filesystem::path file = user ? std::filesystem::path(Home()) / ".cups/lpoptions"
                                                : dir_ / "client/lpoptions";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << lines;
    }
    void RemoveLpoptions() const {
        std::filesystem::remove(std::filesystem::path(Home()) / ".cups/lpoptions");
        std::filesystem::remove(dir_ / "client/lpoptions");
    }
    std::string Home() const { return (dir_ / "home").string(); }
    // The spooler's own default printer.
    bool SetDefault(const std::string& name) { return Admin("/usr/sbin/lpadmin -d '" + name + "'"); }

    // Makes this spooler the process's (and its children's), with the given default printer. The
    // print library keeps the server it first read: it is told to read it again.
    void Install(const std::string& printer) const {
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        ::setenv("PRINTER", printer.c_str(), 1);
        ::setenv("LPDEST", printer.c_str(), 1);
        cupsSetServer(nullptr);
    }

    // A queue that prints into Output(name), with the given lpadmin options (its defaults: "-o
    // print-color-mode-default=monochrome"); false (and why in the log) when lpadmin refused it.
    bool AddQueue(const std::string& name, const std::string& options = "") {
        return Admin("/usr/sbin/lpadmin -p '" + name + "' -E -v 'file://" + Output(name) + "' -P '" + kDriver + "' " +
                     options);
    }
    // A queue as AddQueue makes it whose driver offers two sides on a duplex unit that its installed
    // options say is not there (two sides conflict with them), as an office printer's driver does.
    bool AddQueueWithoutDuplexer(const std::string& name) {
        std::ifstream in(kDriver, std::ios::binary);
        std::string ppd((std::istreambuf_iterator<char>(in)), {});
        const size_t general = ppd.find("*OpenGroup: General");
        if (general == std::string::npos) return false;
        ppd.insert(general,
                   "*OpenGroup: InstallableOptions/Installable Options\n"
                   "*OpenUI *Duplexer/Duplexer Installed: Boolean\n*DefaultDuplexer: False\n"
                   "*Duplexer False/Not Installed: \"\"\n*Duplexer True/Installed: \"\"\n"
                   "*CloseUI: *Duplexer\n*CloseGroup: InstallableOptions\n\n"
                   "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n"
                   "*DefaultDuplex: None\n*Duplex None/Off: \"\"\n*Duplex DuplexNoTumble/Long Edge: \"\"\n"
                   "*Duplex DuplexTumble/Short Edge: \"\"\n*CloseUI: *Duplex\n\n"
                   "*UIConstraints: *Duplexer False *Duplex\n*UIConstraints: *Duplex *Duplexer False\n\n");
        const std::string driver = (dir_ / (name + ".ppd")).string();
        std::ofstream(driver, std::ios::binary) << ppd;
        return Admin("/usr/sbin/lpadmin -p '" + name + "' -E -v 'file://" + Output(name) + "' -P '" + driver +
                     "'");
    }
    bool Reject(const std::string& name) { return Admin("/usr/sbin/cupsreject '" + name + "'"); }
    // The queues the print tests use: kAccepting, kRejecting (takes no jobs) and kRemoved (made and
    // removed again).
    static constexpr const char* kAccepting = "zp-aceita";
    static constexpr const char* kRejecting = "zp-recusa";
    static constexpr const char* kRemoved = "zp-removida";
    // The lpadmin options of a queue that asks a user and password to print, and of one that asks them for
    // the document only (AddQueue).
    static constexpr const char* kAuthed = "-o printer-op-policy=autenticada";
    static constexpr const char* kAuthedDocument = "-o printer-op-policy=documento";
    bool AddTestQueues() {
        for (const char* q : {kAccepting, kRejecting, kRemoved})
            if (!AddQueue(q)) return false;
        return Reject(kRejecting) && Remove(kRemoved);
    }
    bool Remove(const std::string& name) { return Admin("/usr/sbin/lpadmin -x '" + name + "'"); }
    std::string Output(const std::string& name) const { return (dir_ / "out" / (name + ".prn")).string(); }

    // The jobs the spooler lists as completed on a queue, waited for a few seconds.
    int CompletedJobs(const std::string& name, int atLeast = 1) const {
        int n = 0;
        for (int waited = 0; waited < 10000; waited += 100) {
            n = CountLines("/usr/bin/lpstat -W completed -o '" + name + "'");
            if (n >= atLeast) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return n;
    }
    // Every job the spooler lists, completed or not.
    int AllJobs() const { return CountLines("/usr/bin/lpstat -W all -o"); }
    // The titles of every job on a queue, oldest first.
    std::vector<std::string> JobTitles(const std::string& name) const {
        std::vector<std::string> titles;
        http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000,
                                    nullptr);
        if (!http) return titles;
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(http, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ALL);
        std::vector<std::pair<int, std::string>> byId;
        for (int i = 0; i < n; ++i)
            byId.emplace_back(jobs[i].id, jobs[i].title ? jobs[i].title : "");
        std::sort(byId.begin(), byId.end());
        for (auto& job : byId)
            titles.push_back(std::move(job.second));
        cupsFreeJobs(n, jobs);
        httpClose(http);
        return titles;
    }

    // The attributes of the newest job on a queue as the spooler keeps them (name and value as text,
    // values joined by commas); none when it has no job.
    std::map<std::string, std::string> LastJobAttributes(const std::string& name) const {
        std::map<std::string, std::string> found;
        http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000,
                                    nullptr);
        if (!http) return found;
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(http, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ALL);
        int last = 0;
        for (int i = 0; i < n; ++i)
            last = std::max(last, jobs[i].id);
        cupsFreeJobs(n, jobs);
        if (last > 0) {
            const std::string uri = "ipp://localhost/jobs/" + std::to_string(last);
            ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
            ipp_t* response = cupsDoRequest(http, request, "/");
            for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a;
                 a = ippNextAttribute(response)) {
                if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) continue;
                char value[2048];
                ippAttributeString(a, value, sizeof value);
                found[ippGetName(a)] = value;
            }
            ippDelete(response);
        }
        httpClose(http);
        return found;
    }

    std::string Log() const {
        std::ifstream in(dir_ / "log/cupsd.out");
        std::string s((std::istreambuf_iterator<char>(in)), {});
        std::ifstream err(dir_ / "log/error_log");
        return s + std::string((std::istreambuf_iterator<char>(err)), {});
    }

private:
    bool Answers() const {
        sockaddr_un a{};
        if (socket_.size() >= sizeof a.sun_path) return false;
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, socket_.c_str(), socket_.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    std::string Command(const std::string& command) const {
        return "CUPS_SERVER='" + socket_ + "' " + command;
    }
    bool Admin(const std::string& command) const {
        const std::string log = (dir_ / "log/admin.out").string();
        return std::system((Command(command) + " >>'" + log + "' 2>&1").c_str()) == 0;
    }
    int CountLines(const std::string& command) const {
        const std::string out = (dir_ / "log/lpstat.out").string();
        if (std::system((Command(command) + " >'" + out + "' 2>/dev/null").c_str()) != 0) return 0;
        std::ifstream in(out);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != ' ' && line[0] != '\t') ++n;
        return n;
    }

    std::filesystem::path dir_;
    std::string socket_, address_, why_;
    pid_t pid_ = -1;
};

// While it lives, this process names its printers as a test says: PRINTER and LPDEST as given ("" for
// unset), HOME and CUPS_SERVERROOT the server's own (so that only its Lpoptions files count). What the
// variables were is put back at its end.
class Naming {
public:
    Naming(const Server& server, const std::string& printer, const std::string& lpdest = "") {
        const std::string root = std::filesystem::path(server.Home()).parent_path() / "client";
        Set("PRINTER", printer);
        Set("LPDEST", lpdest);
        Set("HOME", server.Home());
        Set("CUPS_SERVERROOT", root);
    }
    ~Naming() {
        for (const auto& [name, value] : kept_)
            value.first ? ::setenv(name.c_str(), value.second.c_str(), 1) : ::unsetenv(name.c_str());
    }
    Naming(const Naming&) = delete;
    Naming& operator=(const Naming&) = delete;

private:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        kept_.push_back({name, {old != nullptr, old ? old : ""}});
        value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> kept_;
};

// A socket file that listens (cups.sock, in a folder of its own that goes with it); what connects to
// it is queued by the kernel until it is accepted.
class Listening {
public:
    explicit Listening(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        socket_ = (dir_ / "cups.sock").string();
        sockaddr_un a{};
        if (socket_.size() >= sizeof a.sun_path) return;
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, socket_.c_str(), socket_.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 128) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Listening() {
        if (fd_ >= 0) ::close(fd_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    bool Valid() const { return fd_ >= 0; }
    const std::string& Socket() const { return socket_; }
    int Fd() const { return fd_; }

private:
    std::filesystem::path dir_;
    std::string socket_;
    int fd_ = -1;
};

// A print service that takes connections and never answers, as a hung spooler (whose listening
// socket the kernel still accepts on) or a CUPS_SERVER behind a proxy that never replies: a socket file
// that listens and never accepts. Name Socket() in CUPS_SERVER.
class Silent : public Listening {
public:
    Silent() : Listening("zp-mudo") {}
};


// A print service that answers the first `answered` requests (or those until Hold) and then holds: a
// proxy in front of a spooler (its socket file) that forwards every connection's requests to it, counting them across
// connections, until `answered` have gone; a request after them is read and neither forwarded nor
// answered, on that connection and on every one made later, which it keeps open, as a cupsd stuck
// mid-way or a central print server lost over a VPN. Answers to the requests forwarded still come
// back. Name Socket() in CUPS_SERVER.
class Holding {
public:
    Holding(const std::string& upstream, int answered) : upstream_(upstream), answered_(answered) {
        if (listening_.Valid() && ::pipe2(wake_, O_CLOEXEC) == 0) accepting_ = std::thread([this] { Accept(); });
    }
    ~Holding() {
        if (wake_[1] >= 0) {
            const char c = 0;
            [[maybe_unused]] const auto n = ::write(wake_[1], &c, 1);
        }
        if (accepting_.joinable()) accepting_.join();
        for (std::thread& t : relays_)
            t.join();
        for (const int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

    bool Valid() const { return accepting_.joinable(); }
    const std::string& Socket() const { return listening_.Socket(); }
    // The requests forwarded (and so answered) so far.
    int Forwarded() {
        std::lock_guard<std::mutex> lock(mutex_);
        return forwarded_;
    }
    // Holds from now on: no request more is forwarded.
    void Hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        answered_ = forwarded_;
    }

private:
    static sockaddr_un Address(const std::string& path) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.c_str(), std::min(path.size() + 1, sizeof a.sun_path - 1));
        return a;
    }
    static bool WriteAll(int fd, const std::string& data) {
        for (size_t at = 0; at < data.size();) {
            const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    // Whether one more request may go: counted when it does.
    bool MayForward() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (forwarded_ >= answered_) return false;
        ++forwarded_;
        return true;
    }

    void Accept() {
        for (;;) {
            pollfd p[2] = {{listening_.Fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            const int client = ::accept4(listening_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) relays_.emplace_back([this, client] { Relay(client); });
        }
    }

    // One connection: the client's requests, read whole (their header, then a body of the length it
    // gives or in chunks), go on to the spooler while they may; what the spooler sends comes back.
    void Relay(int client) {
        const sockaddr_un a = Address(upstream_);
        int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(server);
            server = -1;
        }
        enum { Head, Body, ChunkSize, ChunkData, Trailer } part = Head;
        size_t left = 0;
        bool held = server < 0;
        std::string in;
        char buffer[65536];
        for (;;) {
            pollfd p[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(p, 3, -1) < 0 && errno != EINTR) break;
            if (p[2].revents) break;
            if (server >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0 || !WriteAll(client, std::string(buffer, static_cast<size_t>(n)))) {
                    ::close(server);
                    server = -1;
                    if (!held) break;
                }
            }
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            if (held) continue;
            in.append(buffer, static_cast<size_t>(n));
            std::string out;
            for (bool more = true; more && !held;) {
                const size_t line = in.find("\r\n");
                switch (part) {
                case Head: {
                    const size_t end = in.find("\r\n\r\n");
                    if (end == std::string::npos) {
                        more = false;
                        break;
                    }
                    if (!MayForward()) {
                        held = true;
                        break;
                    }
                    out += in.substr(0, end + 4);
                    std::string head = in.substr(0, end + 4);
                    in.erase(0, end + 4);
                    std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                    const size_t length = head.find("\r\ncontent-length:");
                    left = length == std::string::npos ? 0 : std::strtoul(head.c_str() + length + 17, nullptr, 10);
                    part = head.find("transfer-encoding: chunked") != std::string::npos ? ChunkSize
                           : left > 0                                                 ? Body
                                                                                      : Head;
                    break;
                }
                case Body:
                case ChunkData: {
                    const size_t take = std::min(left, in.size());
                    out += in.substr(0, take);
                    in.erase(0, take);
                    left -= take;
                    if (left > 0) more = false;
                    else part = part == Body ? Head : ChunkSize;
                    break;
                }
                case ChunkSize:
                case Trailer:
                    if (line == std::string::npos) {
                        more = false;
                        break;
                    }
                    left = std::strtoul(in.c_str(), nullptr, 16) + 2;
                    out += in.substr(0, line + 2);
                    in.erase(0, line + 2);
                    part = part == Trailer ? (line == 0 ? Head : Trailer) : left == 2 ? Trailer : ChunkData;
                    break;
                }
            }
            // The answered part of what came goes on, up to the request held.
            if (!out.empty() && server >= 0 && !WriteAll(server, out)) break;
        }
        ::close(client);
        if (server >= 0) ::close(server);
    }

    Listening listening_{"zp-retem"};
    std::string upstream_;
    int answered_;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    int forwarded_ = 0;
    std::thread accepting_;
    std::vector<std::thread> relays_;
};

// Ends the test process, saying what outlived its bound, when it is not gone within `seconds`: a wait
// with no bound fails the test (status 124) instead of holding it for good.
class Deadline {
public:
    Deadline(int seconds, std::string what)
        : what_(std::move(what)), thread_([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return gone_; })) return;
              std::fprintf(stderr, "%s: still waiting after %d s\n", what_.c_str(), seconds);
              std::_Exit(124);
          }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            gone_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool gone_ = false;
    std::thread thread_;
};

} // namespace printserver

// Skips the test (a failure under scripts/test) when the spooler cannot run here.
#define ZP_NEED_PRINT_SERVER(server)                                                                    \
    do {                                                                                                \
        if (!(server).Valid()) ZP_MISSING(zp_test::kNeedPrint, "no print spooler: " + (server).Why());  \
    } while (0)
