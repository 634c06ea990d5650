// The settings-file parser on any bytes (any encoding, line ends, sections and comments).
// Properties: parsing never raises; keys and values carry no surrounding blanks and no line end; a
// key holds neither '=' nor ';'; every entry's section is "" or one of the listed sections, which
// are listed once each; the last entry of the file is what looking its key up in its section gives.
#include "platform/rtl/SettingsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool trimmed(const std::string& s) {
    return s.empty() ||
           (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const rtl::TSettings s = rtl::TSettings::Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::set<std::string> sections(s.Sections().begin(), s.Sections().end());
    if (sections.size() != s.Sections().size()) broken("a section is listed twice", "");
    for (const rtl::TSettingsEntry& e : s.Entries()) {
        if (!trimmed(e.Key) || !trimmed(e.Value) || !trimmed(e.Section))
            broken("blanks around a name or value", e.Key);
        if (e.Key.find_first_of("=;\r\n") != std::string::npos)
            broken("key holds '=', ';' or a line end", e.Key);
        if (e.Value.find_first_of("\r\n") != std::string::npos) broken("value holds a line end", e.Value);
        if (!e.Section.empty() && !sections.count(e.Section))
            broken("entry of an unlisted section", e.Section);
    }
    if (!s.Entries().empty()) {
        const rtl::TSettingsEntry& last = s.Entries().back();
        const auto found = s.Find(last.Section, last.Key);
        if (!found || *found != last.Value) broken("the last entry is not what its key finds", last.Key);
    }
    return 0;
}
