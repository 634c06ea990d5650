#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SystemCause.h"
#include "tests/FileSizeLimit.h"
#include "tests/Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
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
    std::vector<std::string> Entries() const { return Names(dir_.string()); }
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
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

// The environment variable set for a case, and put back as it was.
class Env {
public:
    Env(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (had_) was_ = was;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~Env() { had_ ? ::setenv(name_, was_.c_str(), 1) : ::unsetenv(name_); }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* name_;
    bool had_;
    std::string was_;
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
    // A copy made as cp -p, rsync -t and tar make one: the same size, and the times put back.
    const auto timesKept = [](const std::string& p, const std::function<void()>& change) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        change();
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes{
        {"truncated", [](const std::string& p) { fs::resize_file(p, 43 * 240 / 2); }},
        {"rewritten", [&](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << rewritten; }},
        {"grown", [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "x\r\n"; }},
        {"rewritten, its times put back",
         [&](const std::string& p) {
             timesKept(p, [&] { std::ofstream(p, std::ios::binary | std::ios::trunc) << rewritten; });
         }},
        {"one byte changed in place, its times put back",
         [&](const std::string& p) {
             timesKept(p, [&] {
                 const int fd = ::open(p.c_str(), O_WRONLY);
                 ASSERT_GE(fd, 0);
                 ASSERT_EQ(::pwrite(fd, "Z", 1, 5 * 240 + 7), 1);
                 ::close(fd);
             });
         }},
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

// A new document takes 0666 less the umask the process's status tells; where the status cannot be read
// or tells none (no /proc), the owner's bits alone.
TEST_F(Files, ANewDocumentsModeComesFromTheUmaskOrIsTheOwnersAlone) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(NewDocumentMode(), 0666u & ~mask);
    fs::create_directories(Path("folder"));
    const struct {
        const char* status; // nullptr: no such file
        unsigned mode;
    } cases[] = {
        {"Name:\tx\nUmask:\t0027\nState:\tR (running)\n", 0640},
        {"Umask:\t0002", 0664},
        {"Name:\tx\nState:\tR (running)\n", 0600},
        {"Umask:\t00z2\n", 0600},
        {"Umask:\t\n", 0600},
        {"", 0600},
        {nullptr, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "(absent)");
        if (c.status)
            Write("status", c.status);
        else
            fs::remove(Path("status"));
        EXPECT_EQ(NewDocumentMode(Path("status")), c.mode);
    }
    EXPECT_EQ(NewDocumentMode(Path("folder")), 0600u);
}

// The one loop that writes a whole buffer goes on after a short write and an interrupted one, and tells
// a write that takes nothing as a full disk; the one that reads goes on after an interrupted read.
TEST_F(Files, TheWholeBufferLoopsGoOnUntilDoneOrFailed) {
    const std::string data = "0123456789";
    const struct {
        const char* name;
        std::vector<long> answers; // per step: bytes taken, -1 - errno for a failure
        bool written;
        int error;
    } cases[] = {
        {"short writes", {3, 3, 4}, true, 0},
        {"interrupted", {4, -1 - EINTR, 6}, true, 0},
        {"nothing taken", {5, 0}, false, ENOSPC},
        {"failed", {5, -1 - EIO}, false, EIO},
        {"failed without a cause", {-1}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string taken;
        size_t step = 0;
        int error = -7;
        const bool written = WriteWhole(
            [&](const char* p, size_t n) -> long {
                const long a = c.answers.at(step++);
                if (a < 0) {
                    errno = -1 - static_cast<int>(a);
                    return -1;
                }
                taken.append(p, std::min<size_t>(n, static_cast<size_t>(a)));
                return a;
            },
            data.data(), data.size(), error);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(step, c.answers.size());
        if (c.written) {
            EXPECT_EQ(taken, data);
        }
    }

    // A read a signal interrupts while it waits is made again; the bytes come in two writes.
    struct sigaction quiet {}, before {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0; // no SA_RESTART: the read fails with EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &before), 0);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pthread_t reader = ::pthread_self();
    std::thread writer([&] {
        ::usleep(100000);
        ::pthread_kill(reader, SIGUSR1);
        ::usleep(100000);
        EXPECT_EQ(::write(pipe[1], "01234", 5), 5);
        ::usleep(50000);
        EXPECT_EQ(::write(pipe[1], "56789", 5), 5);
        ::close(pipe[1]);
    });
    char into[16] = {};
    size_t got = 0;
    int error = -7;
    EXPECT_TRUE(ReadWhole(pipe[0], into, 10, got, error));
    writer.join();
    EXPECT_EQ(std::string(into, got), data);
    EXPECT_EQ(error, 0);
    // At the end: what there was.
    EXPECT_TRUE(ReadWhole(pipe[0], into, 10, got, error));
    EXPECT_EQ(got, 0u);
    ::close(pipe[0]);
    ::sigaction(SIGUSR1, &before, nullptr);
}

// Small writes go to the sink in whole pieces, a large one as it is once what was gathered went; after
// the first failure nothing more is handed on.
TEST_F(Files, APieceWriterHandsOnWholePiecesAndStopsAtTheFirstFailure) {
    std::vector<size_t> pieces;
    std::string all;
    int failAt = -1;
    TPieceWriter w(
        [&](const char* p, size_t n) {
            if (static_cast<int>(pieces.size()) == failAt) return EIO;
            pieces.push_back(n);
            all.append(p, n);
            return 0;
        },
        8);
    std::string sent;
    for (const std::string& s : {std::string("abc"), std::string("defgh"), std::string("ij"),
                                 std::string(20, 'k'), std::string("lm")}) {
        EXPECT_TRUE(w.Write(s.data(), s.size()));
        sent += s;
    }
    EXPECT_TRUE(w.Flush());
    EXPECT_EQ(all, sent);
    EXPECT_EQ(pieces, (std::vector<size_t>{8, 2, 20, 2}));
    EXPECT_FALSE(w.Failed());

    pieces.clear();
    failAt = 1;
    TPieceWriter f([&](const char*, size_t n) {
        if (static_cast<int>(pieces.size()) == failAt) return -1;
        pieces.push_back(n);
        return 0;
    }, 4);
    EXPECT_TRUE(f.Write("abcd", 4));
    EXPECT_FALSE(f.Write("efgh", 4));
    EXPECT_FALSE(f.Write("i", 1));
    EXPECT_FALSE(f.Flush());
    EXPECT_TRUE(f.Failed());
    EXPECT_EQ(f.Error(), 0);
    EXPECT_EQ(pieces, std::vector<size_t>{4});
}

// A file claimed for the module lies in a private folder of its kind under the temporary folder, made once
// and again when it went away; it is 0600 and its own: a name taken, or a link planted at it, gives the
// next name.
TEST_F(Files, AClaimedFileIsPrivateAndItsOwn) {
    const Env tmp("TMPDIR", dir_.c_str());
    const std::string first = ClaimPrivateFile("kind", "slip.pdf").Path();
    const std::string folder = first.substr(0, first.rfind('/'));
    EXPECT_EQ(folder.substr(0, dir_.string().size() + 6), dir_.string() + "/kind-");
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(first), 0600u);
    EXPECT_EQ(first, folder + "/slip.pdf");
    EXPECT_EQ(ClaimPrivateFile("kind", "slip.pdf").Path(), folder + "/slip-2.pdf");
    ASSERT_EQ(::symlink(Path("victim").c_str(), (folder + "/slip-3.pdf").c_str()), 0);
    EXPECT_EQ(ClaimPrivateFile("kind", "slip.pdf").Path(), folder + "/slip-4.pdf");
    EXPECT_FALSE(fs::exists(Path("victim")));
    EXPECT_EQ(ClaimPrivateFile("kind", "README").Path(), folder + "/README");
    EXPECT_EQ(ClaimPrivateFile("kind", "README").Path(), folder + "/README-2");

    fs::remove_all(folder);
    const std::string again = ClaimPrivateFile("kind", "slip.pdf").Path();
    EXPECT_NE(again.substr(0, again.rfind('/')), folder);
    EXPECT_EQ(Mode(again.substr(0, again.rfind('/'))), 0700u);

    const Env missing("TMPDIR", Path("absent").c_str());
    try {
        ClaimPrivateFile("kind", "slip.pdf").Path();
        ADD_FAILURE() << "claimed in a folder that is not there";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message, "A pasta \"" + Path("absent") + "\" não existe.");
        EXPECT_EQ(e.Cause, ENOENT);
    }
}

// A claimed file is written, renamed into place and removed in the folder the claim checked, whatever
// stands at that folder's path by then (a link to another folder, another folder): nothing reaches or
// leaves the other folder, and no temporary file is left in either.
TEST_F(Files, AClaimedFileIsWrittenAndRemovedInTheFolderItWasClaimedIn) {
    const Env tmp("TMPDIR", dir_.c_str());
    const auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    enum class When { BeforeTheWriter, BeforeTheRename, BeforeTheCleanup, BeforeTheRemoval };
    const std::function<void(const std::string&, const std::string&)> swaps[] = {
        [](const std::string& at, const std::string& other) { fs::create_directory_symlink(other, at); },
        [](const std::string& at, const std::string& other) {
            fs::create_directory(at);
            std::ofstream(at + "/slip.pdf") << "theirs";
            fs::remove_all(other);
            fs::create_directory_symlink(at, other); // the other folder is the one put in its place
        },
    };
    int n = 0;
    for (const auto& swap : swaps)
        for (const When when :
             {When::BeforeTheWriter, When::BeforeTheRename, When::BeforeTheCleanup, When::BeforeTheRemoval}) {
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(static_cast<int>(when)));
            const std::string other = Path("other" + std::to_string(n++));
            fs::create_directory(other);
            std::ofstream(other + "/slip.pdf") << "theirs";
            const TPrivateFile claimed = ClaimPrivateFile("kind", "slip.pdf");
            ASSERT_EQ(claimed.Name(), "slip.pdf");
            const std::string at = claimed.FolderPath(), held = at + ".held";
            const auto swapNow = [&] {
                fs::rename(at, held);
                swap(at, other);
            };
            {
                if (when == When::BeforeTheWriter) swapNow();
                TTempTarget t(claimed);
                t.Write("ours", 4);
                const std::string temp = t.TempPath().substr(t.TempPath().rfind('/') + 1);
                if (when != When::BeforeTheWriter) swapNow();
                std::ofstream(at + "/" + temp) << "theirs"; // the same name beside theirs
                if (when == When::BeforeTheWriter || when == When::BeforeTheRename) {
                    t.Commit();
                    EXPECT_EQ(read(held + "/slip.pdf"), "ours");
                    EXPECT_EQ(Mode(held + "/slip.pdf"), 0600u);
                } else if (when == When::BeforeTheRemoval) {
                    t.Commit();
                    claimed.Remove();
                    EXPECT_FALSE(fs::exists(held + "/slip.pdf"));
                }
                EXPECT_EQ(read(at + "/" + temp), "theirs");
                fs::remove(at + "/" + temp);
            }
            EXPECT_EQ(read(at + "/slip.pdf"), "theirs");
            EXPECT_EQ(Names(at), std::vector<std::string>{"slip.pdf"});
            // The claimed file alone, or nothing once removed.
            const std::vector<std::string> left = Names(held);
            EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"slip.pdf"}) << left.size();
        }
}

