#pragma once
// Namespace roots of the contracts are settings. A root names its setting; its value is, in order:
//   1. the environment variable of that name, when set and not empty;
//   2. the line "<name>=<value>" of the settings file named by the environment variable
//      ZP_SETTINGS (lines starting with '#' or ';' are comments, blanks around name and value trimmed);
//   3. the default given with the root (a public, well-known URI; never a secret).
#include <string>

namespace soap {

struct TNamespaceRoot {
    const char* Setting;
    const char* Default;
};

std::string SettingValue(const std::string& name, const std::string& fallback);
inline std::string ResolveRoot(const TNamespaceRoot& root) {
    return SettingValue(root.Setting, root.Default);
}

} // namespace soap
