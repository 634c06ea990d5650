// The exchanges with the spooler: its host name looked up within the bound through a name server of the
// test's own, and a job told done only when the spooler said so, whichever exchange could not be made.
#include "platform/report/Devices.h"
#include "platform/report/Spooler.h"
#include "tests/PrintServer.h"
#include "tests/platform/report/QtApp.h"
#include "tests/platform/report/SampleLayout.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace rpt;
namespace fs = std::filesystem;

namespace {

// Thread creation made to fail: while armed, the `failAt`-th thread the armed thread asks for (counting
// from 1; 0 fails none) is refused as the system refuses one past its limit (EAGAIN). Every other thread
// is made as asked.
std::atomic<bool> gArmed{false};
std::atomic<int> gFailAt{0}, gAsked{0};
pthread_t gArmedThread;

class FailingThreads {
public:
    explicit FailingThreads(int failAt) {
        gArmedThread = ::pthread_self();
        gFailAt = failAt;
        gAsked = 0;
        gArmed = true;
    }
    ~FailingThreads() { gArmed = false; }
    FailingThreads(const FailingThreads&) = delete;
    FailingThreads& operator=(const FailingThreads&) = delete;
    // The threads the armed thread asked for so far.
    int Asked() const { return gAsked; }
};

} // namespace

// Every thread of this program is made here (std::thread comes through it): the C library's, but for
// the one FailingThreads refuses.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create made = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (gArmed && ::pthread_equal(::pthread_self(), gArmedThread) && ++gAsked == gFailAt) return EAGAIN;
    return made(thread, attributes, start, argument);
}

