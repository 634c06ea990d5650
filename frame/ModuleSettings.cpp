/*
 * Builds the settings once and caches them in g_settings. The file's values are read first, then
 * each environment variable that is set replaces its field. ReloadModuleSettings empties the cache
 * so that the next ModuleSettings call rebuilds it.
 */
#include "frame/ModuleSettings.h"

#include "platform/rtl/SettingsFile.h"

#include <cstdlib>
#include <optional>

namespace frame {
namespace {

std::optional<TModuleSettings> g_settings;

void fromFile(TModuleSettings& s) {
    const rtl::TSettingsFile file = rtl::SettingsFileOf("ZP_SETTINGS");
    s.LoadError = file.Error;
    const auto take = [&](std::string& target, const char* key) {
        if (auto v = file.Settings->Find(key)) target = *v;
    };
    take(s.RolePassword, "ROLE PASSWORD");
    take(s.UserName, "USER NAME");
    take(s.Password, "PASSWORD");
    take(s.ServerName, "SERVER NAME");
}

void fromEnv(std::string& target, const char* name) {
    // A variable set to an empty string still counts as set and clears the value read from the
    // file.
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
