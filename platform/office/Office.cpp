#include "platform/office/Office.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace office {

namespace {

TLauncher& launcher() {
    static TLauncher l;
    return l;
}

// Children still running when their wait ended; reaped without blocking at each later start.
std::vector<pid_t>& pending() {
    static std::vector<pid_t> p;
    return p;
}

void reapPending() {
    auto& p = pending();
    for (auto it = p.begin(); it != p.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == 0)
            ++it;
        else
            it = p.erase(it);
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
    reapPending();
    if (program.empty()) return false;
    std::vector<std::string> argv0{program};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv0)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0) return errno == ECHILD; // reaped elsewhere: it did start
        if (std::chrono::steady_clock::now() >= until) {
            pending().push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