// The private folder is checked at each claim: once it went away, what stands at its name (a link to
// another's folder, a folder others may enter, one of another user's, a file) is left alone and a new private
// folder takes the file, and the next claims.
TEST_F(Files, WhatStandsWhereThePrivateFolderWasIsNeverClaimedIn) {
    const Env tmp("TMPDIR", dir_.c_str());
    fs::create_directories(Path("victim"));
    const std::function<bool(const std::string&)> plants[] = {
        [&](const std::string& at) { return ::symlink(Path("victim").c_str(), at.c_str()) == 0; },
        [&](const std::string& at) {
            return ::mkdir(at.c_str(), 0700) == 0 && ::chmod(at.c_str(), 0755) == 0;
        },
        // Another user's folder: only where this process may give one away.
        [&](const std::string& at) {
            return ::mkdir(at.c_str(), 0700) == 0 && ::chown(at.c_str(), 65534, 65534) == 0;
        },
        [&](const std::string& at) { return static_cast<bool>(std::ofstream(at) << "a file"); },
    };
    int n = 0;
    for (const auto& plant : plants) {
        SCOPED_TRACE(n);
        const std::string kind = "planted" + std::to_string(n++);
        const std::string first = ClaimPrivateFile(kind, "slip.pdf").Path();
        const std::string folder = first.substr(0, first.rfind('/'));
        fs::remove_all(folder);
        if (!plant(folder)) continue;
        const fs::file_type planted = fs::symlink_status(folder).type();
        const std::string again = ClaimPrivateFile(kind, "slip.pdf").Path();
        const std::string made = again.substr(0, again.rfind('/'));
        EXPECT_NE(made, folder);
        EXPECT_EQ(again, made + "/slip.pdf");
        EXPECT_EQ(fs::symlink_status(made).type(), fs::file_type::directory);
        EXPECT_EQ(Mode(made), 0700u);
        EXPECT_EQ(ClaimPrivateFile(kind, "slip.pdf").Path(), made + "/slip-2.pdf");
        EXPECT_EQ(fs::symlink_status(folder).type(), planted);
        EXPECT_TRUE(fs::is_empty(Path("victim")));
    }
}

