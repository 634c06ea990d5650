/*
 * Chooses the name an export file gets. A path ending in '/' stays a folder, and an extension that
 * already matches in any case stays. An xlsx, xls or pdf extension is swapped for the wanted one,
 * and anything else gets the extension appended.
 */
#include "forms/ExportFileName.h"

namespace forms {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

std::string ArquivoComExtensao(const std::string& path, const std::string& ext) {
    if (!path.empty() && path.back() == '/') return path;
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    // A dot marks an extension only inside the last path part and neither first nor last in it:
    // ".xlsx" becomes ".xlsx.xlsx", "rel." becomes "rel..pdf", and "rel.XLS" asked as pdf becomes
    // "rel.pdf".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                        dot + 1 < path.size() && (slash == std::string::npos ? dot > 0 : dot > slash + 1);
    if (hasExt) {
        const std::string current = lower(path.substr(dot + 1));
        if (current == lower(ext)) return path;
        if (current == "xlsx" || current == "xls" || current == "pdf") return path.substr(0, dot + 1) + ext;
    }
    return path + "." + ext;
}

} // namespace forms
