#include "platform/office/Office.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace office {

namespace {

TLauncher& launcher() {
    static TLauncher l;
    return l;
}

// The program's file: a name with a slash as it is, any other looked up on PATH (as the shell would,
// without one). Empty when there is no such program to run.
bool runnable(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}
std::string programFile(const std::string& program) {
    if (program.find('/') != std::string::npos) return runnable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string dir = end > at ? dirs.substr(at, end - at) : std::string(".");
        const std::string file = dir + "/" + program;
        if (runnable(file)) return file;
        at = end + 1;
    }
    return {};
}

// What the go-between tells the caller by its exit status.
constexpr int kStarted = 0, kFailed = 1;

// The go-between: starts the program, watches it for the wait, and ends, so the program is left to
// the system (reaped by it when it ends) and never becomes a child of ours. Runs in a child of a
// process that may have other threads: only calls safe there.
[[noreturn]] void goBetween(const char* file, char* const* argv, int waitMs) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) ::_exit(kFailed);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::execve(file, argv, environ);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) ::_exit(kFailed);
    // The pipe closes when the program runs; a number on it says exec failed.
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof error)) ::_exit(kFailed);
    timespec now{}, until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += waitMs / 1000;
    until.tv_nsec += static_cast<long>(waitMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000L;
    }
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kStarted : kFailed);
        if (r < 0 && errno != EINTR) ::_exit(kStarted);
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
            ::_exit(kStarted); // still running: started
        const timespec step{0, 10 * 1000000L};
        ::nanosleep(&step, nullptr);
    }
}

std::string setting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

bool launch(const std::string& program, const std::vector<std::string>& args) {
    if (launcher()) return launcher()(program, args);
    return Spawn(program, args);
}

} // namespace

void SetLauncher(TLauncher l) {
    launcher() = std::move(l);
}

bool Spawn(const std::string& program, const std::vector<std::string>& args, int waitMs) {
    if (program.empty()) return false;
    const std::string file = programFile(program);
    if (file.empty()) return false;
    // Everything the go-between needs is made before it is forked.
    std::vector<std::string> argv0{program};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv0)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t between = ::fork();
    if (between == 0) goBetween(file.c_str(), argv.data(), waitMs);
    if (between < 0) return false;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(between, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r < 0) return errno == ECHILD; // reaped elsewhere: it did start
    return WIFEXITED(status) && WEXITSTATUS(status) == kStarted;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    std::string rel = path;
    while (rel.rfind("./", 0) == 0)
        rel.erase(0, 2);
    return (cwd == "/" ? std::string() : cwd) + "/" + rel;
}

std::string FileUrl(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (!p.empty() && p.front() == '/') return "file://" + p;
    return "file:///" + p;
}

bool OpenInSpreadsheet(const std::string& path) {
    return launch(setting("ZP_SPREADSHEET_OPENER", "xdg-open"), {AbsolutePath(path)});
}

bool OpenInOfficeSuite(const std::string& path) {
    const bool drivePath = path.size() > 1 && path[1] == ':';
    return launch(setting("ZP_OFFICE_SUITE", "soffice"), {FileUrl(drivePath ? path : AbsolutePath(path))});
}

} // namespace office
