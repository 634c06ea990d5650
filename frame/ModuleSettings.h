#pragma once
// The module's settings: what an installation configures and no source file may hold (the role
// password, the Oracle login and its password, the service alias).
//
// Read once, on first use, from the file named by the environment variable ZP_SETTINGS (lines
// "NAME=value"; blank lines and lines starting with ';' or '#' are skipped), then from the environment,
// which wins: ZP_ROLE_PASSWORD, ZP_DB_USER, ZP_DB_PASSWORD, ZP_DB_SERVER.
// Values are never logged or shown.
#include <optional>
#include <string>

namespace frame {

struct TModuleSettings {
    std::string RolePassword; // ROLE PASSWORD / ZP_ROLE_PASSWORD
    std::string UserName;     // USER NAME     / ZP_DB_USER
    std::string Password;     // PASSWORD      / ZP_DB_PASSWORD
    std::string ServerName;   // SERVER NAME   / ZP_DB_SERVER
};

const TModuleSettings& ModuleSettings();
// Forgets what was read, so the next call reads the file and the environment again (tests).
void ReloadModuleSettings();

} // namespace frame
