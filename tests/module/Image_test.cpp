// The real module image, loaded with dlopen the way the host loads it.
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "host/HostSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

std::shared_ptr<db::sqlite::SqliteConnection> g_keep;

host::HostOptions Options() {
    host::HostOptions o;
    o.dbFolder = "memory:image-test";
    o.modulePath = host::DefaultModulePath();
    o.language = 3;
    if (!g_keep) {
        erp::Install();
        g_keep = erp::Create(erp::RegisterAlias("ZEPRA", o.dbFolder));
        erp::DemoOptions demo;
        demo.orders = 20;
        erp::GenerateDemo(*g_keep, demo);
    }
    return o;
}

TEST(ModuleImage, LoadSyncReleaseUnload) {
    int argc = 1;
    char arg0[] = "image_test";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    host::HostOptions o = Options();
    host::HostConnection connection(o);
    connection.WriteSessionRows(o);
    EXPECT_EQ(connection.PendingSessionRows(), 5);
    host::ModuleImage module(o.modulePath);
    module.DBSync(connection.Handle());
    EXPECT_EQ(connection.PendingSessionRows(), 0);
    module.LibExit();
    module.Unload();
}

// Unloading without LibExit reports the control suite's message.
TEST(ModuleImage, UnloadWithoutLibExitReportsIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        int argc = 1;
        char arg0[] = "image_test";
        char* argv[] = {arg0, nullptr};
        QApplication app(argc, argv);
        host::HostOptions o = Options();
        host::ModuleImage module(o.modulePath);
        module.UnloadUnreleased();
        _exit(0);
    }
    close(fds[1]);
    std::string err;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_NE(err.find("Need call dxFinalize before free library!"), std::string::npos) << err;
}

// A load that fails (here: a host whose application object cannot carry windows) never leaves the
// image's load constructor: dlopen returns, DBSync and the report refuse with the reason, and the
// module is released and unloaded as usual.
TEST(ModuleImage, FailedLoadKeepsTheHostAndDBSyncSaysWhy) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        int argc = 1;
        char arg0[] = "image_test";
        char* argv[] = {arg0, nullptr};
        QCoreApplication app(argc, argv);
        host::HostOptions o = Options();
        std::string told;
        {
            host::ModuleImage module(o.modulePath);
            host::HostConnection connection(o);
            for (int call = 0; call < 2; ++call) {
                try {
                    call == 0 ? module.DBSync(connection.Handle()) : (void)module.ShowReport(false);
                    told += "no refusal|";
                } catch (const std::exception& e) {
                    told += std::string(e.what()) + "|";
                }
            }
            module.LibExit();
            module.Unload();
        }
        told += "unloaded";
        if (write(fds[1], told.data(), told.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string told;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) told.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << told;
    const std::string refusal = "O módulo M71238_KP55190 não pôde ser carregado: ";
    EXPECT_EQ(told.find(refusal), 0u) << told;
    EXPECT_NE(told.find("|" + refusal), std::string::npos) << told;
    EXPECT_NE(told.find("|unloaded"), std::string::npos) << told;
}

} // namespace
