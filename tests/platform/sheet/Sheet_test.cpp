#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SystemCause.h"
#include "platform/sheet/Sheet.h"
#include "tests/FileSizeLimit.h"
#include "tests/Signalled.h"
#include "tests/platform/sheet/XlsxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sheet_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        return out;
    }
    fs::path dir;
};

TEST_F(SheetTest, CellsReadBackWithTheirKindsAndDateFormats) {
    for (bool constantMemory : {true, false}) {
        SCOPED_TRACE(constantMemory);
        const std::string file = path(constantMemory ? "cm.xlsx" : "mem.xlsx");
        sheet::TWorkbook book(file, {.ConstantMemory = constantMemory});
        sheet::TWorksheet& ws = book.AddWorksheet("Relatório");
        ws.WriteText(0, 0, "Código");
        ws.WriteText(0, 1, "Data");
        ws.WriteText(1, 0, "007");
        ws.WriteNumber(1, 1, 12.5);
        ws.WriteDateTime(2, 0, rtl::EncodeDate(2024, 3, 1));
        ws.WriteDateTime(2, 1, rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(13, 30, 0, 0));
        ws.SetColumnWidth(1, 21);
        EXPECT_FALSE(rtl::PathExists(file)) << "nothing reaches the file before Close";
        book.Close();

        xlsxtest::Workbook wb(file);
        ASSERT_TRUE(wb.Valid);
        EXPECT_EQ(wb.SheetNames, std::vector<std::string>{"Relatório"});
        std::map<int, double> widths;
        auto cells = wb.Cells(1, &widths);
        EXPECT_EQ(cells["A1"].Kind, "s");
        EXPECT_EQ(cells["A1"].Text, "Código");
        EXPECT_EQ(cells["A2"].Kind, "s");
        EXPECT_EQ(cells["A2"].Text, "007");
        EXPECT_EQ(cells["B2"].Kind, "n");
        EXPECT_DOUBLE_EQ(cells["B2"].Number(), 12.5);
        EXPECT_EQ(cells["A3"].NumFormat, "dd/mm/yyyy");
        EXPECT_DOUBLE_EQ(cells["A3"].Number(), 45352); // 01/03/2024 as a day number
        EXPECT_EQ(cells["B3"].NumFormat, "dd/mm/yyyy hh:mm:ss");
        EXPECT_NEAR(cells["B3"].Number(), 45352.5625, 1e-9);
        EXPECT_NEAR(widths[2], 21, 0.75);
    }
}

TEST_F(SheetTest, ConstantMemoryWritesColumnWidthsSetAfterTheRows) {
    const std::string file = path("w.xlsx");
    sheet::TWorkbook book(file);
    sheet::TWorksheet& ws = book.AddWorksheet("Plan1");
    for (int r = 0; r < 100; ++r)
        ws.WriteNumber(r, 0, r);
    ws.SetColumnWidth(0, 30);
    book.Close();
    std::map<int, double> widths;
    auto cells = xlsxtest::Workbook(file).Cells(1, &widths);
    EXPECT_EQ(cells.size(), 100u);
    EXPECT_NEAR(widths[1], 30, 0.75);
}

TEST_F(SheetTest, AWorkbookLeftUnclosedWritesNothing) {
    {
        sheet::TWorkbook book(path("x.xlsx"));
        book.AddWorksheet("Plan1").WriteText(0, 0, "a");
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(SheetTest, CloseReportsAMissingFolderByItsCause) {
    sheet::TWorkbook book(path("nowhere/x.xlsx"));
    book.AddWorksheet("Plan1").WriteText(0, 0, "a");
    try {
        book.Close();
        FAIL() << "no error";
    } catch (const sheet::EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("não existe"), std::string::npos) << e.what();
    }
}

TEST_F(SheetTest, TempTargetReplacesTheFileOnlyWhenCommitted) {
    const std::string target = path("rel.xlsx");
    std::ofstream(target) << "old";
    {
        rtl::TTempTarget t(target);
        EXPECT_EQ(fs::path(t.TempPath()).parent_path(), dir);
        std::ofstream(t.TempPath()) << "half";
        // destroyed without Commit: a failed write
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"rel.xlsx"}) << "the temporary file is removed";

    {
        rtl::TTempTarget t(target);
        EXPECT_THROW(t.Commit(), sheet::EWriteError) << "an empty temporary file is nothing written";
        std::ofstream(t.TempPath()) << "new";
        t.Commit();
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"rel.xlsx"});
    const auto perms = fs::status(target).permissions();
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
}