// The folder that holds a file written is synced once the file is renamed into it, so that its name is on
// disk too: the folder of the file written, which through a link is the linked file's. A folder's sync that
// fails is a failed write told by its cause (and again by a later Commit); one the file system cannot do
// (EINVAL) is none.
TEST_F(Files, TheFolderIsSyncedOnceTheFileIsRenamedIntoIt) {
    struct Synced {
        bool folder;
        ino_t ino;
        std::string written; // what the file written held then
    };
    std::vector<Synced> synced;
    std::string written;
    int folderError = 0;
    SetFileSync([&](int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        std::ifstream in(written, std::ios::binary);
        synced.push_back(
            {S_ISDIR(st.st_mode), st.st_ino, std::string(std::istreambuf_iterator<char>(in), {})});
        if (S_ISDIR(st.st_mode) && folderError != 0) {
            errno = folderError;
            return -1;
        }
        return ::fsync(fd);
    });
    struct Reset {
        ~Reset() { SetFileSync(nullptr); }
    } reset;
    const auto ino = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    };
    fs::create_directories(Path("other"));
    fs::create_symlink(Path("other/COB.rem"), Path("link.rem"));
    const struct {
        std::string target, written, folder;
    } cases[] = {
        {Path("COB.rem"), Path("COB.rem"), dir_.string()},
        {Path("link.rem"), Path("other/COB.rem"), Path("other")},
    };
    const std::function<void(const std::string&, const std::string&)> writers[] = {
        [](const std::string& target, const std::string& text) {
            WriteWholeFile(target, text.data(), text.size());
        },
        [](const std::string& target, const std::string& text) {
            TTextFileWriter w(target, TTextEncoding::Utf8);
            w.Add(text);
            w.Commit();
        },
    };
    int n = 0;
    for (const auto& c : cases)
        for (const auto& write : writers) {
            SCOPED_TRACE(n);
            const std::string text = "version " + std::to_string(n++);
            written = c.written;
            synced.clear();
            write(c.target, text);
            ASSERT_EQ(synced.size(), 2u);
            EXPECT_FALSE(synced[0].folder); // the temporary file first, before it has the name
            EXPECT_EQ(synced[0].written.find(text), std::string::npos);
            EXPECT_TRUE(synced[1].folder);
            EXPECT_EQ(synced[1].ino, ino(c.folder));
            EXPECT_EQ(synced[1].written.substr(0, text.size()), text); // renamed before
        }

    written = Path("COB.rem");
    for (const int err : {EIO, EINVAL}) {
        SCOPED_TRACE(err);
        folderError = err;
        TTempTarget t(Path("COB.rem"));
        t.Write("new", 3);
        if (err == EINVAL) {
            EXPECT_NO_THROW(t.Commit());
            continue;
        }
        for (int commit = 0; commit < 2; ++commit)
            try {
                t.Commit();
                ADD_FAILURE() << "a folder that was not synced was told written";
            } catch (const EWriteError& e) {
                EXPECT_EQ(e.Message, WriteCauseText(EIO, Path("COB.rem"), Path("COB.rem")));
                EXPECT_EQ(e.Cause, EIO);
            }
        EXPECT_EQ(Read("COB.rem"), "new"); // in place, but not known to last
        EXPECT_EQ(Entries(), (std::vector<std::string>{"COB.rem", "link.rem", "other"}));
    }
}

