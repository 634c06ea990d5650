/*
 * Tests the office helpers. FileUrl turns a path into a file URL, AbsolutePath anchors relative
 * paths at the working folder, and Spawn runs a program from an argument list, with an optional
 * wait. The Open functions pick their program from environment settings. OpenTest swaps the
 * launcher for a recorder so no program starts, and puts an empty one back afterwards; both
 * settings are cleared before and after each test so defaults apply.
 */
#include "platform/office/Office.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(FileUrl, ForwardSlashesAndTheRightPrefix) {
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"C:\\dados\\relatorio.xlsx", "file:///C:/dados/relatorio.xlsx"},
        {"C:/dados/relatorio.xlsx", "file:///C:/dados/relatorio.xlsx"},
        {"/tmp/relatorio.xlsx", "file:///tmp/relatorio.xlsx"}, // not four slashes
    };
    for (const auto& c : cases)
        EXPECT_EQ(office::FileUrl(c.path), c.url) << c.path;
}

TEST(AbsolutePath, RelativePathsStartFromTheWorkingFolder) {
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(office::AbsolutePath("/x/y.xlsx"), "/x/y.xlsx");
    EXPECT_EQ(office::AbsolutePath("y.xlsx"), cwd + "/y.xlsx");
    // The "./" is dropped but the working folder in front keeps the result from starting with '-',
    // so a program cannot take it for an option.
    EXPECT_EQ(office::AbsolutePath("./-n.xlsx"), cwd + "/-n.xlsx") << "never read as an option";
}

TEST(Spawn, RunsByArgumentListAndReportsTheOutcome) {
    EXPECT_TRUE(office::Spawn("true", {}));
    EXPECT_FALSE(office::Spawn("false", {}));
    EXPECT_FALSE(office::Spawn("no-such-program-zp", {}));
    EXPECT_FALSE(office::Spawn("", {}));
    // With a wait given, a program still running when the wait ends counts as started and returns
    // true.
    EXPECT_TRUE(office::Spawn("sleep", {"5"}, 50)) << "still running at the end of the wait: started";

    // Shell characters reach the program as they are.
    const fs::path dir = fs::temp_directory_path() / ("office_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A blank, ';', "$(...)" and '|' in the name: touch creating exactly this file shows that no
    // shell split or ran it.
    const std::string odd = (dir / "a b;$(echo x)|c.xlsx").string();
    EXPECT_TRUE(office::Spawn("touch", {odd}));
    EXPECT_TRUE(fs::exists(odd));
    fs::remove_all(dir);
}

// The children of this process (of each of its threads) and the state of each ('Z': ended and not
// reaped).
std::vector<std::pair<int, char>> Children() {
    std::vector<std::pair<int, char>> out;
    // Each thread has its own children list, since a child belongs to the thread that forked it.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (int pid; list >> pid;) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the last ')', because the command name in parentheses may hold ')'
            // itself; '?' when the line is too short to have one.
            const size_t paren = line.rfind(')');
            out.emplace_back(pid, paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?');
        }
    }
    return out;
}

// A program still running when the wait ends is started, and is no child of this process: once it
// ends nothing of it is left here (no zombie until the process exits), and no handler of this
// process's signals is needed for that.
TEST(Spawn, LeavesNoChildBehind) {
    // Any child left over from elsewhere would spoil the final comparison.
    ASSERT_TRUE(Children().empty());
    struct sigaction before {};
    ::sigaction(SIGCHLD, nullptr, &before);
    EXPECT_TRUE(office::Spawn("sleep", {"0.3"}, 20));
    EXPECT_TRUE(office::Spawn("true", {}));
    EXPECT_FALSE(office::Spawn("false", {}));
    ::usleep(600 * 1000);
    // By now the 0.3-second sleep has ended; an empty list means not even a zombie remains.
    EXPECT_EQ(Children(), (std::vector<std::pair<int, char>>{}));
    struct sigaction after {};
    ::sigaction(SIGCHLD, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

struct Launch {
    std::string program;
    std::vector<std::string> args;
};

class OpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ZP_SPREADSHEET_OPENER");
        ::unsetenv("ZP_OFFICE_SUITE");
        // The recorder captures this fixture and returns result, so each Open call reports
        // whatever the launcher returned.
        office::SetLauncher([this](const std::string& p, const std::vector<std::string>& a) {
            launches.push_back({p, a});
            return result;
        });
    }
    void TearDown() override {
        // Drops the recorder, which points at this fixture, before the fixture is destroyed.
        office::SetLauncher({});
        ::unsetenv("ZP_SPREADSHEET_OPENER");
        ::unsetenv("ZP_OFFICE_SUITE");
    }
    std::vector<Launch> launches;
    bool result = true;
};

TEST_F(OpenTest, ProgramsComeFromTheSettingsAndGetThePathOrItsUrl) {
    EXPECT_TRUE(office::OpenInSpreadsheet("/tmp/r.xlsx"));
    EXPECT_TRUE(office::OpenInOfficeSuite("/tmp/r.xlsx"));
    ::setenv("ZP_SPREADSHEET_OPENER", "my-opener", 1);
    ::setenv("ZP_OFFICE_SUITE", "my-suite", 1);
    result = false;
    EXPECT_FALSE(office::OpenInSpreadsheet("/tmp/r.xlsx"));
    EXPECT_FALSE(office::OpenInOfficeSuite("C:\\dados\\r.xlsx"));
    // Two calls under the defaults, then two under the settings, in that order.
    ASSERT_EQ(launches.size(), 4u);
    EXPECT_EQ(launches[0].program, "xdg-open");
    EXPECT_EQ(launches[0].args, std::vector<std::string>{"/tmp/r.xlsx"});
    EXPECT_EQ(launches[1].program, "soffice");
    EXPECT_EQ(launches[1].args, std::vector<std::string>{"file:///tmp/r.xlsx"});
    EXPECT_EQ(launches[2].program, "my-opener");
    EXPECT_EQ(launches[3].program, "my-suite");
    EXPECT_EQ(launches[3].args, std::vector<std::string>{"file:///C:/dados/r.xlsx"});
}

} // namespace
