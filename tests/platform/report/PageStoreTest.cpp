// Pages kept for the screen come back exactly as they were put, from memory or from the file.
#include "platform/report/PageStore.h"

#include "platform/rtl/Files.h"
#include "tests/Signalled.h"
#include "tests/platform/sheet/FullDisk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace rpt;

namespace {

// Writes every field of a page, its fonts and each item by kind into one string, so two pages
// compare equal only if nothing was lost; an image counts by its size and the gray of pixel (1,1),
// which is enough because Sample fills it with one colour.
std::string Describe(const TPage& p) {
    std::ostringstream o;
    o << p.PageNo << ' ' << p.Width << ' ' << p.Height << '\n';
    for (auto& f : p.Fonts)
        o << f.Name << ' ' << f.Size << f.Bold << f.Italic << f.Underline << ' ' << f.Color << '\n';
    for (auto& item : p.Items) {
        if (auto* t = std::get_if<TPageText>(&item))
            o << "T " << t->X << ' ' << t->Y << ' ' << t->W << ' ' << t->H << " [" << t->Text << "] "
              << t->Font << ' ' << int(t->Alignment) << ' ' << t->Background << t->Clip << t->WordWrap << ' '
              << t->InkTop << ' ' << t->InkBottom << ' ' << t->BaselineFont;
        else if (auto* l = std::get_if<TPageLine>(&item))
            o << "L " << l->X1 << ' ' << l->Y1 << ' ' << l->X2 << ' ' << l->Y2 << ' ' << l->Weight << ' '
              << l->Color;
        else if (auto* r = std::get_if<TPageRect>(&item))
            o << "R " << r->X << ' ' << r->Y << ' ' << r->W << ' ' << r->H << ' ' << r->PenWidth << ' '
              << r->PenColor << ' ' << r->Brush;
        else if (auto* im = std::get_if<TPageImage>(&item))
            o << "I " << im->X << ' ' << im->Y << ' ' << im->W << ' ' << im->H << ' ' << im->Image.width()
              << 'x' << im->Image.height() << ' ' << qGray(im->Image.pixel(1, 1)) << im->Stretch
              << im->MaintainAspectRatio << im->Center;
        o << '\n';
    }
    return o.str();
}

// Builds page n with texts, a line, a rectangle and an image, so a store has to keep every item
// kind; the number n goes into a caption and into the image's gray (n * 10, so 90 for page 9),
// which makes each page differ from the others.
TPage Sample(int n) {
    TPage p;
    p.PageNo = n;
    p.Width = 297.5;
    p.Height = 210.25;
    TReportFont f;
    f.Name = "Verdana";
    f.Size = 6.5;
    f.Italic = true;
    f.Color = 0x123456;
    int fi = p.FontIndex(f);
    p.Items.push_back(TPageText{1.5, 2.25, 30, 4, "Razão Social nº " + std::to_string(n), fi,
                                TAlignment::taCenter, clSilver, true, false});
    p.Items.push_back(TPageText{1, 2, 3, 4, "", fi, TAlignment::taRightJustify, clNone, false, true});
    f.Size = 5.5; // printed smaller to fit, on the line of the box's own type
    // A smaller copy of the font that keeps fi as its BaselineFont, along with ink limits, so
    // these extra fields must also come back.
    p.Items.push_back(TPageText{8.47, 2, 6.88, 2.8, "123456", p.FontIndex(f), TAlignment::taRightJustify,
                                clNone, false, false, 0.5, 2.5, fi});
    p.Items.push_back(TPageLine{0, 18.26, 197.3, 18.26, 0.75, clBlack});
    p.Items.push_back(TPageRect{5, 6, 7, 8, 0, clNone, clNavy});
    QImage logo(40, 20, QImage::Format_RGB32); // loaded afresh for each page, as a logo is
    logo.fill(QColor(n * 10, n * 10, n * 10));
    p.Items.push_back(TPageImage{0.79, 0.79, 48.15, 16.4, logo, true, false, true});
    return p;
}

TEST(PageStore, PagesComeBackAsTheyWereFromMemoryAndFromTheFile) {
    // Six pages go into a store built with 2, so by the test's name some reads must come from the
    // file and not from memory.
    TPageStore store(2);
    std::vector<std::string> want;
    for (int i = 1; i <= 6; ++i) {
        want.push_back(Describe(Sample(i)));
        store.Add(Sample(i));
    }
    ASSERT_EQ(store.Count(), 6);
    // Reads out of order, backwards and twice in a row (index 3), so a read must not disturb any
    // other page; indexes start at 0, and the message shows the page as i + 1.
    for (int i : {5, 0, 3, 3, 1, 2, 4})
        EXPECT_EQ(Describe(store.Get(i)), want[static_cast<size_t>(i)]) << "page " << i + 1;
    // Index 6 equals Count(), the first index past the end.
    EXPECT_THROW(store.Get(6), rtl::EInvalidArgument);
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    // After Clear, numbering starts again at index 0 and page 9 is stored there.
    store.Add(Sample(9));
    EXPECT_EQ(Describe(store.Get(0)), Describe(Sample(9)));
}

// The pages spilled to the temporary folder leave nothing there, even when the process is killed
// outright while the store holds them.
TEST(PageStore, SpilledPagesLeaveNoFileInTheTemporaryFolder) {
    namespace fs = std::filesystem;
    // The folder is named by process id so parallel runs don't share it, and it is emptied first
    // so leftovers from an earlier run can't fail the check.
    const fs::path tmp = fs::temp_directory_path() / ("zp-page-store-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    const int status = zp_test::SignalledChild(
        [&] {
            ::setenv("TMPDIR", tmp.c_str(), 1);
            // Static keeps the store, and its three pages with capacity 1, alive after the lambda
            // returns; so its destructor can't be what empties the folder.
            static TPageStore store(1);
            for (int i = 1; i <= 3; ++i)
                store.Add(Sample(i));
            // Still read back from the file.
            if (Describe(store.Get(2)) != Describe(Sample(3))) ::_exit(121);
        },
        {SIGKILL});
    // Only death by SIGKILL passes; a failed read-back exits with 121 and fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    fs::remove_all(tmp);
}

// Pages the temporary folder cannot take are told by that folder and the cause, in the module's words.
TEST(PageStore, ASpillTheTemporaryFolderCannotTakeNamesItAndWhy) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("zp-page-spill-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    // TMPDIR is saved and put back by Restore's destructor, so it is also restored when the test
    // skips or returns early after a failed assertion.
    const char* old = std::getenv("TMPDIR");
    const std::string kept = old ? old : "";
    struct Restore {
        const char* old;
        std::string kept;
        ~Restore() { old ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR"); }
    } restore{old, kept};

    // TMPDIR is given with a trailing slash, yet the expected messages name the folder without
    // one.
    auto spill = [](const std::string& folder) -> std::string {
        ::setenv("TMPDIR", (folder + "/").c_str(), 1);
        TPageStore store(1);
        try {
            // With one page in memory, 200 pages force writes until the folder fails; on success
            // the text "no failure" shows up in the mismatch.
            for (int i = 1; i <= 200; ++i)
                store.Add(Sample(i));
        } catch (const rtl::EWriteError& e) {
            return e.what();
        }
        return "no failure";
    };
    const std::string missing = (base / "nao-existe").string();
    EXPECT_EQ(spill(missing), "Não foi possível gravar um arquivo temporário na pasta \"" + missing +
                                  "\": o arquivo ou a pasta não existe.");

    fulldisk::FullDisk disk(base / "cheio");
    // Without a small disk that can be filled, only the missing-folder case runs.
    if (!disk.Valid() || !disk.Fill()) GTEST_SKIP() << "no small disk to fill here: " << disk.Why();
    EXPECT_EQ(spill(disk.Path().string()), "Não foi possível gravar um arquivo temporário na pasta \"" +
                                               disk.Path().string() + "\": o disco está cheio.");
    // The filler is removed so the full disk is not left full.
    fs::remove_all(base / "cheio" / "filler");
}

} // namespace