// A write beyond the process's file-size limit is a failed write of a file too large, whichever writes: the
// process is not ended by SIGXFSZ, nothing is left beside the target, and SIGXFSZ is as it was, blocked or
// not, ignored or not.
TEST_F(Files, AWriteBeyondTheFileSizeLimitIsAFileTooLarge) {
    const Env tmp("TMPDIR", dir_.c_str());
    const std::string target = Path("COB.rem"), log = Path("pix.log");
    const auto left = [&] {
        std::string l;
        for (const std::string& e : Entries())
            if (e != "pix.log") l += e + " ";
        return l;
    };
    const std::string bytes(64 << 10, 'x');
    const std::string tooLarge = WriteCauseText(EFBIG, target, target);
    const std::function<void()> firsts[] = {
        nullptr,
        [] {
            sigset_t xfsz;
            sigemptyset(&xfsz);
            sigaddset(&xfsz, SIGXFSZ);
            ::pthread_sigmask(SIG_BLOCK, &xfsz, nullptr);
        },
        [] { ::signal(SIGXFSZ, SIG_IGN); },
    };
    for (const auto& first : firsts) {
        EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
            4096, [&] { WriteWholeFile(target, bytes.data(), bytes.size()); }, tooLarge, left, first);
        EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
            4096,
            [&] {
                TTextFileWriter w(target, TTextEncoding::Windows1252);
                for (int i = 0; i < 3000; ++i)
                    w.Add(std::string(400, 'r'));
                w.Commit();
            },
            tooLarge, left, first);
    }
    // A file that meets the limit exactly: the next write starts at it.
    EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
        bytes.size(),
        [&] {
            TTempTarget t(target);
            t.Write(bytes.data(), bytes.size());
            t.Write("x", 1);
        },
        tooLarge, left);
    EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
        4096,
        [&] {
            TScratchFile spill;
            spill.Append(bytes.data(), bytes.size());
        },
        "Não foi possível gravar um arquivo temporário na pasta \"" + dir_.string() +
            "\": " + CauseReason(EFBIG) + ".",
        left);
    EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
        4096, [&] { AppendToFile(log, bytes.data(), bytes.size()); }, WriteCauseText(EFBIG, log, log), left);
}

