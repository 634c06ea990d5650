// erp-host's unattended runs: its exit status and what it prints tell a refused run from a
// successful one, and the module is released before it is unloaded on every road.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ErpHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("zp-erp-host-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // Runs erp-host on the shared stand-in (created by the first run) with the given options;
    // `environment` goes before the command, `host` replaces the built program. A run that does not
    // end within a minute is stopped (status 124).
    static Result Run(const std::string& options, const std::string& environment = "",
                      const std::string& host = ZP_ERP_HOST) {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        const std::string cmd = "QT_QPA_PLATFORM=offscreen " + environment + " timeout -k 5 60 '" + host +
                                "' --db '" + (dir / "db").string() + "' --orders 80 " + options + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
        const int rc = std::system(cmd.c_str());
        Result r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
    static std::string File(const char* name) { return (dir / name).string(); }
    static void ExpectReleased(const Result& r) {
        EXPECT_NE(r.out.find("module released"), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.err.find("dxFinalize"), std::string::npos) << r.err;
    }

    static fs::path dir;
};
fs::path ErpHost::dir;

TEST_F(ErpHost, SuccessfulExportPrintsItsFileAndTheTotals) {
    const Result r = Run("--from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" +
                         File("ok.pdf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("written: " + File("ok.pdf")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("report totals"), std::string::npos) << r.out;
    ExpectReleased(r);
}

// The ERP may hand its session over again while the report window is open: the window still lists
// its companies and the run succeeds.
TEST_F(ErpHost, SecondSyncWithTheWindowOpenStillExports) {
    const Result r = Run("--resync --company 2 --from 01/01/2024 --to 31/01/2024 --action exportar --format pdf --out '" +
                         File("resync.pdf") + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("module synchronised again"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("written: " + File("resync.pdf")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("report totals (company 2"), std::string::npos) << r.out;
    ExpectReleased(r);
}

// Each road on which the module does not do what was asked: a warning box, an export that
// writes nothing, a company the user may not see.
TEST_F(ErpHost, RefusedRunsExitNonZeroWithTheModulesMessageAndNoTotals) {
    struct Case {
        const char* name;
        std::string options;
        std::string told;
    } cases[] = {
        {"unknown rancher",
         "--rancher 987654 --action exportar --format pdf --out '" + File("r.pdf") + "'",
         "O Pecuarista informado não foi encontrado"},
        {"export into a missing folder",
         "--action exportar --format xlsx --out '" + File("falta/r.xlsx") + "'", "Erro ao Gerar Arquivo!"},
        {"target that exists and is not replaced (a folder)",
         "--action exportar --format xlsx --out '" + File("pasta.xlsx") + "'", "NOT written"},
        {"company not available", "--company 3 --action exportar --format pdf --out '" + File("c.pdf") + "'",
         "empresa não disponível"},
    };
    fs::create_directories(File("pasta.xlsx"));
    for (const Case& c : cases) {
        const Result r = Run(c.options);
        EXPECT_NE(r.status, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_NE((r.err + r.out).find(c.told), std::string::npos) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.find("report totals"), std::string::npos) << c.name << "\n" << r.out;
        ExpectReleased(r);
    }
}

// Settings, configuration and localizer files that are there and cannot be read: the host loads the
// module, synchronises and releases it, and the module's message names the file; no abort, no hang.
TEST_F(ErpHost, UnreadableSettingsFilesLeaveTheHostRunning) {
    const fs::path odd = dir / "odd";
    fs::remove_all(odd);
    fs::create_directories(odd / "folder");
    fs::create_symlink(odd / "loop", odd / "loop");
    ASSERT_EQ(::mkfifo((odd / "fifo").c_str(), 0600), 0);
    std::ofstream((odd / "big.ini").string()).close();
    fs::resize_file(odd / "big.ini", 10u << 20);
    std::ofstream((odd / "closed.ini").string()) << "USER NAME=x\n";
    fs::permissions(odd / "closed.ini", fs::perms::none);
    // The localizer's file lies beside the host program: a copy of it in a folder of its own.
    const fs::path hostDir = dir / "hostcopy";
    fs::create_directories(hostDir);
    fs::copy_file(ZP_ERP_HOST, hostDir / "erp-host", fs::copy_options::overwrite_existing);
    const fs::path ini = hostDir / "traducaodevexpress.ini";

    struct Case {
        const char* variable; // ZP_SETTINGS, ZDB_CONFIG, or nullptr: the localizer's file
        std::string path;
        bool needsUnprivileged;
    } cases[] = {
        {"ZP_SETTINGS", (odd / "folder").string(), false}, {"ZP_SETTINGS", (odd / "loop").string(), false},
        {"ZP_SETTINGS", (odd / "fifo").string(), false},   {"ZP_SETTINGS", "/dev/zero", false},
        {"ZP_SETTINGS", (odd / "big.ini").string(), false}, {"ZP_SETTINGS", (odd / "closed.ini").string(), true},
        {"ZDB_CONFIG", (odd / "fifo").string(), false},    {"ZDB_CONFIG", "/dev/zero", false},
        {nullptr, "folder", false},                        {nullptr, "fifo", false},
        {nullptr, "loop", false},
    };
    for (const Case& c : cases) {
        // Root reads a file of mode 000.
        if (c.needsUnprivileged && ::geteuid() == 0) continue;
        std::string environment, host = ZP_ERP_HOST, named = c.path;
        if (c.variable) {
            environment = std::string(c.variable) + "='" + c.path + "'";
        } else {
            fs::remove_all(ini);
            if (c.path == std::string("folder")) fs::create_directories(ini);
            else if (c.path == std::string("fifo")) ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
            else fs::create_symlink(ini, ini);
            host = (hostDir / "erp-host").string();
            named = ini.string();
        }
        const std::string what = std::string(c.variable ? c.variable : "traducaodevexpress.ini") + " " + c.path;
        const Result r = Run("--sync-only", environment, host);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("module synchronised"), std::string::npos) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("Não foi possível ler o arquivo \"" + named + "\""), std::string::npos)
            << what << "\n" << r.err;
        ExpectReleased(r);
    }
    fs::remove_all(ini);
}

} // namespace