// A run ended by TERM, INT, HUP or QUIT while the file is being written (a desktop logging out,
// Ctrl+C, Ctrl+\)
// leaves the file it was to replace as it was, and no temporary file beside it.
TEST_F(SheetTest, InterruptedWriteLeavesTheTargetAndNoTemporaryFile) {
    const std::string target = path("relatorio.xlsx");
    std::ofstream(target) << "anterior";
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const int status = zp_test::SignalledChild(
            [&] {
                static rtl::TTempTarget t(target);
                std::ofstream(t.TempPath()) << std::string(1 << 20, 'x');
            },
            {sig});
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(entries(), std::vector<std::string>{"relatorio.xlsx"});
        EXPECT_EQ(read(target), "anterior");
    }
}

TEST_F(SheetTest, TempTargetNamesTheCauseOfAFolderThatCannotTakeTheFile) {
    auto causeOf = [](const std::string& target) {
        try {
            rtl::TTempTarget t(target);
        } catch (const sheet::EWriteError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_NE(causeOf(path("missing/rel.pdf")).find("não existe"), std::string::npos);
    EXPECT_NE(causeOf(dir.string()).find(dir.string()), std::string::npos) << "a folder is no file";
    if (::geteuid() != 0) {
        fs::create_directories(dir / "ro");
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_NE(causeOf(path("ro/rel.pdf")).find("Sem permissão"), std::string::npos);
    }
}

// Replacing a file keeps its permission bits. A file the user may not write is refused before
// anything is written, as writing it directly would be: where the tests run as root (who may write
// it), it is replaced keeping its bits, and the refusal is checked as an unprivileged user in a
// child process.
TEST_F(SheetTest, TempTargetKeepsTheReplacedFilesBitsAndRefusesOneTheUserMayNotWrite) {
    auto replace = [](const std::string& target) -> std::string {
        try {
            rtl::TTempTarget t(target);
            std::ofstream(t.TempPath()) << "new";
            t.Commit();
        } catch (const sheet::EWriteError& e) {
            return e.what();
        }
        return {};
    };
    auto bits = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::mask; };
    auto oldFile = [&](const std::string& p, fs::perms mode) {
        fs::remove(p);
        std::ofstream(p) << "old";
        fs::permissions(p, mode);
    };
    using fs::perms;
    for (const perms mode :
         {perms::owner_read | perms::owner_write | perms::group_read, perms::owner_read | perms::owner_write,
          perms::owner_all | perms::group_read | perms::others_read}) {
        const std::string f = path("rel.pdf");
        oldFile(f, mode);
        EXPECT_EQ(replace(f), "");
        EXPECT_EQ(read(f), "new");
        EXPECT_EQ(bits(f), mode) << static_cast<int>(mode);
        EXPECT_EQ(entries().size(), 1u);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(replace(path("novo.pdf")), "");
    EXPECT_EQ(static_cast<mode_t>(bits(path("novo.pdf"))), 0666 & ~mask) << "a new file: the ordinary bits";

    const std::string ro = path("ro.pdf");
    const perms readOnly = perms::owner_read | perms::group_read | perms::others_read;
    const std::string refused = "Sem permissão para gravar o arquivo \"" + ro + "\".";
    oldFile(ro, readOnly);
    if (::geteuid() != 0) {
        EXPECT_EQ(replace(ro), refused);
        EXPECT_EQ(read(ro), "old");
    } else {
        EXPECT_EQ(replace(ro), "");
        EXPECT_EQ(read(ro), "new");
        EXPECT_EQ(bits(ro), readOnly) << "root writes it, and it stays read-only";
        // As a user who may write the folder but not the file.
        oldFile(ro, readOnly);
        fs::permissions(dir, perms::all);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            ::_exit(replace(ro) == refused ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot act as an unprivileged user here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused, or not in these words";
        EXPECT_EQ(read(ro), "old");
    }
    for (const std::string& n : entries())
        EXPECT_EQ(n.find(".ro.pdf."), std::string::npos) << n;
}

// A target that is a symbolic link (to a file in another folder, relative, a chain, or to a file not
// there yet) is written through: the file it points to gets the bytes and keeps its bits, the link
// stays, and the temporary file lies beside the linked file. A loop or a link to a folder is refused.
TEST_F(SheetTest, WritingThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    fs::create_directories(dir / "shared");
    const std::string shared = path("shared/rel.pdf");
    fs::create_symlink(shared, path("abs.pdf"));
    fs::create_symlink("shared/rel.pdf", path("rel.pdf"));
    fs::create_symlink(path("abs.pdf"), path("chain.pdf"));
    fs::create_symlink("shared/new.pdf", path("dangling.pdf"));
    fs::create_symlink(path("loop.pdf"), path("loop.pdf"));
    fs::create_symlink(dir / "shared", path("folder.pdf"));
    for (const char* link : {"abs.pdf", "rel.pdf", "chain.pdf"}) {
        fs::remove(shared);
        std::ofstream(shared) << "old";
        fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write);
        {
            rtl::TTempTarget t(path(link));
            EXPECT_EQ(fs::path(t.TempPath()).parent_path(), dir / "shared") << link;
        }
        const std::string bytes = std::string("new through ") + link;
        rtl::WriteWholeFile(path(link), bytes.data(), bytes.size());
        EXPECT_TRUE(fs::is_symlink(path(link))) << link;
        EXPECT_EQ(read(shared), bytes);
        EXPECT_EQ(fs::status(shared).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write)
            << link;
    }
    rtl::WriteWholeFile(path("dangling.pdf"), "made", 4);
    EXPECT_TRUE(fs::is_symlink(path("dangling.pdf")));
    EXPECT_EQ(read(path("shared/new.pdf")), "made");

    for (const char* refused : {"loop.pdf", "folder.pdf"}) {
        EXPECT_THROW(rtl::WriteWholeFile(path(refused), "x", 1), sheet::EWriteError) << refused;
        EXPECT_TRUE(fs::is_symlink(path(refused))) << refused;
    }
    std::vector<std::string> inShared;
    for (auto& e : fs::directory_iterator(dir / "shared"))
        inShared.push_back(e.path().filename().string());
    std::sort(inShared.begin(), inShared.end());
    EXPECT_EQ(inShared, (std::vector<std::string>{"new.pdf", "rel.pdf"})) << "no temporary file left";
    EXPECT_EQ(entries().size(), 7u);
}

// Everything the library prints into the file (values, date serials, column widths, margins) is the
// same under pt_BR, whose decimal separator is a comma, as under C; the process keeps its locale.
TEST_F(SheetTest, NumbersDatesAndWidthsDoNotFollowTheProcessLocale) {
    const rtl::TDateTime abate = rtl::EncodeDate(2024, 1, 27) + rtl::EncodeTime(14, 0, 0, 0);
    auto write = [&](const std::string& file, bool constantMemory) {
        sheet::TWorkbook book(file, {.ConstantMemory = constantMemory});
        sheet::TWorksheet& ws = book.AddWorksheet("Relatório");
        ws.WriteText(0, 0, "Valor");
        for (int r = 1; r <= 3; ++r) {
            ws.WriteNumber(r, 0, 123262.81 * r);
            ws.WriteDateTime(r, 1, abate + r);
            ws.WriteNumber(r, 2, -0.5 / r);
        }
        ws.SetColumnWidth(0, 9.14);
        ws.SetColumnWidth(1, 20.5);
        book.Close();
    };
    for (bool constantMemory : {true, false}) {
        SCOPED_TRACE(constantMemory);
        const std::string c = path("c.xlsx"), br = path("br.xlsx");
        write(c, constantMemory);
        {
            xlsxtest::ProcessLocale locale("pt_BR.UTF-8");
            if (!locale.CommaDecimals()) GTEST_SKIP() << "pt_BR.UTF-8 is not installed";
            write(br, constantMemory);
            EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the process keeps its locale";
        }
        for (const char* part : {"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/workbook.xml"})
            EXPECT_EQ(xlsxtest::Unzip(br, part), xlsxtest::Unzip(c, part)) << part;
        std::map<int, double> widths;
        auto cells = xlsxtest::Workbook(br).Cells(1, &widths);
        EXPECT_DOUBLE_EQ(cells["A2"].Number(), 123262.81) << cells["A2"].Text;
        EXPECT_DOUBLE_EQ(cells["A4"].Number(), 123262.81 * 3) << cells["A4"].Text;
        EXPECT_DOUBLE_EQ(cells["B2"].Number(), abate + 1) << cells["B2"].Text;
        EXPECT_DOUBLE_EQ(cells["C3"].Number(), -0.25) << cells["C3"].Text;
        EXPECT_NEAR(widths[1], 9.14, 1.0);
        EXPECT_NEAR(widths[2], 20.5, 1.0);
        const std::string sheetXml = xlsxtest::Unzip(br, "xl/worksheets/sheet1.xml");
        EXPECT_NE(sheetXml.find("left=\"0.7\""), std::string::npos) << "page margins";
    }
}

// Texts in the ERP's single-byte code page, NUL and control characters: every cell and the sheet's
// name read back whole as UTF-8, and the file holds only what XML allows.
TEST_F(SheetTest, TextsThatAreNotUtf8OrHoldControlsReadBackWhole) {
    using namespace std::string_literals;
    const struct {
        std::string written, read;
    } texts[] = {
        {"JOS\xC9 DA SILVA", "JOSÉ DA SILVA"},
        {"FAZENDA S\xC3O JO\xC3O\0LOTE 7"s, "FAZENDA SÃO JOÃO LOTE 7"},
        {"A\x01" "B\x1F" "C\x0B" "D\tE\nF", "A B C D\tE\nF"},
        {"CAFÉ € \xEF\xBF\xBF", "CAFÉ €  "},
        {"\x93" "Aspas\x94 \x80", "“Aspas” €"},
    };
    for (bool constantMemory : {true, false}) {
        SCOPED_TRACE(constantMemory);
        const std::string file = path(constantMemory ? "cm.xlsx" : "mem.xlsx");
        sheet::TWorkbook book(file, {.ConstantMemory = constantMemory});
        sheet::TWorksheet& ws = book.AddWorksheet("Relat\xF3rio");
        EXPECT_EQ(ws.Name(), "Relatório");
        int r = 0;
        for (const auto& t : texts) {
            ws.WriteText(r, 0, t.written);
            ws.WriteNumber(r++, 1, 1);
        }
        book.Close();

        for (const char* part : {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
            EXPECT_EQ(xlsxtest::XmlTextFault(xlsxtest::Unzip(file, part)), "") << part;
        xlsxtest::Workbook wb(file);
        ASSERT_TRUE(wb.Valid);
        EXPECT_EQ(wb.SheetNames, std::vector<std::string>{"Relatório"});
        auto cells = wb.Cells();
        r = 0;
        for (const auto& t : texts) {
            const std::string ref = std::to_string(++r);
            EXPECT_EQ(cells["A" + ref].Text, t.read) << ref;
            EXPECT_EQ(cells["B" + ref].Text, "1") << "the row goes on after the text";
        }
    }
}

// TMPDIR set for a case, and put back as it was.
class TemporaryFolderScope {
public:
    explicit TemporaryFolderScope(const std::string& folder) {
        const char* was = std::getenv("TMPDIR");
        had_ = was != nullptr;
        if (had_) was_ = was;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderScope() { had_ ? ::setenv("TMPDIR", was_.c_str(), 1) : ::unsetenv("TMPDIR"); }
    TemporaryFolderScope(const TemporaryFolderScope&) = delete;
    TemporaryFolderScope& operator=(const TemporaryFolderScope&) = delete;

private:
    bool had_;
    std::string was_;
};

// A workbook of 20,000 rows of numbers (about 3.6 MB of the sheet's XML, 430 KB zipped) written through the
// one writer, its errors told about the target.
void WriteNumbers(const std::string& target, bool constantMemory) {
    rtl::TTempTarget t(target);
    try {
        sheet::TWorkbook book(t.TempPath(), {.ConstantMemory = constantMemory});
        sheet::TWorksheet& ws = book.AddWorksheet("Plan1");
        for (int r = 0; r < 20000; ++r)
            for (int c = 0; c < 5; ++c)
                ws.WriteNumber(r, c, r * 1.5 + c);
        book.Close();
        t.Commit();
    } catch (rtl::Exception& e) {
        e.Message = t.Shown(e.Message);
        throw;
    }
}

// The library's own temporary files (the rows, each part before it is zipped) are made in the module's
// temporary folder, never where the library would choose: a folder that cannot take them is told naming it,
// when the workbook is made or when it is closed.
TEST_F(SheetTest, TheLibrarysTemporaryFilesGoToTheModulesTemporaryFolder) {
    const std::string tmp = path("tmp");
    fs::create_directories(tmp);
    const TemporaryFolderScope scope(tmp);
    for (const bool constantMemory : {true, false}) {
        SCOPED_TRACE(constantMemory);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, tmp.c_str(), IN_CREATE), 0);
        WriteNumbers(path("rel.xlsx"), constantMemory);
        alignas(inotify_event) char events[4096];
        EXPECT_GT(::read(watch, events, sizeof events), 0) << "no file made in the temporary folder";
        ::close(watch);
        EXPECT_TRUE(fs::is_empty(tmp));
        EXPECT_EQ(xlsxtest::Workbook(path("rel.xlsx")).Cells().size(), 100000u);
    }

    const std::string gone = path("gone");
    const std::string told = "Não foi possível gravar um arquivo temporário na pasta \"" + gone +
                             "\": " + rtl::CauseReason(ENOENT) + ".";
    {
        const TemporaryFolderScope missing(gone);
        try {
            sheet::TWorkbook book(path("x.xlsx"));
            ADD_FAILURE() << "a workbook made without its temporary folder";
        } catch (const sheet::EWriteError& e) {
            EXPECT_EQ(e.Message, told);
        }
    }
    for (const bool constantMemory : {true, false}) {
        SCOPED_TRACE(constantMemory);
        fs::create_directories(gone);
        const TemporaryFolderScope goesAway(gone);
        rtl::TTempTarget t(path("x.xlsx"));
        sheet::TWorkbook book(t.TempPath(), {.ConstantMemory = constantMemory});
        book.AddWorksheet("Plan1").WriteText(0, 0, "a");
        fs::remove_all(gone);
        try {
            book.Close();
            ADD_FAILURE() << "closed without its temporary folder";
        } catch (const sheet::EWriteError& e) {
            EXPECT_EQ(e.Message, told);
        }
    }
}

// A workbook that meets the process's file-size limit, in the zip or only in the library's temporary files
// (whose cut rows the library would zip as if whole), is a file too large: not the end of the process by
// SIGXFSZ, nothing left of it (the target's temporary nor the library's), SIGXFSZ as it was.
TEST_F(SheetTest, AWorkbookBeyondTheFileSizeLimitIsAFileTooLarge) {
    const std::string tmp = path("tmp"), target = path("rel.xlsx");
    fs::create_directories(tmp);
    const TemporaryFolderScope scope(tmp);
    const auto left = [&] {
        std::string l;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path() != tmp) l += e.path().string() + " ";
        return l;
    };
    for (const bool constantMemory : {true, false})
        for (const rlim_t limit : {rlim_t{4096}, rlim_t{150000}}) {
            SCOPED_TRACE(std::to_string(constantMemory) + " " + std::to_string(limit));
            EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
                limit, [&] { WriteNumbers(target, constantMemory); }, sheet::CauseText(EFBIG, target), left);
        }
}

// A workbook made in one thread and closed or destroyed in another leaves each thread's watch of the
// file-size limit as it was: a write beyond the limit afterwards, in either thread, is a file too large (not
// the end of the process by SIGXFSZ), and SIGXFSZ is then as it was in both.
TEST_F(SheetTest, AWorkbookEndedInAnotherThreadLeavesEachThreadsWatchAsItWas) {
    const std::string target = path("rel.xlsx"), beyond = path("grande.rem");
    const std::string bytes(256 << 10, 'x');
    const auto tooLarge = [&](const char* where) -> std::string {
        try {
            rtl::WriteWholeFile(beyond, bytes.data(), bytes.size());
            return std::string(where) + ": written beyond the limit; ";
        } catch (const rtl::Exception& e) {
            if (e.Message == rtl::WriteCauseText(EFBIG, beyond, beyond)) return "";
            return std::string(where) + ": " + e.Message + "; ";
        }
    };
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed in the other thread" : "destroyed in the other thread");
        EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
            64 << 10,
            [&] {
                // The other thread is started first, as a pool's are: its mask is not the one the
                // workbook's watch set.
                std::unique_ptr<sheet::TWorkbook> book;
                std::promise<void> made;
                std::string wrong;
                std::thread other([&] {
                    const auto was = zp_test::TFileSizeSignal::Now();
                    made.get_future().wait();
                    try {
                        if (close) book->Close();
                    } catch (const rtl::Exception& e) {
                        wrong += "closed: " + e.Message + "; ";
                    }
                    book.reset();
                    wrong += tooLarge("the other thread");
                    if (!(zp_test::TFileSizeSignal::Now() == was))
                        wrong += "SIGXFSZ changed in the other thread; ";
                });
                book = std::make_unique<sheet::TWorkbook>(target);
                book->AddWorksheet("Plan1").WriteText(0, 0, "a");
                made.set_value();
                other.join();
                wrong += tooLarge("the thread that made it");
                fs::remove_all(dir);
                throw rtl::Exception(wrong.empty() ? "ok" : wrong);
            },
            "ok", [] { return std::string(); });
    }
}