// Whether this thread holds SIGXFSZ off.
bool FileSizeSignalHeld() {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGXFSZ) == 1;
}

// Writes 8 KiB and a byte more to target by hand (a limit of 4 KiB set): whether the kernel refused it as a
// file too large. A write the signal ends ends the process.
bool WriteBeyondTheLimit(const std::string& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string bytes(8192, 'x');
    const bool refused = ::write(fd, bytes.data(), bytes.size()) < 0 || ::write(fd, "y", 1) < 0;
    const int err = errno;
    ::close(fd);
    ::unlink(target.c_str());
    return refused && err == EFBIG;
}

// Runs `check` in a child process under a file-size limit of 4 KiB, given a way to note what is wrong:
// a failure when it noted anything, or when the process died (SIGXFSZ) or left SIGXFSZ otherwise.
void ExpectAllWellAtTheLimit(
    const std::function<void(const std::function<void(bool, const char*)>&)>& check) {
    EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
        4096,
        [&] {
            std::string wrong;
            check([&](bool ok, const char* what) {
                if (!ok) wrong += std::string(what) + "; ";
            });
            throw Exception(wrong.empty() ? "ok" : wrong);
        },
        "ok", [] { return std::string(); });
}

// Scopes in one thread may overlap in any order (a writer's long watch and the write loops under it): the
// signal stays held until the last ends, each that is asked tells a write that met the limit while it lived,
// a scope inside another asks the kernel nothing, and the mask is as it was at the end.
TEST_F(Files, FileSizeLimitScopesOverlapInAnyOrder) {
    const std::string target = Path("COB.rem");
    const auto held = FileSizeSignalHeld;
    const auto writeBeyond = [&] { return WriteBeyondTheLimit(target); };
    ExpectAllWellAtTheLimit([&](const auto& expect) {
        {
            auto outer = std::make_unique<TFileSizeLimitScope>();
            const unsigned long long calls = TFileSizeLimitScope::KernelCalls();
            { const TFileSizeLimitScope quiet; }
            expect(TFileSizeLimitScope::KernelCalls() == calls, "an inner scope asked the kernel");
            TFileSizeLimitScope inner;
            expect(writeBeyond(), "the write was not refused as too large");
            expect(outer->End(), "the outer scope did not tell the write");
            outer.reset();
            expect(held(), "the signal was let go while a scope lived");
            TFileSizeLimitScope later;
            expect(inner.End(), "the inner scope did not tell the write");
            expect(!later.End(), "a scope begun after the write told it");
        }
        expect(!held(), "the signal is held after the last scope");
    });
}

