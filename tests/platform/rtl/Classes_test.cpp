#include "platform/rtl/Classes.h"
#include "platform/rtl/SystemCause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rtl_classes_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

TEST(StringList, TextLinesAndIndexErrors) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd\r\n\r\ne");
    ASSERT_EQ(l.Count(), 6);
    EXPECT_EQ(l[3], "d");
    EXPECT_EQ(l[4], "");
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    l.SetText("x\r\n");
    EXPECT_EQ(l.Count(), 1);
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    try {
        (void)l[0];
        ADD_FAILURE();
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_THROW(l.Insert(1, "x"), EListError);
    l.Insert(0, "b");
    l.Insert(0, "a");
    l.Insert(2, "c");
    EXPECT_EQ(l.CommaText(), "a,b,c");
}

TEST(StringList, TextSplitsAtEveryKindOfLineEnd) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r", {"a"}},
        {"\r", {""}},
        {"\n\r", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb\r\n", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {std::string("a\0b\r\nc", 6), {std::string("a\0b", 3), "c"}},
        {std::string(1000, 'x') + "\r\n" + std::string(5, 'y'), {std::string(1000, 'x'), "yyyyy"}},
        // CR alone for a while, then the other ends: every line end is found past the ones before it.
        {"a\rb\rc\nd\r\ne\rf", {"a", "b", "c", "d", "e", "f"}},
        {"a\nb\nc\rd\re\r\n", {"a", "b", "c", "d", "e"}},
        {"\r\r\n\n\r", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.Items(), c.lines) << c.text;
        for (int i = 0; i < l.Count(); ++i)
            EXPECT_EQ(l.Objects(i), nullptr);
    }
}

TEST(StringList, NamesValuesAndSearch) {
    TStringList l{"USER NAME=zepra", "LANGUAGE=2", "plain", "EMPTY="};
    EXPECT_EQ(l.Names(0), "USER NAME");
    EXPECT_EQ(l.ValueFromIndex(1), "2");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Values("language"), "2");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.IndexOfName("USER"), -1);
    l.SetValue("LANGUAGE", "3");
    EXPECT_EQ(l[1], "LANGUAGE=3");
    l.SetValue("NEW", "x");
    EXPECT_EQ(l[4], "NEW=x");
    l.SetValue("language", "");
    EXPECT_EQ(l.IndexOfName("LANGUAGE"), -1);
    EXPECT_EQ(l.IndexOf("PLAIN"), 1);
    EXPECT_EQ(l.IndexOf("nope"), -1);

    TStringList s{"b", "A", "c", "a"};
    TObject marker;
    s.SetObject(3, &marker);
    s.Sort();
    EXPECT_EQ(s.CommaText(), "A,a,b,c"); // case-insensitive and stable
    EXPECT_EQ(s.Objects(1), &marker);
    s.Exchange(0, 3);
    s.Move(0, 1);
    EXPECT_EQ(s.CommaText(), "a,c,b,A");
    EXPECT_EQ(s.IndexOfObject(&marker), 0);
    s.AddStrings(s);
    EXPECT_EQ(s.Count(), 8);
}

TEST(StringList, DelimitedText) {
    TStringList q{"a b", "", "x\"y", "z,w", "plain"};
    EXPECT_EQ(q.CommaText(), "\"a b\",,\"x\"\"y\",\"z,w\",plain");
    TStringList back;
    back.SetCommaText(q.CommaText());
    EXPECT_EQ(back.Items(), q.Items());
    back.SetCommaText("  a b , \"c \"\"d\"\"\",e,");
    EXPECT_EQ(back.Items(), (std::vector<std::string>{"a", "b", "c \"d\"", "e", ""}));
    EXPECT_EQ(TStringList{""}.CommaText(), "\"\"");

    TStringList t;
    t.Delimiter = ';';
    t.StrictDelimiter = true;
    t.SetDelimitedText(" a b ;c;");
    EXPECT_EQ(t.Items(), (std::vector<std::string>{" a b ", "c", ""}));
    EXPECT_EQ(t.DelimitedText(), " a b ;c;");
}