namespace {

// At its end, the process names no spooler and no printer, and the print library reads them again.
struct SpoolerUnnamedAtEnd {
    ~SpoolerUnnamedAtEnd() {
        for (const char* variable : {"CUPS_SERVER", "PRINTER", "LPDEST"})
            ::unsetenv(variable);
        cupsSetServer(nullptr);
    }
};

// The sample report, a few rows, printed with no dialog.
struct Printed {
    std::unique_ptr<TMemoryRowSource> source = sample::MakeRows();
    sample::Layout layout;
    Printed() {
        test::App();
        for (int i = 0; i < 3; ++i)
            sample::AddRow(*source, i);
        sample::Fill(layout, source.get());
        layout.Report.DeviceType = "Printer";
        layout.Report.ShowPrintDialog = false;
    }
    // "" when printed, else the refusal's text (an exception of another kind as such).
    std::string Print() {
        try {
            PrintOnPrinter(layout.Report);
            return "";
        } catch (const EPrintRefused& e) {
            return e.Message;
        } catch (const std::exception& e) {
            return std::string("(") + e.what() + ")";
        }
    }
};

// A print that no thread can be had for at one of its exchanges with the spooler (each in turn, from the
// first to the last a print makes) is refused as an exchange that could not be made, naming the printer
// (or none, when none was named and the spooler could not be asked for its default): never told printed
// while its document was never ended. A print whose only failed exchange was one it did without (the
// spooler's default, with a printer named) prints. The spooler cannot be asked for its default or its
// queues either.
TEST(SpoolerExchanges, AnExchangeThatCouldNotBeMadeIsAFailureNamingThePrinter) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    ASSERT_TRUE(cups.AddQueue("zp-aceita")) << cups.Log();
    const SpoolerUnnamedAtEnd restore;
    cups.Install("zp-aceita");
    Printed report;
    // The newest job on the queue once the spooler has ended it: its number and state ("" for none).
    const auto settled = [&] {
        std::map<std::string, std::string> job;
        for (int waited = 0; waited < 10000; waited += 100) {
            job = cups.LastJobAttributes("zp-aceita");
            const std::string state = job.count("job-state") ? job.at("job-state") : "";
            if (state.empty() || state == "completed" || state == "canceled" || state == "aborted") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::pair{job["job-id"], job["job-state"]};
    };
    int exchanges = 0;
    {
        const FailingThreads counting(0);
        ASSERT_EQ(report.Print(), "");
        exchanges = counting.Asked();
    }
    ASSERT_GE(exchanges, 4) << "a print's exchanges: the default, the job, its document and its end";
    std::pair<std::string, std::string> last = settled();
    ASSERT_EQ(last.second, "completed") << cups.Log();
    int refused = 0;
    for (int failAt = 1; failAt <= exchanges; ++failAt) {
        const std::string what = "exchange " + std::to_string(failAt) + " of " + std::to_string(exchanges);
        std::string told;
        {
            const FailingThreads failing(failAt);
            told = report.Print();
        }
        const std::pair<std::string, std::string> job = settled();
        if (told.empty()) {
            EXPECT_NE(job.first, last.first) << what << ": told printed, and no job made";
            EXPECT_EQ(job.second, "completed") << what << ": told printed, and not printed\n" << cups.Log();
        } else {
            ++refused;
            EXPECT_EQ(told, RefusalText(TPrintRefusal::NoExchange, "zp-aceita")) << what;
            // (The last asks the job's state once the spooler took its whole document: the job is cancelled
            // as far as it still can be, and may have printed by then.)
            if (failAt < exchanges && job.first != last.first) {
                EXPECT_NE(job.second, "completed") << what << ": told not printed, and printed";
            }
        }
        last = job;
    }
    EXPECT_GE(refused, exchanges - 1);

    {
        const FailingThreads failing(1);
        EXPECT_EQ(AskSpooler().State, TSpoolerState::Unasked);
    }
    {
        const FailingThreads failing(1);
        EXPECT_TRUE(SpoolerQueues().empty());
    }
    {
        const printserver::Naming none(cups, ""); // no printer named, by the variables or an lpoptions file
        const FailingThreads failing(1);
        EXPECT_EQ(report.Print(), RefusalText(TPrintRefusal::NoExchange, ""));
    }
}

// A name server of the test's own on port 53 of the loopback address: it answers the A query of
// kIpv4Only with 127.0.0.1 and drops its AAAA query (as a home router that answers only A does), drops
// every query of kMute, and answers that any other name does not exist.
constexpr const char* kIpv4Only = "so-ipv4.zp.test";
constexpr const char* kMute = "mudo.zp.test";
constexpr const char* kNowhere = "nenhum.zp.test";

class NameServer {
public:
    NameServer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
            return;
        thread_ = std::thread([this] { Serve(); });
    }
    ~NameServer() {
        if (thread_.joinable()) {
            [[maybe_unused]] const auto n = ::write(stop_[1], "", 1);
            thread_.join();
        }
        for (const int fd : {fd_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    NameServer(const NameServer&) = delete;
    NameServer& operator=(const NameServer&) = delete;
    bool Valid() const { return thread_.joinable(); }

private:
    void Serve() {
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &size);
            std::string answer;
            if (n > 12 && Answer(query, static_cast<size_t>(n), answer))
                ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }
    // The answer to a query (its header and question, then the address when one is given); false for a
    // query that goes unanswered.
    static bool Answer(const unsigned char* query, size_t size, std::string& answer) {
        std::string name;
        size_t at = 12;
        while (at < size && query[at] != 0) {
            const size_t length = query[at];
            if (length > 63 || at + 1 + length > size) return false;
            if (!name.empty()) name += '.';
            for (size_t i = 0; i < length; ++i)
                name += static_cast<char>(std::tolower(query[at + 1 + i]));
            at += 1 + length;
        }
        if (at + 5 > size) return false;
        const int type = query[at + 1] << 8 | query[at + 2];
        const size_t end = at + 5;
        if (name == kMute || (name == kIpv4Only && type != 1)) return false;
        const bool found = name == kIpv4Only;
        answer.assign(reinterpret_cast<const char*>(query), end);
        answer[2] = static_cast<char>(0x80 | (query[2] & 0x01)); // an answer to the recursion asked
        answer[3] = static_cast<char>(found ? 0x80 : 0x83);      // recursion available; no such name
        const char counts[] = {0, 1, 0, static_cast<char>(found ? 1 : 0), 0, 0, 0, 0};
        answer.replace(4, 8, counts, 8);
        if (found) {
            const char address[] = {'\xc0', 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
            answer.append(address, sizeof address);
        }
        return true;
    }

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// Makes this process (the test's copy, single-threaded) resolve names through NameServer alone:
// mount and network namespaces of its own (in a user namespace of its own when it is not root),
// /etc/resolv.conf and /etc/nsswitch.conf replaced there by files of `dir` that name the loopback's
// name server, and the loopback brought up. "" when done, else why it cannot be done here.
std::string ResolveThroughTheTestsNameServer(const fs::path& dir) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return "no private mount and network namespaces here (unshare: errno " + std::to_string(errno) + ")";
        // The user keeps its own ids inside.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    }
    // Nothing mounted here reaches the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "the mounts cannot be made private (errno " + std::to_string(errno) + ")";
    const std::map<std::string, std::string> files = {{"/etc/resolv.conf", "nameserver 127.0.0.1\n"},
                                                      {"/etc/nsswitch.conf", "hosts: files dns\n"}};
    for (const auto& [target, text] : files) {
        const fs::path file = dir / fs::path(target).filename();
        std::ofstream(file) << text;
        if (::mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0 &&
            !(errno == ENOENT && target == "/etc/nsswitch.conf")) // without one, the library asks the DNS
            return "cannot put a file over " + target + " (errno " + std::to_string(errno) + ")";
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", sizeof lo.ifr_name - 1);
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0;
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return up ? "" : "cannot bring the loopback up (errno " + std::to_string(error) + ")";
}

// Where the test's own copy of this program is to write what it found (see below): set only in it.
constexpr const char* kFoundInto = "ZP_NAMES_FOUND_INTO";

// What a print found through the test's name server, for each name (the name, the spooler's state as
// asked, what its print told and the refusal the state stands for, tab-separated), then the jobs done;
// "skip ..." or "missing ..." when it cannot be tried here. Run in a process of its own, started afresh
// (no thread and no Qt of the test's inherited), whose namespaces it changes.
std::string FoundThroughTheTestsNameServer(const fs::path& dir) {
    ::alarm(90); // the process ends within this, however its waits go
    if (const std::string why = ResolveThroughTheTestsNameServer(dir); !why.empty()) return "skip " + why;
    NameServer names;
    if (!names.Valid()) return "skip no name server on port 53 of the loopback";
    printserver::Server cups({.Tcp = true});
    if (!cups.Valid()) return "missing " + cups.Why();
    if (!cups.AddQueue("zp-aceita")) return "queue not made: " + cups.Log();
    const std::string port = cups.Address().substr(cups.Address().rfind(':') + 1);
    const SpoolerUnnamedAtEnd restore;
    ::setenv("PRINTER", "zp-aceita", 1);
    ::setenv("LPDEST", "zp-aceita", 1);
    Printed report;
    std::ostringstream out;
    for (const char* name : {kIpv4Only, kMute, kNowhere}) {
        const std::string server = std::string(name) + ":" + port;
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        cupsSetServer(nullptr);
        const TSpoolerState state = AskSpooler().State;
        out << name << "\t" << static_cast<int>(state) << "\t" << report.Print() << "\t"
            << RefusalText(RefusalOf(state), "zp-aceita") << "\n";
    }
    out << "completed\t" << cups.CompletedJobs("zp-aceita") << "\n";
    return out.str();
}

// The spooler named by a host name whose name server answers A and drops AAAA is reached with the
// addresses found within the bound: asked, it answers, and a print on it prints. A name whose name
// server says nothing is told as a name not resolved in time, naming the place, apart from a name that
// does not exist (no spooler there). The test's piece runs in a copy of this program started for it,
// with namespaces of its own (the machine's resolver untouched); where none can be made, the test is
// skipped saying why.
TEST(SpoolerExchanges, AHostNameIsResolvedWithinTheBoundByEitherFamily) {
    if (const char* into = std::getenv(kFoundInto)) {
        std::ofstream(into) << FoundThroughTheTestsNameServer(fs::path(into).parent_path());
        std::_Exit(0);
    }
    const fs::path dir = fs::temp_directory_path() / ("zp-nomes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path into = dir / "encontrado";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kFoundInto) + "=" + into.string());
    std::vector<char*> envp, argv = {const_cast<char*>("spooler_tests"), const_cast<char*>(filter.c_str()), nullptr};
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    int status = -1;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    std::ifstream in(into);
    const std::string told((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::error_code ec;
    fs::remove_all(dir, ec);
    ASSERT_EQ(spawned, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test's copy ended with status " << status;
    if (told.rfind("skip ", 0) == 0) GTEST_SKIP() << told.substr(5);
    if (told.rfind("missing ", 0) == 0) ZP_MISSING(zp_test::kNeedPrint, "no print spooler: " + told.substr(8));
    // Each name: the spooler's state as asked, what its print told ("" for printed) and the refusal its
    // state stands for, worded where the copy named the place.
    struct Found {
        int state = -1;
        std::string print, refusal;
    };
    std::map<std::string, Found> found;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, state;
        Found f;
        std::getline(fields, name, '\t');
        std::getline(fields, state, '\t');
        std::getline(fields, f.print, '\t');
        std::getline(fields, f.refusal);
        f.state = std::atoi(state.c_str());
        found[name] = f;
    }
    ASSERT_EQ(found.size(), 4u) << told;
    EXPECT_EQ(found[kIpv4Only].state, static_cast<int>(TSpoolerState::Answers)) << told;
    EXPECT_EQ(found[kIpv4Only].print, "") << "not printed through the A answer";
    EXPECT_EQ(found["completed"].state, 1) << told;
    EXPECT_EQ(found[kMute].state, static_cast<int>(TSpoolerState::Unresolved)) << told;
    EXPECT_EQ(found[kNowhere].state, static_cast<int>(TSpoolerState::Absent)) << told;
    for (const char* name : {kMute, kNowhere}) {
        EXPECT_EQ(found[name].print, found[name].refusal) << name;
        EXPECT_NE(found[name].print.find("\"" + std::string(name) + ":"), std::string::npos) << found[name].print;
        EXPECT_NE(found[name].print.find("\"zp-aceita\""), std::string::npos) << found[name].print;
    }
}

} // namespace