// A scope ended in another thread than the one that began it (by End or by its end) leaves that thread's
// mask alone: a write there beyond the limit is still refused, by its own scope. The thread that began it
// holds the signal off until its next scope, which lets it go again when it ends; a thread gone leaves
// nothing behind.
TEST_F(Files, AFileSizeLimitScopeMayEndInAnotherThread) {
    const std::string target = Path("COB.rem");
    ExpectAllWellAtTheLimit([&](const auto& expect) {
        for (const bool byEnd : {true, false}) {
            // The other thread is started first, so that its mask is not the one the scope set.
            std::unique_ptr<TFileSizeLimitScope> scope;
            std::promise<void> begun;
            std::thread other([&] {
                begun.get_future().wait();
                if (byEnd) expect(!scope->End(), "a scope told a write of another thread");
                scope.reset();
                expect(!FileSizeSignalHeld(), "the thread that ended it holds the signal");
                {
                    const TFileSizeLimitScope own;
                    expect(WriteBeyondTheLimit(target), "the other thread's write was not refused");
                }
                expect(!FileSizeSignalHeld(), "the other thread holds the signal after its scope");
            });
            scope = std::make_unique<TFileSizeLimitScope>();
            begun.set_value();
            other.join();
            expect(FileSizeSignalHeld(), "the signal was let go before the thread settled its scope");
            {
                TFileSizeLimitScope next;
                expect(WriteBeyondTheLimit(target), "the first thread's write was not refused");
                expect(next.End(), "its next scope did not tell the write");
            }
            expect(!FileSizeSignalHeld(), "the first thread holds the signal after its next scope");
        }
        // Begun in a thread that is gone when it ends.
        std::unique_ptr<TFileSizeLimitScope> orphan;
        std::thread([&] { orphan = std::make_unique<TFileSizeLimitScope>(); }).join();
        orphan.reset();
        {
            const TFileSizeLimitScope own;
            expect(WriteBeyondTheLimit(target), "a write after a gone thread's scope was not refused");
        }
        expect(!FileSizeSignalHeld(), "the signal is held after a gone thread's scope");
    });
}

