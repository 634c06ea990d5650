#include "platform/rtl/SettingsFile.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rtl_settings_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::all); // an unprivileged child below reaches it too
    }
    void TearDown() override {
        unsetenv("ZP_SETTINGS_TEST");
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    fs::path dir_;
};

// The reader's error for a path, "" when it read the file.
std::string ErrorOf(const std::string& path, size_t limit = kSettingsFileLimit) {
    try {
        ReadSettingsFileBytes(path, limit);
        return "";
    } catch (const EInOutError& e) {
        return e.Message;
    }
}

// Root reads a mode-000 file: the check then runs in a child that gives up its privileges.
bool RefusedWithoutPermission(const std::string& path) {
    if (::geteuid() != 0) return ErrorOf(path).find("o usuário do sistema não tem permissão de acesso") != std::string::npos;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        std::string e;
        try {
            ReadSettingsFileBytes(path);
        } catch (const EInOutError& x) {
            e = x.Message;
        }
        ::_exit(e.find(path) != std::string::npos && e.find("o usuário do sistema não tem permissão de acesso") != std::string::npos
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsFiles, ReaderRefusesWhatIsNoSmallRegularFileAndNamesIt) {
    const std::string folder = Path("folder");
    fs::create_directories(folder);
    const std::string loop = Path("loop");
    fs::create_symlink(loop, loop);
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = Write("big.ini", std::string(kSettingsFileLimit + 1, '#'));
    const std::string exact = Write("exact.ini", std::string(kSettingsFileLimit, '#'));

    const struct {
        std::string path;
        const char* reason;
    } refused[] = {
        {folder, "é uma pasta, não um arquivo comum"},
        {loop, "o caminho forma um laço de links simbólicos"},
        {Path(std::string(300, 'n')), "o caminho é longo demais"},
        {fifo, "é um FIFO, não um arquivo comum"}, // refused at once: nothing waits for a writer
        {"/dev/zero", "é um dispositivo, não um arquivo comum"},
        {big, "tem 1048577 bytes e passa do limite de 1 MiB"},
        {Path("absent.ini"), "o arquivo ou a pasta não existe"},
    };
    for (const auto& c : refused) {
        const std::string e = ErrorOf(c.path);
        EXPECT_EQ(e.rfind("Não foi possível ler o arquivo \"" + c.path + "\": ", 0), 0u) << e;
        EXPECT_NE(e.find(c.reason), std::string::npos) << e;
    }
    EXPECT_EQ(ReadSettingsFileBytes(exact).size(), kSettingsFileLimit);
    EXPECT_NE(ErrorOf(exact, 1000).find("tem 1048576 bytes e passa do limite de 1000 bytes"),
              std::string::npos);
    // A link to a regular file is that file.
    fs::create_symlink(exact, Path("link.ini"));
    EXPECT_EQ(ErrorOf(Path("link.ini")), "");

    const std::string closed = Write("closed.ini", "A=1\n");
    ::chmod(closed.c_str(), 0);
    EXPECT_TRUE(RefusedWithoutPermission(closed));
}

TEST(SettingsParse, SectionsCommentsAndValues) {
    const TSettings s = TSettings::Parse("; heading\r\n"
                                         "TOP = before any section \n"
                                         "# comment=not an entry\r"
                                         "[ZEPRA] ; the alias\n"
                                         "DRIVER=SQLITE\n"
                                         "CONNECT = DSN=ORCL;UID=x \n"
                                         "no equals sign\n"
                                         "   \n"
                                         "[Other]\n"
                                         "driver=ODBC\n"
                                         "[zepra]\n"
                                         "Driver=LAST\n"
                                         "EMPTY=\n");
    ASSERT_EQ(s.Sections(), (std::vector<std::string>{"ZEPRA", "Other", "zepra"}));
    ASSERT_EQ(s.Entries().size(), 6u);
    EXPECT_EQ(s.Entries()[0].Section, "");
    EXPECT_EQ(s.Entries()[0].Value, "before any section");
    EXPECT_EQ(s.Find("CONNECT").value(), "DSN=ORCL;UID=x");
    // Names without regard to case, the last entry wins; a section is searched alone.
    EXPECT_EQ(s.Find("driver").value(), "LAST");
    EXPECT_EQ(s.Find("OTHER", "DRIVER").value(), "ODBC");
    EXPECT_EQ(s.Find("Zepra", "DRIVER").value(), "LAST");
    EXPECT_EQ(s.Find("EMPTY").value(), "");
    EXPECT_FALSE(s.Find("ZEPRA", "TOP"));
    EXPECT_FALSE(s.Find("comment"));
    EXPECT_FALSE(s.Find("no equals sign"));
}

TEST(SettingsParse, EncodingsAsTextFilesAreRead) {
    // UTF-16 LE with its mark, and Windows-1252 without one.
    const std::string utf16("\xFF\xFE[\0P\0]\0\n\0K\0=\0\xE7\0\xE3\0o\0", 20);
    EXPECT_EQ(TSettings::Parse(utf16).Find("P", "K").value(), "ção");
    EXPECT_EQ(TSettings::Parse("K=Relat\xF3rio\n").Find("K").value(), "Relatório");
    EXPECT_EQ(TSettings::Parse("\xEF\xBB\xBFK=v").Find("K").value(), "v");
}

// Many readers of one settings file share one read; a changed file is read again, an unreadable one
// is tried once and keeps its error.
TEST_F(SettingsFiles, OneReadPerFileForEveryReader) {
    const std::string path = Write("shared.ini", "KEY=one\n");
    setenv("ZP_SETTINGS_TEST", path.c_str(), 1);
    const size_t before = SettingsFileReads();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(SettingsFileOf("ZP_SETTINGS_TEST").Settings->Find("KEY").value(), "one");
    EXPECT_EQ(SettingsFileReads() - before, 1u);

    Write("shared.ini", "KEY=second\n");
    EXPECT_EQ(SettingsFileOf("ZP_SETTINGS_TEST").Settings->Find("KEY").value(), "second");
    EXPECT_EQ(SettingsFileReads() - before, 2u);

    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    setenv("ZP_SETTINGS_TEST", fifo.c_str(), 1);
    for (int i = 0; i < 10; ++i) {
        const TSettingsFile f = SettingsFileOf("ZP_SETTINGS_TEST");
        EXPECT_TRUE(f.Settings->Entries().empty());
        EXPECT_NE(f.Error.find(fifo), std::string::npos) << f.Error;
    }
    EXPECT_EQ(SettingsFileReads() - before, 3u);

    // A name that does not exist is no file and no error.
    setenv("ZP_SETTINGS_TEST", Path("absent.ini").c_str(), 1);
    EXPECT_EQ(SettingsFileOf("ZP_SETTINGS_TEST").Error, "");
    unsetenv("ZP_SETTINGS_TEST");
    EXPECT_EQ(SettingsFileOf("ZP_SETTINGS_TEST").Path, "");
}

// A file that could not be read for want of permission is read as soon as it is made readable: a
// chmod alone (the same bytes, size and modification time) is a change. Checked as an unprivileged
// owner of the file in a child process (root would read it either way).
TEST_F(SettingsFiles, AFileMadeReadableIsReadWithoutARestart) {
    const std::string path = Write("perm.ini", "KEY=open\n");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        setenv("ZP_SETTINGS_TEST", path.c_str(), 1);
        if (::chmod(path.c_str(), 0) != 0) ::_exit(4);
        if (SettingsFileOf("ZP_SETTINGS_TEST").Error.find("o usuário do sistema não tem permissão de acesso") == std::string::npos)
            ::_exit(1);
        if (::chmod(path.c_str(), 0600) != 0) ::_exit(4);
        const TSettingsFile f = SettingsFileOf("ZP_SETTINGS_TEST");
        ::_exit(f.Error.empty() && f.Settings->Find("KEY") == std::optional<std::string>("open") ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot act as an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused at first, 2: still refused once readable";
}

} // namespace
