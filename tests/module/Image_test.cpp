// The real module image, loaded with dlopen the way the host loads it.
#include "erp/DemoData.h"
#include "erp/StandIn.h"
#include "host/HostSession.h"

#include <gtest/gtest.h>

#include "tests/Shell.h"

#include <QApplication>
#include <QCoreApplication>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// What a child process wrote to the pipe it is given, and how it ended. The child runs `child` with the
// pipe's writing end and leaves with _exit(0) when it returns.
struct Child {
    std::string out;
    int status = 0;
};
template <class F> Child RunInChild(F child) {
    Child r;
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return r;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        return r;
    }
    if (pid == 0) {
        close(fds[0]);
        child(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    return r;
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
    const Child c = RunInChild([](int out) {
        dup2(out, 2);
        int argc = 1;
        char arg0[] = "image_test";
        char* argv[] = {arg0, nullptr};
        QApplication app(argc, argv);
        host::HostOptions o = Options();
        host::ModuleImage module(o.modulePath);
        module.UnloadUnreleased();
    });
    const std::string& err = c.out;
    EXPECT_NE(err.find("Need call dxFinalize before free library!"), std::string::npos) << err;
}

// A module image that the C library keeps loaded after the host's dlclose (anything may keep it: a library
// it pulls in, RTLD_NODELETE, a thread's destructor) is cleaned up once, when the image does go at the
// process's exit, and the process ends as it would have: here kept by a load with RTLD_NODELETE, then
// released by the host as usual or unloaded without LibExit (whose message the unload then tells, once, at
// exit).
TEST(ModuleImage, AnImageKeptPastDlcloseIsCleanedUpOnceAtExit) {
    for (const bool released : {true, false}) {
        const Child c = RunInChild([released](int out) {
            dup2(out, 2);
            host::HostOptions o = Options();
            {
                int argc = 1;
                char arg0[] = "image_test";
                char* argv[] = {arg0, nullptr};
                QApplication app(argc, argv);
                host::HostConnection connection(o);
                connection.WriteSessionRows(o);
                host::ModuleImage module(o.modulePath);
                void* kept = dlopen(o.modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                if (!kept) _exit(3);
                dlclose(kept);
                module.DBSync(connection.Handle());
                released ? module.Unload() : module.UnloadUnreleased();
            }
            const bool loaded = dlopen(o.modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
            const std::string note = loaded ? "kept loaded|" : "unloaded|";
            if (write(out, note.data(), note.size()) < 0) _exit(4);
            std::exit(0);
        });
        const std::string what = released ? "released: " : "unreleased: ";
        EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0)
            << what << "status " << c.status << "\n"
            << c.out;
        const size_t kept = c.out.find("kept loaded|");
        ASSERT_NE(kept, std::string::npos) << what << c.out;
        const std::string told = "Need call dxFinalize before free library!";
        const size_t at = c.out.find(told);
        if (released) {
            EXPECT_EQ(at, std::string::npos) << what << c.out;
        } else {
            EXPECT_TRUE(at != std::string::npos && at > kept) << what << "not told at exit\n" << c.out;
            EXPECT_EQ(c.out.find(told, at + 1), std::string::npos) << what << "told twice\n" << c.out;
        }
    }
}

// No image the host loads (the module, the database engine) registers a destructor for each thread: glibc
// keeps an image that did loaded past dlclose, to be cleaned up at exit instead.
TEST(ModuleImage, NoImageTheHostLoadsRegistersADestructorForEachThread) {
    for (const std::string& image : {host::DefaultModulePath(), std::string(ZP_ZDB_IMAGE)}) {
        const std::string symbols = zp_test::Shell("nm -D --undefined-only '" + image + "'");
        ASSERT_NE(symbols.find(" U "), std::string::npos) << image << ": no symbols read\n" << symbols;
        for (const char* registration : {"__cxa_thread_atexit", "pthread_key_create"})
            EXPECT_EQ(symbols.find(registration), std::string::npos)
                << image << " refers to " << registration;
    }
}

// A load that fails (here: a host whose application object cannot carry windows) never leaves the
// image's load constructor: dlopen returns, DBSync and the report refuse with the reason, and the
// module is released and unloaded as usual.
TEST(ModuleImage, FailedLoadKeepsTheHostAndDBSyncSaysWhy) {
    const Child c = RunInChild([](int out) {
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
        if (write(out, told.data(), told.size()) < 0) _exit(3);
    });
    const std::string& told = c.out;
    const int status = c.status;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << told;
    const std::string refusal = "O módulo M71238_KP55190 não pôde ser carregado: ";
    EXPECT_EQ(told.find(refusal), 0u) << told;
    EXPECT_NE(told.find("|" + refusal), std::string::npos) << told;
    EXPECT_NE(told.find("|unloaded"), std::string::npos) << told;
}

} // namespace