// The scopes of a thread that is gone leave nothing to settle, whenever it went: before another thread
// ended one of them, or after, without a scope of its own since (found gone by a scope elsewhere, within
// a bound); while it is there, what another ended waits for it.
TEST_F(Files, TheScopesOfAThreadThatIsGoneLeaveNothingToSettle) {
    ExpectAllWellAtTheLimit([&](const auto& expect) {
        const auto settled = [] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (TFileSizeLimitScope::Unsettled() != 0 && std::chrono::steady_clock::now() < until)
                const TFileSizeLimitScope scope;
            return TFileSizeLimitScope::Unsettled() == 0;
        };
        std::unique_ptr<TFileSizeLimitScope> scope;
        std::thread([&] { scope = std::make_unique<TFileSizeLimitScope>(); }).join();
        scope.reset();
        expect(settled(), "a scope of a thread gone before it ended is left to settle");

        std::promise<void> begun, ended;
        std::thread gone([&] {
            scope = std::make_unique<TFileSizeLimitScope>();
            begun.set_value();
            ended.get_future().wait();
        });
        begun.get_future().wait();
        scope.reset();
        expect(TFileSizeLimitScope::Unsettled() == 1, "a scope ended here does not wait for its thread");
        ended.set_value();
        gone.join();
        expect(settled(), "a scope of a thread gone without settling it is left to settle");
        expect(!FileSizeSignalHeld(), "the signal is held after a gone thread's scopes");
    });
}

// A child forked while another thread takes the table of scopes ended elsewhere and gives it back, over and
// over, starts with a table it can use: a scope it begins and another of its threads ends is settled by its
// next scope, within a bound (a child that does not end is stopped). The table is taken by a thread's scopes
// while a scope another thread ended waits for the thread that began it; no thread takes memory meanwhile,
// so that the child finds the allocator free (the sanitizers' allocator is not made whole in a child).
TEST_F(Files, AChildForkedWhileAnotherThreadHoldsTheScopesTableCanUseIt) {
    ExpectAllWellAtTheLimit([&](const auto& expect) {
        std::atomic<bool> stop{false}, taking{false};
        std::optional<TFileSizeLimitScope> waiting;
        std::promise<void> begun;
        std::thread home([&] {
            waiting.emplace();
            begun.set_value();
            while (!stop)
                std::this_thread::yield();
        });
        begun.get_future().wait();
        std::thread([&] { waiting.reset(); }).join();
        std::thread taker([&] {
            const TFileSizeLimitScope outer;
            while (!stop) {
                { const TFileSizeLimitScope inner; }
                taking = true;
            }
        });
        while (!taking)
            std::this_thread::yield();
        std::string wrong;
        for (int i = 0; i < 50 && wrong.empty(); ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                std::optional<TFileSizeLimitScope> scope;
                scope.emplace();
                std::thread([&] { scope.reset(); }).join();
                { const TFileSizeLimitScope next; }
                ::_exit(FileSizeSignalHeld() ? 2 : 0);
            }
            if (child < 0) {
                wrong = "no child";
                break;
            }
            int status = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (::waitpid(child, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > until) {
                    ::kill(child, SIGKILL);
                    ::waitpid(child, &status, 0);
                    wrong = "a child hung at its first scopes";
                    break;
                }
                ::usleep(1000);
            }
            if (wrong.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                wrong = "a child ended with status " + std::to_string(status);
        }
        stop = true;
        taker.join();
        home.join();
        expect(wrong.empty(), wrong.c_str());
    });
}

