// Files pending when TERM, INT, HUP or QUIT ends the process are removed first; the signal then takes the
// course it had before, and with no file pending the earlier handlers are back.
#include "platform/rtl/PendingFiles.h"
#include "tests/Signalled.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test process gets its own temporary folder named by pid, emptied before the test and
// removed after.
class PendingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pending_files_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes a small file in the folder and returns its path.
    std::string File(const char* name) const {
        const std::string p = (dir / name).string();
        std::ofstream(p) << "parte";
        return p;
    }
    fs::path dir;
};

// For each signal, the child registers two files, clears one and then receives the signal. It must
// still die by that same signal, with only the file still registered removed.
TEST_F(PendingFiles, TerminatingSignalsRemoveThePendingFilesAndEndTheProcessAsBefore) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const std::string pending = File("pendente"), kept = File("mantido");
        const int status = zp_test::SignalledChild(
            [&] {
                // Static, so the registrations outlive the lambda until the signal arrives; a
                // local would be cleared on return.
                static rtl::TPendingFile p1, p2;
                p1.Set(pending);
                p2.Set(kept);
                p2.Clear(); // done with: no longer the handler's
            },
            {sig});
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_FALSE(fs::exists(pending));
        EXPECT_TRUE(fs::exists(kept));
    }
}

// A distinct exit code shows that the handler installed earlier still ran after the file was
// removed.
void ExitSeven(int) {
    ::_exit(7);
}
void ExitZero(int) {
    ::_exit(0);
}

TEST_F(PendingFiles, EarlierHandlersStillRunAndIgnoredSignalsRemoveNothing) {
    const std::string handled = File("tratado");
    int status = zp_test::SignalledChild(
        [&] {
            std::signal(SIGTERM, ExitSeven);
            static rtl::TPendingFile p(handled);
        },
        {SIGTERM});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_FALSE(fs::exists(handled));

    // A run started to ignore HUP (nohup) goes on; the USR1 after it ends the child.
    const std::string ignored = File("ignorado");
    // A HUP already ignored before registering stays ignored and leaves the file in place, and
    // USR1 then ends the child.
    status = zp_test::SignalledChild(
        [&] {
            std::signal(SIGHUP, SIG_IGN);
            std::signal(SIGUSR1, ExitZero);
            static rtl::TPendingFile p(ignored);
        },
        {SIGHUP, SIGUSR1});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(ignored));
}

// While two files are registered, the count is 2 and SIGTERM has another handler. Once both leave
// scope, the count is zero and the earlier handler and its SA_SIGINFO flag are restored.
TEST_F(PendingFiles, WithNoFilePendingTheEarlierHandlersAreBack) {
    struct sigaction before {
    }, during{}, after{};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        rtl::TPendingFile a(File("a")), b(File("b"));
        EXPECT_EQ(rtl::PendingFileCount(), 2);
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &during), 0);
        EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    }
    EXPECT_EQ(rtl::PendingFileCount(), 0);
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
}

} // namespace