// Watching the file-size limit costs a cell or a row no system call, whether a limit is set (one far above
// any file, as a service's LimitFSIZE= or "ulimit -f" gives) or not: 100,000 rows ask the scopes' calls a
// handful of times, for the workbook and its close.
TEST_F(SheetTest, TheFileSizeLimitsWatchAsksTheKernelNothingPerCell) {
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct Restore {
        rlimit r;
        ~Restore() { ::setrlimit(RLIMIT_FSIZE, &r); }
    } restore{was};
    const rlim_t farAbove = std::min<rlim_t>(was.rlim_max, rlim_t{100000000} * 1024);
    for (const rlim_t limit : {was.rlim_max, farAbove})
        for (const bool constantMemory : {true, false}) {
            SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(constantMemory));
            rlimit r = was;
            r.rlim_cur = limit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &r), 0);
            rtl::TTempTarget t(path("rel.xlsx"));
            sheet::TWorkbook book(t.TempPath(), {.ConstantMemory = constantMemory});
            sheet::TWorksheet& ws = book.AddWorksheet("Plan1");
            const unsigned long long before = rtl::TFileSizeLimitScope::KernelCalls();
            for (int row = 0; row < 100000; ++row) {
                ws.WriteNumber(row, 0, row);
                ws.WriteText(row, 1, "Fazenda");
            }
            const unsigned long long cells = rtl::TFileSizeLimitScope::KernelCalls() - before;
            book.Close();
            t.Commit();
            EXPECT_LE(cells, 10u) << "calls for 200,000 cells";
            EXPECT_LE(rtl::TFileSizeLimitScope::KernelCalls() - before, 40u) << "calls with the close";
        }
    EXPECT_EQ(xlsxtest::Workbook(path("rel.xlsx")).Cells().size(), 200000u);
}

