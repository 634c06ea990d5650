// A written sheet as the desktop's office suite reads it and prints it, for the tests that check that
// what they write opens the same there. Where soffice is not installed the check is a skip, and a
// failure where the run requires it (ZP_TESTS_NEED_OFFICE=1: scripts/test, which installs it).
#pragma once

#include "tests/Needs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>
#include <sys/wait.h>

namespace xlsxtest {

// How long one conversion may take: a profile of its own is made on the way, a few seconds on an idle
// machine.
inline constexpr int kOfficeSeconds = 120;

inline bool HasOfficeSuite() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// The office suite, headless, converts dir/file into the format `to` names (soffice --convert-to),
// in the C locale so that it shows numbers the same way on every machine, with a profile and a home
// of its own (a run of its own, never handed to another soffice that is running, and nothing written
// to the user's home). The file it wrote; empty, with the failure added, when it did not write it or
// did not end within kOfficeSeconds.
inline std::filesystem::path OfficeConvert(const std::filesystem::path& dir, const std::string& file,
                                           const std::string& to, const std::string& extension) {
    std::string own = (dir / "office-XXXXXX").string();
    if (!::mkdtemp(own.data())) {
        ADD_FAILURE() << "cannot make a folder for the office suite in " << dir;
        return {};
    }
    const std::filesystem::path home = own, log = home / "log";
    const std::string cmd = "cd '" + dir.string() +
                            "' && env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME='" + home.string() +
                            "' LC_ALL=C.UTF-8 LANG=C.UTF-8 timeout -k 5 " + std::to_string(kOfficeSeconds) +
                            " soffice --headless --norestore '-env:UserInstallation=file://" +
                            (home / "profile").string() + "' --convert-to '" + to + "' --outdir '" +
                            (home / "out").string() + "' '" + file + "' >'" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    const std::string said(std::istreambuf_iterator<char>(in), {});
    // timeout's status: 124 once the bound has passed, 137 when soffice had to be killed after it.
    if (WIFEXITED(rc) && (WEXITSTATUS(rc) == 124 || WEXITSTATUS(rc) == 137)) {
        ADD_FAILURE() << "soffice did not convert " << file << " within " << kOfficeSeconds << " s\n" << said;
        return {};
    }
    const std::filesystem::path out = home / "out" / (std::filesystem::path(file).stem().string() + "." + extension);
    if (rc != 0 || !std::filesystem::exists(out)) {
        ADD_FAILURE() << "soffice did not convert " << file << " (status " << rc << ")\n" << cmd << "\n" << said;
        return {};
    }
    return out;
}

// The office suite's view of the sheet dir/file as comma-separated UTF-8 text; empty, with the failure
// added, when it gives none.
inline std::string OfficeCsv(const std::filesystem::path& dir, const std::string& file) {
    const std::filesystem::path out = OfficeConvert(dir, file, "csv:Text - txt - csv (StarCalc):44,34,76", "csv");
    if (out.empty()) return {};
    std::ifstream in(out, std::ios::binary);
    const std::string csv(std::istreambuf_iterator<char>(in), {});
    EXPECT_FALSE(csv.empty()) << "soffice read " << file << " as an empty sheet";
    return csv;
}

} // namespace xlsxtest

// Ends the case here where soffice is not installed: a skip, or a failure where the run requires it.
#define ZP_NEED_OFFICE_SUITE()                                                                          \
    do {                                                                                                \
        if (!xlsxtest::HasOfficeSuite())                                                                \
            ZP_MISSING(zp_test::kNeedOffice,                                                            \
                       "no soffice here to read the sheet (scripts/install-deps installs "              \
                       "libreoffice-calc-nogui)");                                                      \
    } while (0)
