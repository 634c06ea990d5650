// erp-host's unattended runs: its exit status and what it prints tell a refused run from a
// successful one, and the module is released before it is unloaded on every road.
#include "tests/host/FakeCups.h"
#include "tests/platform/sheet/FullDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
        // erp-host's print server: this test's own (printers exist as a test says, none by default).
        cups = std::make_unique<fakecups::Server>();
        cups->Install();
        cups->OfferPrinter(false);
        dir = fs::temp_directory_path() / ("zp-erp-host-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir);
        cups.reset();
    }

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
    static std::unique_ptr<fakecups::Server> cups;
};
fs::path ErpHost::dir;
std::unique_ptr<fakecups::Server> ErpHost::cups;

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

// A module image that leaves the host a thread-local block where the address sanitizer's runtime
// misreads its bounds: the host still loads, synchronises and releases it and exits 0, its leak
// check at exit unharmed.
TEST_F(ErpHost, ThreadLocalBlockOfTheUnloadedImageLeavesTheExitClean) {
    const Result r = Run("--sync-only --module '" + std::string(ZP_TLS_IMAGE) + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    ExpectReleased(r);
    if (r.out.find("thread-local block at page offset 16\n") == std::string::npos)
        GTEST_SKIP() << "the block lands on the misread place only under the address sanitizer\n" << r.out;
}

// Each road on which the module does not do what was asked: a warning box, an export that
// writes nothing, a company the user may not see.
TEST_F(ErpHost, RefusedRunsExitNonZeroWithTheModulesMessageAndNoTotals) {
    struct Case {
        const char* name;
        std::string options;
        std::string told;
    } cases[] = {
        {"unknown rancher", "--rancher 987654 --action exportar --format pdf --out '" + File("r.pdf") + "'",
         "O Pecuarista informado não foi encontrado"},
        {"export into a missing folder",
         "--action exportar --format xlsx --out '" + File("falta/r.xlsx") + "'", "Erro ao Gerar Arquivo!"},
        {"target that exists and is not replaced (a folder)",
         "--action exportar --format xlsx --out '" + File("pasta.xlsx") + "'", "NOT written"},
        {"company not available", "--company 3 --action exportar --format pdf --out '" + File("c.pdf") + "'",
         "empresa não disponível"},
        // The window would fall back to its first company: that is not the company asked for.
        {"company 0", "--company 0 --action exportar --format pdf --out '" + File("c0.pdf") + "'",
         "empresa não disponível: 0"},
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

// The module gives the file the chosen format's extension; the host tells the file it wrote.
TEST_F(ErpHost, ExportTellsTheFileTheModuleWrote) {
    fs::create_directories(File("adir"));
    const struct {
        const char *out, *format, *written;
    } cases[] = {
        {"noext", "pdf", "noext.pdf"},
        {"adir", "pdf", "adir.pdf"}, // a folder of that name is no obstacle: the file is beside it
        {"bad3.csv", "xlsx", "bad3.csv.xlsx"},
        {"outro.xlsx", "PDF", "outro.pdf"},
    };
    for (const auto& c : cases) {
        const Result r = Run(std::string("--from 01/01/2024 --to 31/01/2024 --action exportar --format ") +
                             c.format + " --out '" + File(c.out) + "'");
        EXPECT_EQ(r.status, 0) << c.out << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("written: " + File(c.written) + "\n"), std::string::npos) << c.out << "\n"
                                                                                       << r.out;
        EXPECT_EQ(r.out.find("NOT written"), std::string::npos) << c.out << "\n" << r.out;
        EXPECT_NE(r.out.find("report totals (company 1,"), std::string::npos) << c.out << "\n" << r.out;
        EXPECT_TRUE(fs::is_regular_file(File(c.written))) << c.out;
    }
    // A format the host cannot ask the module for is refused before anything runs.
    const Result r = Run("--action exportar --format csv --out '" + File("fmt") + "'");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("--format must be xlsx or pdf"), std::string::npos) << r.err;
    for (const char* f : {"fmt", "fmt.xlsx", "fmt.pdf", "fmt.csv"})
        EXPECT_FALSE(fs::exists(File(f))) << f;
}

// Printing into the file named, with a default printer and without one: the file is written and no
// job reaches the printer.
TEST_F(ErpHost, PrintingIntoAFileWritesItWithOrWithoutAPrinter) {
    ASSERT_TRUE(cups->Valid());
    for (const bool printer : {false, true}) {
        cups->OfferPrinter(printer);
        const int jobs = cups->Jobs();
        const std::string file = File(printer ? "impresso-com.pdf" : "impresso-sem.pdf");
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 --action imprime --out '" + file + "'");
        EXPECT_EQ(r.status, 0) << printer << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("written: " + file), std::string::npos) << r.out;
        EXPECT_EQ(cups->Jobs(), jobs) << "a job reached the printer";
        ExpectReleased(r);
    }
    cups->OfferPrinter(false);
}

// On a disk that is full, printing into a file and the preview's picture fail with the cause, leave
// no broken file and exit 1 (a small tmpfs, root only).
TEST_F(ErpHost, FullDiskFailsPrintingAndThePictureWithTheCause) {
    fulldisk::FullDisk disk(dir / "cheio");
    if (!disk.Valid()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Why();
    ASSERT_TRUE(disk.Fill());
    const std::string printed = (disk.Path() / "impresso.pdf").string();
    const std::string prefix = (disk.Path() / "tela").string();
    const struct {
        std::string options, file;
    } cases[] = {
        {"--action imprime --out '" + printed + "'", printed},
        {"--action visualiza --png '" + prefix + "'", prefix + "-1.png"},
    };
    for (const auto& c : cases) {
        const Result r = Run("--from 01/01/2024 --to 31/01/2024 " + c.options);
        EXPECT_EQ(r.status, 1) << c.options << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("Não há espaço suficiente no disco para gravar o arquivo \"" + c.file + "\""),
                  std::string::npos)
            << c.options << "\n"
            << r.out << r.err;
        EXPECT_NE(r.out.find("NOT written: " + c.file), std::string::npos) << r.out;
        EXPECT_EQ(("\n" + r.out).find("\nwritten: "), std::string::npos) << "no success claimed\n" << r.out;
        EXPECT_EQ(r.err.find("libpng"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("report totals"), std::string::npos) << r.out;
        ExpectReleased(r);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(disk.Path()))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"filler"}) << c.options;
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
