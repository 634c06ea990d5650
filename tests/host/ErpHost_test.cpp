// erp-host's unattended runs: its exit status and what it prints tell a refused run from a
// successful one, and the module is released before it is unloaded on every road.
#include "tests/host/FakeCups.h"
#include "tests/platform/sheet/FullDisk.h"

#include <gtest/gtest.h>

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

    // Runs erp-host on the shared stand-in (created by the first run) with the given options.
    static Result Run(const std::string& options) {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        const std::string cmd = std::string("QT_QPA_PLATFORM=offscreen '") + ZP_ERP_HOST + "' --db '" +
                                (dir / "db").string() + "' --orders 80 " + options + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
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

} // namespace
