#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SystemCause.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rtl_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    fs::path dir_;
};

std::string Lines(int count, size_t width) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(width, static_cast<char>('a' + i % 26)) + "\r\n";
    return text;
}

// The one writer's rules, seen from each way of writing a file: the temporary file is hidden beside
// the target and 0600 while it is written, and the finished file takes the old file's bits, or the
// umask's for a new one.
TEST_F(Files, EveryWriterWritesAHiddenPrivateTemporaryAndGivesTheFileItsMode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Each writer is stopped while its temporary file exists, to look at it.
    const std::function<void(const std::string&, const std::function<void()>&)> writers[] = {
        [](const std::string& target, const std::function<void()>& look) {
            TTextFileWriter w(target, TTextEncoding::Windows1252);
            for (int i = 0; i < 3000; ++i) // more than a piece: the temporary file is made
                w.Add(std::string(400, 'r'));
            look();
            w.Commit();
        },
        [](const std::string& target, const std::function<void()>& look) {
            TTempTarget t(target);
            std::ofstream(t.TempPath()) << "written by its name";
            look();
            t.Commit();
        },
        [](const std::string& target, const std::function<void()>& look) {
            TTempTarget t(target);
            t.Write("bytes", 5);
            look();
            t.Commit();
        },
    };
    int n = 0;
    for (const auto& write : writers) {
        SCOPED_TRACE(n);
        const std::string name = "COB" + std::to_string(n++) + ".rem";
        for (const mode_t old : {mode_t{0}, mode_t{0640}, mode_t{0604}}) {
            SCOPED_TRACE(old);
            fs::remove(Path(name));
            if (old != 0) {
                Write(name, "old");
                ::chmod(Path(name).c_str(), old);
            }
            write(Path(name), [&] {
                std::string temp;
                for (const std::string& e : Entries())
                    if (e != name) temp = e;
                ASSERT_EQ(temp.rfind("." + name + ".", 0), 0u) << temp;
                EXPECT_EQ(temp.size(), name.size() + 8) << temp;
                EXPECT_EQ(Mode(Path(temp)), 0600u);
            });
            EXPECT_EQ(Entries(), std::vector<std::string>{name});
            EXPECT_EQ(Mode(Path(name)), old != 0 ? old : (0666 & ~mask));
        }
        fs::remove(Path(name));
    }
}

// Any name the file system takes is written, up to its longest (the temporary's name is cut to fit).
TEST_F(Files, NamesUpToTheLongestTheFolderTakesAreWritten) {
    for (const size_t size : {size_t{247}, size_t{248}, size_t{251}, size_t{255}}) {
        SCOPED_TRACE(size);
        const std::string name = std::string(size - 4, 'n') + ".pdf";
        WriteWholeFile(Path(name), "pdf", 3);
        EXPECT_EQ(Read(name), "pdf");
        TStringList{"linha"}.SaveToFile(Path(name));
        EXPECT_EQ(Read(name), "linha\r\n");
        fs::remove(Path(name));
        EXPECT_TRUE(Entries().empty());
    }
    // One byte more is the system's refusal, in the module's words.
    try {
        WriteWholeFile(Path(std::string(256, 'n')), "x", 1);
        ADD_FAILURE() << "a name longer than the folder takes was written";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Cause, ENAMETOOLONG);
    }
}

// A write that failed is never reported written: Commit throws again, with the same cause, and the
// target stays as it was.
TEST_F(Files, ACommitAfterAFailedWriteThrowsAgain) {
    Write("keep.rem", "old");
    {
        TTextFileWriter w(Path("gone/COB.rem"), TTextEncoding::Windows1252);
        std::string first;
        try {
            for (int i = 0; i < 3000; ++i)
                w.Add(std::string(400, 'r'));
            ADD_FAILURE() << "wrote into a folder that is not there";
        } catch (const EWriteError& e) {
            first = e.Message;
        }
        EXPECT_EQ(first, "A pasta \"" + Path("gone") + "\" não existe.");
        try {
            w.Commit();
            ADD_FAILURE() << "a failed write committed";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message, first);
            EXPECT_EQ(e.Cause, ENOENT);
        }
    }
    {
        TTempTarget t(Path("keep.rem"));
        ::close(t.Fd()); // the descriptor taken away: the write fails
        EXPECT_THROW(t.Write("x", 1), EWriteError);
        EXPECT_THROW(t.Commit(), EWriteError);
    }
    EXPECT_EQ(Read("keep.rem"), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.rem"});
}

// A block is never larger than what is left of the file: a small file takes no block's worth of memory.
TEST_F(Files, BlocksTakeNoMoreRoomThanTheFileHolds) {
    const std::string text = Lines(5, 398);
    Write("small.ret", text);
    TRegularFileBlocks f(Path("small.ret"), 1 << 30, 4 << 20);
    std::string bytes;
    ASSERT_TRUE(f.Next(bytes));
    EXPECT_EQ(bytes, text);
    EXPECT_LT(bytes.capacity(), 4096u);
    EXPECT_FALSE(f.Next(bytes));
}

// A file another program truncates, rewrites or extends between the first pass and the reading of its
// blocks is refused as changed, naming the file; one replaced by renaming another over it is read as
// it was.
TEST_F(Files, AFileChangedWhileItIsReadIsRefused) {
    const std::string text = Lines(40, 238);
    std::string rewritten = text;
    rewritten[5 * 240 + 7] = 'Z'; // same size, one byte apart
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes{
        {"truncated", [](const std::string& p) { fs::resize_file(p, 43 * 240 / 2); }},
        {"rewritten", [&](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << rewritten; }},
        {"grown", [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "x\r\n"; }},
    };
    const std::string expected =
        "Não foi possível ler o arquivo \"" + Path("ret") + "\": o arquivo foi alterado por outro programa "
        "enquanto era lido.";
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Write("ret", text);
        TTextFileBlocks f(Path("ret"), 1 << 20, 1000);
        ASSERT_GT(f.Count(), 3u);
        std::string buffer;
        EXPECT_EQ(std::string(f.Read(0, buffer)), text.substr(0, 960));
        change(Path("ret"));
        try {
            for (size_t i = 0; i < f.Count(); ++i)
                f.Read(i, buffer);
            ADD_FAILURE() << "read as if unchanged";
        } catch (const EFileChanged& e) {
            EXPECT_EQ(e.Message, expected);
        }
    }
    // Renamed over: the open file is still the one read.
    Write("ret", text);
    TTextFileBlocks f(Path("ret"), 1 << 20, 1000);
    Write("other", rewritten);
    fs::rename(Path("other"), Path("ret"));
    std::string all, buffer;
    for (size_t i = 0; i < f.Count(); ++i)
        all += f.Read(i, buffer);
    EXPECT_EQ(all, text);
}

// The reasons of a failed read come from the one table of causes, as those of a failed write do.
TEST_F(Files, ReadFailuresGiveTheReasonsOfTheTableOfCauses) {
    fs::create_symlink(Path("loop"), Path("loop"));
    const struct {
        std::string path;
        int cause;
    } cases[] = {
        {Path("loop"), ELOOP},
        {Path(std::string(300, 'n')), ENAMETOOLONG},
        {Path("absent"), ENOENT},
        {Path("absent/x"), ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::string expected = "Não foi possível ler o arquivo \"" + c.path + "\": " + CauseReason(c.cause) + ".";
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { ReadRegularFileBytes(c.path, 100); },
                 [&] { TTextFileBlocks(c.path, 100, 10); },
                 [&] { TStringList().LoadFromFile(c.path); },
             }) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.Message, expected);
            }
        }
    }
}

} // namespace
