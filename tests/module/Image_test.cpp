// The real module image, loaded with dlopen the way the host loads it.
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "host/HostSession.h"

#include <gtest/gtest.h>

#include <QApplication>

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

} // namespace
