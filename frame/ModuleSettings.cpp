#include "frame/ModuleSettings.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <cstdlib>
#include <filesystem>

namespace frame {
namespace {

std::optional<TModuleSettings> g_settings;

void fromFile(TModuleSettings& s) {
    const char* path = std::getenv("ZP_SETTINGS");
    if (!path || !*path || !std::filesystem::exists(path)) return;
    rtl::TStringList lines;
    lines.LoadFromFile(path);
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = rtl::Trim(lines[i]);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = rtl::UpperCase(rtl::Trim(line.substr(0, eq)));
        std::string value = line.substr(eq + 1);
        if (key == "ROLE PASSWORD") s.RolePassword = value;
        else if (key == "USER NAME") s.UserName = value;
        else if (key == "PASSWORD") s.Password = value;
        else if (key == "SERVER NAME") s.ServerName = value;
    }
}

void fromEnv(std::string& target, const char* name) {
    if (const char* v = std::getenv(name)) target = v;
}

} // namespace

const TModuleSettings& ModuleSettings() {
    if (!g_settings) {
        TModuleSettings s;
        fromFile(s);
        fromEnv(s.RolePassword, "ZP_ROLE_PASSWORD");
        fromEnv(s.UserName, "ZP_DB_USER");
        fromEnv(s.Password, "ZP_DB_PASSWORD");
        fromEnv(s.ServerName, "ZP_DB_SERVER");
        g_settings = std::move(s);
    }
    return *g_settings;
}

void ReloadModuleSettings() { g_settings.reset(); }

} // namespace frame