TEST_F(TempDir, LoadFromFileLineEndsAndEncodings) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb", {"a", "b"}},
        {"cr", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\n\nb\rc\n\r", {"a", "", "b", "c", ""}},
        {"ansi", "Expedi\xE7\xE3o\r\n\x80", {"Expedição", "€"}},
        {"utf8bom",
         "\xEF\xBB\xBF"
         "Recep\xC3\xA7\xC3\xA3o\n",
         {"Recepção"}},
        // A UTF-8 mark written before text of the 8-bit code page: the rest read as if it had none.
        {"utf8bom-ansi",
         "\xEF\xBB\xBF"
         "Expedi\xE7\xE3o\n",
         {"Expedição"}},
        {"utf8", "Recep\xC3\xA7\xC3\xA3o\r\n", {"Recepção"}},
        {"ansi-like-utf8", "\xC3\xA7\xE3o", {"Ã§ão"}}, // one invalid sequence: all Windows-1252
        {"ansi-after-ascii", std::string(17, 'a') + "\xC3\xA7\xE3", {std::string(17, 'a') + "Ã§ã"}},
        {"utf8-after-ascii",
         std::string(16, 'a') + "\xC3\xA7" + std::string(9, 'b'),
         {std::string(16, 'a') + "ç" + std::string(9, 'b')}},
        {"utf16le",
         std::string("\xFF\xFE"
                     "a\0\xE7\0\n\0\x3D\xD8\x00\xDE",
                     12),
         {"aç", "😀"}},
        {"utf16be", std::string("\xFE\xFF\0a\0\xE7\0\r\0b", 10), {"aç", "b"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        TStringList l;
        l.LoadFromFile(Path(c.name));
        EXPECT_EQ(l.Items(), c.lines);
    }
    TStringList l;
    try {
        l.LoadFromFile(Path("absent"));
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        // Told by the one reader, the cause from the one table (never the system's own text).
        EXPECT_EQ(std::string(e.what()),
                  "Não foi possível ler o arquivo \"" + Path("absent") + "\": o arquivo ou a pasta não existe.");
        EXPECT_STREQ(e.ClassName(), "EFOpenError");
    }
    EXPECT_THROW(l.LoadFromFile(dir_.string()), EInOutError); // a directory is no file
}

// A file read in blocks of whole lines reads as the whole file decodes, whatever the block size: the
// encoding decided from every byte (an 8-bit character in the last block turns the first blocks' UTF-8
// look-alikes into the code page too), no CR LF or character cut at a block's edge, a line longer than a
// block kept whole.
TEST_F(TempDir, TextFileBlocksReadAsTheWholeFileDecodes) {
    const std::string longLine = std::string(40, 'x') + "\xC3\xA7" + std::string(30, 'y');
    const std::vector<std::pair<const char*, std::string>> cases{
        {"crlf", "ab\r\ncd\r\n\r\nef\r\n"},
        {"cr-lf-mixed", "a\r\n\nb\rc\n\r\rd"},
        {"cr-then-lf-at-edges", "abc\r\ndef\r\r\n\r\ng"},
        {"ansi", "Expedi\xE7\xE3o\r\n\x80\x81\x9F\r\n"},
        {"utf8", "Recep\xC3\xA7\xC3\xA3o\r\nA\xE2\x82\xAC\n\xF0\x9F\x98\x80\n"},
        {"utf8-then-ansi-in-last-line", "Recep\xC3\xA7\xC3\xA3o\r\nok\r\nfim \xE7\r\n"},
        {"utf8bom", "\xEF\xBB\xBF" "Recep\xC3\xA7\xC3\xA3o\nb\n"},
        {"utf8bom-ansi-late", "\xEF\xBB\xBF" "a\nb\nExpedi\xE7\xE3o\n"},
        {"bom-only", "\xEF\xBB\xBF"},
        {"long-line", "a\n" + longLine + "\r\n" + longLine},
        {"marks", "R\r\n\x1A\r\n \t\r\n\x1A\x1A\x1A"},
        {"utf16le", std::string("\xFF\xFE" "a\0\xE7\0\n\0\x3D\xD8\x00\xDE", 12)},
        {"utf16be", std::string("\xFE\xFF\0a\0\xE7\0\r\0b", 10)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        Write(name, bytes);
        const std::string whole = DecodeTextBytes(bytes);
        for (const size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, size_t{13},
                                   TTextFileBlocks::kBlock}) {
            SCOPED_TRACE(std::string(name) + ", blocks of " + std::to_string(block));
            TTextFileBlocks f(Path(name), 1 << 20, block);
            std::string text, buffer;
            const bool utf16 = bytes.size() >= 2 && (bytes[0] == '\xFF' || bytes[0] == '\xFE');
            for (size_t i = 0; i < f.Count(); ++i) {
                const std::string_view b = f.Read(i, buffer);
                if (!utf16 && i + 1 < f.Count()) {
                    ASSERT_FALSE(b.empty());
                    EXPECT_TRUE(b.back() == '\n' || b.back() == '\r') << i;
                }
                // A CR LF is never split.
                if (!text.empty() && text.back() == '\r' && !b.empty()) {
                    EXPECT_NE(b.front(), '\n') << i;
                }
                text += b;
            }
            EXPECT_EQ(text, whole);
            // Read again out of order, as the ends of a file are found first.
            if (f.Count() > 1) {
                const std::string last(f.Read(f.Count() - 1, buffer));
                const std::string first(f.Read(0, buffer));
                EXPECT_EQ(whole.substr(whole.size() - last.size()), last);
                EXPECT_EQ(whole.substr(0, first.size()), first);
            }
        }
    }
    // The checks and messages of a whole read: the limit, a folder, a file that is not there.
    Write("big", std::string(100, 'a'));
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EInOutError& e) {
            return std::string(e.what());
        }
        return std::string("(nothing raised)");
    };
    EXPECT_EQ(message([&] { TTextFileBlocks(Path("big"), 99, 8); }),
              message([&] { ReadRegularFileBytes(Path("big"), 99); }));
    EXPECT_EQ(message([&] { TTextFileBlocks(dir_.string(), 99, 8); }),
              message([&] { ReadRegularFileBytes(dir_.string(), 99); }));
    EXPECT_NE(message([&] { TTextFileBlocks(Path("absent"), 99, 8); }), "(nothing raised)");
}

