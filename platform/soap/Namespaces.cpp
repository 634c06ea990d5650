#include "platform/soap/Namespaces.h"

#include <cstdlib>
#include <fstream>

namespace soap {

namespace {
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
} // namespace

std::string SettingValue(const std::string& name, const std::string& fallback) {
    if (const char* v = std::getenv(name.c_str()); v && *v) return v;
    if (const char* path = std::getenv("ZP_SETTINGS"); path && *path) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::string t = Trim(line);
            if (t.empty() || t[0] == '#' || t[0] == ';') continue;
            size_t eq = t.find('=');
            if (eq != std::string::npos && Trim(t.substr(0, eq)) == name) return Trim(t.substr(eq + 1));
        }
    }
    return fallback;
}

} // namespace soap
