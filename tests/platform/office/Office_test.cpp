#include "platform/office/Office.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
    EXPECT_EQ(office::AbsolutePath("./-n.xlsx"), cwd + "/-n.xlsx") << "never read as an option";
}

TEST(Spawn, RunsByArgumentListAndReportsTheOutcome) {
    EXPECT_TRUE(office::Spawn("true", {}));
    EXPECT_FALSE(office::Spawn("false", {}));
    EXPECT_FALSE(office::Spawn("no-such-program-zp", {}));
    EXPECT_FALSE(office::Spawn("", {}));
    EXPECT_TRUE(office::Spawn("sleep", {"5"}, 50)) << "still running at the end of the wait: started";

    // Shell characters reach the program as they are.
    const fs::path dir = fs::temp_directory_path() / ("office_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string odd = (dir / "a b;$(echo x)|c.xlsx").string();
    EXPECT_TRUE(office::Spawn("touch", {odd}));
    EXPECT_TRUE(fs::exists(odd));
    fs::remove_all(dir);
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
        office::SetLauncher([this](const std::string& p, const std::vector<std::string>& a) {
            launches.push_back({p, a});
            return result;
        });
    }
    void TearDown() override {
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
