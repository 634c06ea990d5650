#include "platform/soap/Namespaces.h"

#include "platform/rtl/SettingsFile.h"

#include <cstdlib>

namespace soap {

std::string SettingValue(const std::string& name, const std::string& fallback) {
    if (const char* v = std::getenv(name.c_str()); v && *v) return v;
    // Every root reads the one parsed copy of the settings file; an unreadable file leaves the default.
    if (auto v = rtl::SettingsFileOf("ZP_SETTINGS").Settings->Find(name)) return *v;
    return fallback;
}

} // namespace soap
