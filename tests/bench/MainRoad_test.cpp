// The main road's hand-written baseline draws what the road's report prints: the same texts, page by
// page, as pdftotext reads them back from both PDFs.
#include "bench/MainRoad.h"
#include "module/MainBlock.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "tests/Shell.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zp_bench::road;

using zp_test::Shell;

// The words of each page of a PDF, sorted (the order pdftotext reads them in is no part of the text).
std::vector<std::vector<std::string>> PageWords(const std::string& pdf) {
    std::vector<std::vector<std::string>> pages;
    std::stringstream all(Shell("pdftotext '" + pdf + "' -"));
    for (std::string page; std::getline(all, page, '\f');) {
        std::vector<std::string> words;
        std::stringstream in(page);
        for (std::string w; in >> w;)
            words.push_back(w);
        std::sort(words.begin(), words.end());
        if (!words.empty()) pages.push_back(std::move(words));
    }
    return pages;
}

TEST(MainRoadBaseline, HandPdfDrawsTheReportsTexts) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext absent";
    static int argc = 1;
    static char arg0[] = "bench_road_test";
    static char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    // Both emission times the same minute.
    rtl::SetClock([] { return rtl::EncodeDate(2024, 4, 2) + 0.5; });
    // Enough orders for several pages of the quarter.
    World& w = TheWorld(1200);
    const auto dir = std::filesystem::temp_directory_path() / ("zp-bench-road-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string road = (dir / "road.pdf").string(), hand = (dir / "hand.pdf").string();

    ui::TScriptedResponder answers;
    module::Load();
    HandTexts texts;
    RoadTimes t;
    {
        host::HostConnection connection(w.options);
        connection.WriteSessionRows(w.options);
        t = Road(connection, road, "", &texts);
        module::LibExit();
    }
    module::Unload();
    for (const auto& m : answers.Shown())
        EXPECT_TRUE(m.Type != ui::TMsgDlgType::mtWarning && m.Type != ui::TMsgDlgType::mtError) << m.Text;
    const std::vector<Row> rows = HandQuery(w.keeper->Raw());
    ASSERT_EQ(static_cast<int>(rows.size()), t.rows);
    HandPdf(rows, texts, hand);

    const auto roadPages = PageWords(road), handPages = PageWords(hand);
    ASSERT_GT(roadPages.size(), 2u);
    ASSERT_EQ(handPages.size(), roadPages.size());
    for (size_t p = 0; p < roadPages.size(); ++p)
        EXPECT_EQ(handPages[p], roadPages[p]) << "page " << p + 1;
    rtl::SetClock(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
