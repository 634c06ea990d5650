#pragma once
// The module's settings: what an installation configures and no source file may hold (the role
// password, the Oracle login and its password, the service alias).
//
// Read once, on first use, from the settings file named by the environment variable ZP_SETTINGS
// (rtl::SettingsFileOf: "NAME=value" lines, names without regard to case), then from the
// environment, which wins: ZP_ROLE_PASSWORD, ZP_DB_USER, ZP_DB_PASSWORD, ZP_DB_SERVER.
// A settings file that cannot be read leaves its values to the environment; LoadError says why
// (the text names the file). Values are never logged or shown.
#include <string>

namespace frame {

struct TModuleSettings {
    std::string RolePassword; // ROLE PASSWORD / ZP_ROLE_PASSWORD
    std::string UserName;     // USER NAME     / ZP_DB_USER
    std::string Password;     // PASSWORD      / ZP_DB_PASSWORD
    std::string ServerName;   // SERVER NAME   / ZP_DB_SERVER
    std::string LoadError;    // "" when the file was read or there is none
};

const TModuleSettings& ModuleSettings();
// Forgets what was read, so the next call reads the file and the environment again (tests).
void ReloadModuleSettings();

} // namespace frame
