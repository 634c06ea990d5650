// A written sheet as the desktop's office suite reads it, for the tests that check that what they write
// opens the same there. Tests that use it skip the check when the suite is not installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace xlsxtest {

inline bool HasOfficeSuite() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// The office suite's view of the sheet dir/file as comma-separated UTF-8 text, read in the C locale;
// empty when the suite is not installed.
inline std::string OfficeCsv(const std::filesystem::path& dir, const std::string& file) {
    if (!HasOfficeSuite()) return {};
    const std::filesystem::path out = dir / "csv";
    const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                            "' LC_ALL=C.UTF-8 LANG=C.UTF-8 timeout 120 soffice --headless --norestore "
                            "'-env:UserInstallation=file://" +
                            (dir / "lo").string() +
                            "' --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                            out.string() + "' '" + file + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out / (std::filesystem::path(file).stem().string() + ".csv"), std::ios::binary);
    const std::string csv(std::istreambuf_iterator<char>(in), {});
    EXPECT_FALSE(csv.empty()) << cmd;
    return csv;
}

} // namespace xlsxtest