// A permission refused is told by what refused it: the file when it is the file (one the user may not
// write, in a folder they may; one of another user's in a folder only owners may change), the folder when
// it is the folder (one the user may not write, or not pass), by every writer alike. Checked as a user
// without privileges (root writes anything); the other user's file is made only where the tests run as root.
TEST_F(Files, APermissionRefusedIsToldByTheFileOrTheFolderThatRefusedIt) {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string open = Path("open"), closed = Path("closed"), hidden = Path("hidden"),
                      sticky = Path("sticky");
    for (const std::string& f : {open, closed, hidden, sticky})
        fs::create_directory(f);
    Write("open/ro.log", "old");
    Write("open/ro.rem", "old");
    fs::permissions(open + "/ro.log", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(open + "/ro.rem", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ::chmod(open.c_str(), 0777);
    ::chmod(closed.c_str(), 0555);
    ::chmod(hidden.c_str(), 0600);
    ::chmod(sticky.c_str(), 01777);
    const bool root = ::geteuid() == 0;
    if (root) {
        Write("sticky/theirs.rem", "old");
        ::chmod((sticky + "/theirs.rem").c_str(), 0666);
    }
    const auto file = [](const std::string& p) {
        return "Sem permissão para gravar o arquivo \"" + p + "\".";
    };
    const auto folder = [](const std::string& f) {
        return "Sem permissão para gravar na pasta \"" + f + "\".";
    };
    const auto append = [](const std::string& p) { AppendToFile(p, "linha\r\n", 7); };
    const auto replace = [](const std::string& p) { WriteWholeFile(p, "new", 3); };
    const auto lines = [](const std::string& p) {
        TTextFileWriter w(p, TTextEncoding::Utf8);
        w.Add("new");
        w.Commit();
    };
    struct Case {
        std::function<void(const std::string&)> write;
        std::string path, told;
    };
    std::vector<Case> cases{
        {append, open + "/ro.log", file(open + "/ro.log")},
        {append, closed + "/new.log", folder(closed)},
        {append, hidden + "/new.log", folder(hidden)},
        {replace, open + "/ro.rem", file(open + "/ro.rem")},
        {lines, open + "/ro.rem", file(open + "/ro.rem")},
        {replace, closed + "/new.rem", folder(closed)},
        {lines, hidden + "/new.rem", folder(hidden)},
    };
    if (root) cases.push_back({replace, sticky + "/theirs.rem", file(sticky + "/theirs.rem")});
    const std::optional<std::string> told = zp_test::AsUnprivileged([&] {
        std::string out;
        for (const Case& c : cases) {
            try {
                c.write(c.path);
                out += "(written)\n";
            } catch (const EWriteError& e) {
                out += e.Message + "\n";
            }
        }
        return out;
    });
    ::chmod(hidden.c_str(), 0700);
    ::chmod(closed.c_str(), 0755);
    if (!told) GTEST_SKIP() << "cannot act as an unprivileged user here";
    std::istringstream lines_told(*told);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string line;
        std::getline(lines_told, line);
        EXPECT_EQ(line, c.told);
    }
    EXPECT_EQ(Read("open/ro.log"), "old");
    EXPECT_EQ(Read("open/ro.rem"), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"closed", "hidden", "open", "sticky"}));
    EXPECT_EQ(Names(open), (std::vector<std::string>{"ro.log", "ro.rem"}));
}

// A line appended to a log goes to a regular file only, made 0600, never through a symbolic link: anything
// else is refused before a byte is written, and told.
TEST_F(Files, AppendingGoesToARegularFileOnly) {
    AppendToFile(Path("pix.log"), "um\r\n", 4);
    AppendToFile(Path("pix.log"), "dois\r\n", 6);
    EXPECT_EQ(Read("pix.log"), "um\r\ndois\r\n");
    EXPECT_EQ(Mode(Path("pix.log")), 0600u);

    Write("target", "kept");
    fs::create_symlink(Path("target"), Path("link.log"));
    ASSERT_EQ(::mkfifo(Path("fifo.log").c_str(), 0600), 0);
    fs::create_directory(Path("folder.log"));
    const auto notAFile = [](const std::string& p) {
        return "\"" + p + "\" não é um arquivo comum: informe o nome do arquivo a gravar.";
    };
    const struct {
        std::string path, told;
    } cases[] = {
        {Path("link.log"), notAFile(Path("link.log"))},
        {Path("fifo.log"), notAFile(Path("fifo.log"))},
        {"/dev/null", notAFile("/dev/null")},
        {Path("folder.log"), WriteCauseText(EISDIR, Path("folder.log"), Path("folder.log"))},
        {Path("gone/pix.log"), "A pasta \"" + Path("gone") + "\" não existe."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            AppendToFile(c.path, "linha\r\n", 7);
            ADD_FAILURE() << "appended";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message, c.told);
        }
    }
    EXPECT_EQ(Read("target"), "kept");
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