TEST(SheetCells, TextsAreCutAtTheMostACellHoldsOnACharacterBoundary) {
    const std::string head(32766, 'a');
    EXPECT_EQ(sheet::CellText(head + "é"), head) << "a two-byte character does not fit";
    EXPECT_EQ(sheet::CellText(head + "\xC9x"), head) << "nor the one read from Windows-1252";
    EXPECT_EQ(sheet::CellText(head + "b").size(), 32767u);
    EXPECT_EQ(sheet::CellText(std::string(40000, 'z')).size(), 32767u);
}

TEST(SheetCause, TextsByErrno) {
    EXPECT_EQ(sheet::CauseText(ENOENT, "/a/b/x.xlsx"), "A pasta \"/a/b\" não existe.");
    EXPECT_EQ(sheet::CauseText(EACCES, "/a/x.xlsx"), "Sem permissão para gravar na pasta \"/a\".");
    EXPECT_EQ(sheet::CauseText(ENOSPC, "x.xlsx"),
              "Não há espaço suficiente no disco para gravar o arquivo \"x.xlsx\".");
    // A read-only disk is no question of permissions; a folder named as the file is no system text.
    EXPECT_EQ(sheet::CauseText(EROFS, "/media/pen/x.xlsx"),
              "O disco ou a pasta \"/media/pen\" é somente leitura: não é possível gravar o arquivo "
              "\"/media/pen/x.xlsx\". Grave-o em outra pasta.");
    EXPECT_EQ(sheet::CauseText(EISDIR, "/root/"),
              "\"/root/\" é uma pasta: informe o nome do arquivo a gravar.");
    EXPECT_EQ(sheet::CauseText(ELOOP, "/a/laco.pdf"),
              "O caminho \"/a/laco.pdf\" forma um laço de links simbólicos: não é possível gravar o arquivo. "
              "Informe outro caminho.");
    // Through a link, the folder told is the one that holds the file written; the file, the one named.
    EXPECT_EQ(sheet::CauseText(EROFS, "/home/u/rel.pdf", "/media/pen/rel.pdf"),
              "O disco ou a pasta \"/media/pen\" é somente leitura: não é possível gravar o arquivo "
              "\"/home/u/rel.pdf\". Grave-o em outra pasta.");
    EXPECT_EQ(sheet::CauseText(EACCES, "/home/u/rel.pdf", "/srv/comum/rel.pdf"),
              "Sem permissão para gravar na pasta \"/srv/comum\".");
    // Never the system's text, whose language is the system's.
    EXPECT_EQ(sheet::CauseText(EFBIG, "/a/x.pdf"),
              "O arquivo \"/a/x.pdf\" ficou maior do que o disco ou o sistema permitem para um arquivo.");
    EXPECT_EQ(sheet::CauseText(ENOTSUP, "/a/x.pdf"),
              "Não foi possível gravar o arquivo \"/a/x.pdf\" (erro do sistema " + std::to_string(ENOTSUP) + ").");
}

} // namespace
