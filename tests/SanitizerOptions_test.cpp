// The sanitizers' options built into every program of the sanitizer build: a child started with an
// empty environment, which no ASAN_OPTIONS reaches, ends on a report with the sanitizers' own status and
// writes the report to a file of the build's folder, where scripts/test --sanitize looks for it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(SanitizerOptions, AChildWithAnEmptyEnvironmentReportsToTheBuildsFolderWithTheSanitizersStatus) {
#ifndef ZP_SANITIZER_LOGS
    GTEST_SKIP() << "only the sanitizer build has the sanitizers' options built in";
#else
    // scripts/test makes the folder before the tests run; the runtime does not.
    fs::create_directories(ZP_SANITIZER_LOGS);
    const struct {
        const char *how, *told;
    } cases[] = {
        {"leak", "ERROR: LeakSanitizer: detected memory leaks"},
        {"overflow", "UndefinedBehaviorSanitizer: signed-integer-overflow"},
    };
    for (const auto& c : cases) {
        const std::string command = "exec timeout -k 5 60 env -i '" ZP_SANITIZER_CHILD "' " + std::string(c.how) +
                                    " 2>/dev/null";
        FILE* child = ::popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr) << command;
        long pid = 0;
        const bool told = std::fscanf(child, "%ld", &pid) == 1;
        const int status = ::pclose(child);
        ASSERT_TRUE(told) << c.how << ": the child did not start";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 86) << c.how << ": wait status " << status;
        const fs::path report =
            fs::path(ZP_SANITIZER_LOGS) / ("san." + fs::path(ZP_SANITIZER_CHILD).filename().string() + "." +
                                           std::to_string(pid));
        std::ifstream in(report);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(in.is_open()) << c.how << ": no report at " << report;
        EXPECT_NE(text.find(c.told), std::string::npos) << c.how << ": " << text;
        // The report was asked for: it is no fault of the run.
        fs::remove(report);
    }
#endif
}

} // namespace