TEST_F(TempDir, SaveToFileWritesCrLfAndReplacesAtomically) {
    TStringList l{"Expedição", "", "x"};
    l.SaveToFile(Path("out.txt"));
    EXPECT_EQ(Read("out.txt"), "Expedição\r\n\r\nx\r\n");
    TStringList utf8;
    utf8.LoadFromFile(Path("out.txt"));
    EXPECT_EQ(utf8.Items(), l.Items());
    l.SaveToFile(Path("out.txt"), TTextEncoding::Windows1252);
    EXPECT_EQ(Read("out.txt"), "Expedi\xE7\xE3o\r\n\r\nx\r\n");
    TStringList back;
    back.LoadFromFile(Path("out.txt"));
    EXPECT_EQ(back.Items(), l.Items());

    // A large list goes out in pieces: the same bytes, accented lines encoded wherever they fall.
    TStringList grande;
    std::string esperado;
    for (int i = 0; i < 3000; ++i) {
        grande.Add(std::string(399, 'x') + (i % 7 ? "a" : "ç"));
        esperado += std::string(399, 'x') + (i % 7 ? "a" : "\xE7") + "\r\n";
    }
    grande.SaveToFile(Path("grande.txt"), TTextEncoding::Windows1252);
    EXPECT_EQ(Read("grande.txt"), esperado);
    fs::remove(Path("grande.txt"));

    // A failing save leaves the previous file whole and no temporary beside it.
    fs::create_directories(Path("target"));
    Write("target/keep", "old");
    EXPECT_THROW(l.SaveToFile(Path("target")), EInOutError);
    EXPECT_EQ(Read("target/keep"), "old");
    // Told in the module's words, naming the folder that is not there (never the system's text).
    try {
        l.SaveToFile(Path("missing/dir/file"));
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "A pasta \"" + Path("missing/dir") + "\" não existe.");
    }
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // out.txt and target

    // Saving through a symbolic link replaces the file it names and keeps the link.
    fs::create_symlink(Path("out.txt"), Path("link"));
    TStringList{"new"}.SaveToFile(Path("link"));
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_EQ(Read("out.txt"), "new\r\n");
    // A link to a file not there yet makes that file, and a loop of links is refused.
    fs::create_symlink("made.txt", Path("dangling"));
    TStringList{"made"}.SaveToFile(Path("dangling"));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
    EXPECT_EQ(Read("made.txt"), "made\r\n");
    fs::create_symlink(Path("loop"), Path("loop"));
    try {
        TStringList{"x"}.SaveToFile(Path("loop"));
        ADD_FAILURE() << "saved through a loop of links";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message.rfind("O caminho \"" + Path("loop") + "\" forma um laço de links simbólicos", 0),
                  0u)
            << e.Message;
    }
    EXPECT_TRUE(fs::is_symlink(Path("loop")));
}

class Widget : public TObject {
public:
    int Value = 7;
};

TEST(ClassRegistry, FindByNameCaseInsensitive) {
    RegisterClass("TWidgetTest", [] { return std::make_unique<Widget>(); });
    RegisterClass("TWidgetTest", [] { return std::unique_ptr<TObject>(); }); // the first registration stays
    ASSERT_TRUE(IsClassRegistered("twidgettest"));
    auto obj = FindClass("TWIDGETTEST")();
    ASSERT_NE(dynamic_cast<Widget*>(obj.get()), nullptr);
    EXPECT_EQ(GetClass("TNope"), nullptr);
    try {
        FindClass("TNope");
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Class TNope not found");
        EXPECT_STREQ(e.ClassName(), "EClassNotFound");
    }
}

} // namespace

// The reason a message naming what failed gives for an errno: the module's words, never the system's
// text, and a number for what the table does not know.
TEST(SystemCause, ReasonsByErrno) {
    const struct {
        int err;
        std::string reason;
    } cases[] = {
        {EACCES, "o usuário do sistema não tem permissão de acesso"},
        {ENOENT, "o arquivo ou a pasta não existe"},
        {EROFS, "o disco ou a pasta está montado somente para leitura"},
        {EDQUOT, "o disco está cheio"},
        {EFBIG, "o arquivo ficou maior do que o disco ou o sistema permitem para um arquivo"},
        {ENOTSUP, "erro do sistema " + std::to_string(ENOTSUP)},
        {0, "motivo não informado pelo sistema"},
    };
    for (const auto& c : cases) EXPECT_EQ(rtl::CauseReason(c.err), c.reason) << c.err;
}
