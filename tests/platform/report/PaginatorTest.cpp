// Pagination on the page model: rows per page, bands on every page, summary, sums and formats.
#include "platform/report/Paginator.h"
#include "platform/report/Pipeline.h"
#include "tests/platform/report/SampleLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rpt;

namespace {

// One millimetre per byte, lines 4 mm high: wrapping becomes arithmetic.
class FixedMeasurer : public TTextMeasurer {
public:
    double TextWidth(const TReportFont&, const std::string& t) override {
        return static_cast<double>(t.size());
    }
    double LineHeight(const TReportFont&) override { return 4; }
};

std::vector<TPage> RunAll(TppReport& r) {
    FixedMeasurer m;
    TPaginator p(r, &m);
    std::vector<TPage> pages;
    p.Run([&](TPage&& page) {
        pages.push_back(std::move(page));
        return true;
    });
    return pages;
}

int Count(const TPage& p, const std::string& text) {
    int n = 0;
    for (auto* t : p.Texts())
        n += t->Text == text;
    return n;
}

// Texts of one detail column on a page, top to bottom.
std::vector<const TPageText*> Column(const TPage& p, double x) {
    std::vector<const TPageText*> out;
    for (auto* t : p.Texts())
        if (std::abs(t->X - x) < 1e-9 && t->Font >= 0 && p.Fonts[t->Font].Size == 6 && !p.Fonts[t->Font].Bold)
            out.push_back(t);
    return out;
}

// A label alone in a title band 5 mm high.
TppLabel& TitleLabel(TppReport& r, const std::string& caption, double width, double height) {
    TppBand& b = r.Title();
    b.Height = 5;
    auto& t = b.Add<TppLabel>("t");
    t.Caption = caption;
    t.Width = width;
    t.Height = height;
    return t;
}

// The page-number system variable of the sample footer.
std::string PageNoText(const TPage& p) {
    for (auto* t : p.Texts())
        if (std::abs(t->X - (6.35 + 190)) < 1e-9) return t->Text;
    return "?";
}

class CattleLayout : public ::testing::Test {
protected:
    void Build(int rows) {
        source = sample::MakeRows();
        for (int i = 0; i < rows; ++i)
            sample::AddRow(*source, i);
        sample::Fill(layout, source.get());
    }
    std::unique_ptr<TMemoryRowSource> source;
    sample::Layout layout;
    const double noteX = 6.35 + 8.47; // the "Nota" column
};

// Body: 297 - 2 * 6.35 - 35.72 header - 5.03 footer = 243.55 mm, 83 detail bands of 2.91 mm.
TEST_F(CattleLayout, RowsPerPageHeaderFooterAndSummaryPlacement) {
    Build(200);
    int headers = 0, footers = 0;
    layout.Report.Header().BeforePrint = [&](bool&) { ++headers; };
    layout.Report.Footer().BeforePrint = [&](bool&) { ++footers; };
    auto pages = RunAll(layout.Report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(headers, 3);
    EXPECT_EQ(footers, 3);
    const size_t expected[] = {83, 83, 34};
    int row = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TPage& p = pages[i];
        EXPECT_EQ(p.PageNo, static_cast<int>(i + 1));
        EXPECT_EQ(Count(p, "Relação Compra Gado por Período"), 1) << "page " << i + 1;
        EXPECT_EQ(Count(p, "Pag.:"), 1);
        EXPECT_EQ(PageNoText(p), std::to_string(i + 1));
        EXPECT_EQ(Count(p, "TOTAL"), i == 2 ? 1 : 0);
        auto notes = Column(p, noteX);
        ASSERT_EQ(notes.size(), expected[i]);
        // rows continue across pages in order, the first right under the header
        EXPECT_NEAR(notes.front()->Y, 6.35 + 35.72, 1e-9);
        for (auto* t : notes)
            EXPECT_EQ(t->Text, std::to_string(50000 + row++));
        // the footer sits at the bottom margin on every page, also on the short last one
        EXPECT_NEAR(p.FindText("Pag.:")->Y, 297 - 6.35 - 5.03 + 1, 1e-9);
    }
    const TPageText* total = pages[2].FindText("TOTAL");
    EXPECT_NEAR(total->Y, 6.35 + 35.72 + 34 * 2.91 + 1, 1e-9);
}

TEST_F(CattleLayout, SummaryThatDoesNotFitGoesToAPageOfItsOwn) {
    Build(166);
    auto pages = RunAll(layout.Report);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Column(pages[2], noteX).size(), 0u);
    EXPECT_EQ(Count(pages[2], "TOTAL"), 1);
    EXPECT_EQ(Count(pages[2], "Relação Compra Gado por Período"), 1);
    EXPECT_EQ(PageNoText(pages[2]), "3");
}

TEST_F(CattleLayout, SumsSkipNullsAndUseTheDisplayFormat) {
    Build(20);
    auto pages = RunAll(layout.Report);
    ASSERT_EQ(pages.size(), 1u);
    // heads: rows 0..19 give 1..20, row 9 and 19 are Null: 210 - 10 - 20
    auto* heads = pages[0].Items.empty() ? nullptr : pages[0].FindText("180");
    ASSERT_NE(heads, nullptr);
    EXPECT_EQ(heads->Alignment, TAlignment::taRightJustify);
    EXPECT_NEAR(heads->X + heads->W, 6.35 + 170.67 + 8.73, 1e-9);
    // values 0 .. 19 * 10.25: 190 * 10.25 = 1947.5
    EXPECT_NE(pages[0].FindText("1.947,50"), nullptr);
}

TEST_F(CattleLayout, EmptyDataPrintsOnePageWithZeroTotals) {
    Build(0);
    auto pages = RunAll(layout.Report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].FindText("TOTAL"), nullptr);
    EXPECT_NE(pages[0].FindText("0,00"), nullptr);
    EXPECT_NE(pages[0].FindText("0"), nullptr);
}

TEST_F(CattleLayout, PipelineRestartsFromTheFirstRowOnEveryRun) {
    Build(100);
    auto first = RunAll(layout.Report);
    auto second = RunAll(layout.Report);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(first[1].Items.size(), second[1].Items.size());
    EXPECT_EQ(Column(second[0], noteX).front()->Text, "50000");
    EXPECT_NE(second[1].FindText("50.737,50"), nullptr); // not carried over from the first run: 4950 * 10.25
}

TEST_F(CattleLayout, SinkCanStopThePrinting) {
    Build(1000);
    FixedMeasurer m;
    TPaginator p(layout.Report, &m);
    int seen = 0;
    EXPECT_EQ(p.Run([&](TPage&&) { return ++seen < 2; }), 2);
    EXPECT_EQ(seen, 2);
}

TEST(DisplayFormats, DataTextsFormatNumbersAndDatesAndShowNullAsNothing) {
    struct Case {
        rtl::Variant value;
        const char* format;
        const char* shown;
    } cases[] = {
        {rtl::Variant(1234.5), "#,0.00;-#,0.00", "1.234,50"},
        {rtl::Variant(-2.0), "#,0.00;-#,0.00", "-2,00"},
        {rtl::Variant(static_cast<int64_t>(1234567)), "#,0.00;-#,0.00", "1.234.567,00"},
        {rtl::Variant(), "#,0.00;-#,0.00", ""},
        {rtl::Variant(), "", ""},
        {rtl::Variant(static_cast<int64_t>(42)), "", "42"},
        {rtl::Variant("texto"), "#,0.00", "texto"},
        {rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 3, 5)), "", "05/03/2024"},
        {rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(9, 7, 0, 0)),
         "dd/mm/yyyy h:nn", "05/03/2024 9:07"},
    };
    for (auto& c : cases) {
        TMemoryRowSource rows({"V"});
        rows.AddRow({c.value});
        TppDBPipeline pipe(&rows);
        TppReport r;
        r.DataPipeline = &pipe;
        auto& t = r.Detail().Add<TppDBText>("t");
        r.Detail().Height = 5;
        t.DataField = "v";
        t.DisplayFormat = c.format;
        auto pages = RunAll(r);
        ASSERT_EQ(pages.size(), 1u);
        auto texts = pages[0].Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->Text, c.shown) << c.format;
    }
}

TEST(DisplayFormats, UnknownColumnRaisesTheDatabaseError) {
    TMemoryRowSource rows({"A"});
    rows.AddRow({rtl::Variant(1)});
    TppDBPipeline pipe(&rows);
    TppReport r;
    r.DataPipeline = &pipe;
    r.Detail().Add<TppDBText>("t").DataField = "B";
    try {
        RunAll(r);
        FAIL();
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'B' not found");
    }
}

TEST(SystemVariables, PrintMomentIsReadOnceThroughTheClockSeam) {
    int reads = 0;
    rtl::SetClock([&] {
        ++reads;
        return rtl::EncodeDate(2025, 12, 31) + rtl::EncodeTime(23, 5, 0, 0);
    });
    TMemoryRowSource rows({"A"});
    for (int i = 0; i < 10; ++i)
        rows.AddRow({rtl::Variant(i)});
    TppDBPipeline pipe(&rows);
    TppReport r;
    r.DataPipeline = &pipe;
    r.PrinterSetup.PaperHeight = 12.7 + 10 + 4; // two rows per page
    r.Detail().Height = 2;
    r.Footer().Height = 10;
    auto& v = r.Footer().Add<TppSystemVariable>("d");
    v.DisplayFormat = "dd/mm/yyyy h:nn";
    auto& pg = r.Footer().Add<TppSystemVariable>("p");
    pg.VarType = TppVarType::vtPageNo;
    pg.Top = 5;
    auto pages = RunAll(r);
    rtl::SetClock(nullptr);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(reads, 1);
    for (auto& p : pages) {
        EXPECT_NE(p.FindText("31/12/2025 23:05"), nullptr);
        EXPECT_NE(p.FindText(std::to_string(p.PageNo)), nullptr);
    }
}

// Bands that are off, or that BeforePrint skips, take no room; the rest move up.
TEST(Bands, SkippedBandsTakeNoRoom) {
    TppReport r;
    r.PrinterSetup.MarginTop = 0;
    auto add = [&](TppBand& b, double h, const char* text) {
        b.Height = h;
        b.Add<TppLabel>(text).Caption = text;
    };
    add(r.Title(), 50, "title");
    TppBand& a = r.AddSubDetail("a");
    add(a, 100, "a");
    TppBand& b = r.AddSubDetail("b");
    add(b, 90, "b");
    add(r.Summary(), 100, "summary");
    r.Title().Visible = false;
    b.BeforePrint = [](bool& print) { print = false; };
    auto pages = RunAll(r);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].FindText("title"), nullptr);
    EXPECT_EQ(pages[0].FindText("b"), nullptr);
    EXPECT_NEAR(pages[0].FindText("a")->Y, 0, 1e-9);
    EXPECT_NEAR(pages[0].FindText("summary")->Y, 100, 1e-9);

    r.Title().Visible = true;
    b.BeforePrint = nullptr;
    pages = RunAll(r);
    ASSERT_EQ(pages.size(), 2u); // 50 + 100 + 90 fill the page; the summary moves on
    EXPECT_NEAR(pages[0].FindText("b")->Y, 150, 1e-9);
    EXPECT_NEAR(pages[1].FindText("summary")->Y, 0, 1e-9);
}

// Band handlers may change a component between printings: its font, its caption, even the band's
// own components. Every page shows each printing as it was.
TEST(Bands, ChangesMadeBeforeEachPrintingShowOnThePage) {
    TMemoryRowSource rows({"A"});
    for (int i = 0; i < 120; ++i)
        rows.AddRow({rtl::Variant(i)});
    TppDBPipeline pipe;
    pipe.SetSource(&rows);
    TppReport r;
    r.DataPipeline = &pipe;
    TppBand& d = r.Detail();
    d.Height = 3;
    auto& value = d.Add<TppDBText>("v");
    value.DataField = "A";
    int printed = 0;
    d.BeforePrint = [&](bool&) {
        value.Font.Bold = printed % 3 == 0;
        value.Font.Size = printed % 2 ? 8 : 10;
        if (printed == 100) d.Add<TppLabel>("late").Caption = "added";
        ++printed;
    };
    auto pages = RunAll(r);
    ASSERT_GE(pages.size(), 2u);
    int row = 0, added = 0;
    for (const TPage& p : pages)
        for (const TPageText* t : p.Texts()) {
            if (t->Text == "added") {
                ++added;
                continue;
            }
            ASSERT_EQ(t->Text, std::to_string(row));
            const TReportFont& f = p.Fonts[static_cast<size_t>(t->Font)];
            EXPECT_EQ(f.Bold, row % 3 == 0) << row;
            EXPECT_EQ(f.Size, row % 2 ? 8 : 10) << row;
            ++row;
        }
    EXPECT_EQ(row, 120);
    EXPECT_EQ(added, 20);
}

TEST(Bands, BandTallerThanThePageIsPlacedAndTheReportEnds) {
    TMemoryRowSource rows({"A"});
    for (int i = 0; i < 3; ++i)
        rows.AddRow({rtl::Variant(i)});
    TppDBPipeline pipe(&rows);
    TppReport r;
    r.DataPipeline = &pipe;
    r.Detail().Height = 400;
    r.Detail().Add<TppDBText>("a").DataField = "A";
    auto pages = RunAll(r);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(pages[i].FindText(std::to_string(i)), nullptr);
}

TEST(Bands, SubDetailRunsOverItsOwnRowsForEveryMasterRow) {
    TMemoryRowSource master({"M"}), items({"I"});
    master.AddRow({rtl::Variant("m1")});
    master.AddRow({rtl::Variant("m2")});
    items.AddRow({rtl::Variant("i1")});
    items.AddRow({rtl::Variant("i2")});
    TppDBPipeline mp(&master), ip(&items);
    TppReport r;
    r.DataPipeline = &mp;
    r.Detail().Height = 5;
    r.Detail().Add<TppDBText>("m").DataField = "M";
    TppBand& sub = r.AddSubDetail("s");
    sub.Height = 5;
    sub.DataPipeline = &ip;
    auto& it = sub.Add<TppDBText>("i");
    it.DataField = "I";
    it.DataPipeline = &ip;
    auto& n = r.Summary().Add<TppDBCalc>("n");
    n.DBCalcType = TppCalcType::dcCount;
    n.DataPipeline = &ip;
    r.Summary().Height = 5;
    auto pages = RunAll(r);
    std::vector<std::string> got;
    for (auto* t : pages[0].Texts())
        got.push_back(t->Text);
    EXPECT_EQ(got, (std::vector<std::string>{"m1", "i1", "i2", "m2", "i1", "i2", "4"}));
}

// A text wider than its box is printed in smaller type down to its floor; at the floor it keeps its
// cut setting. Widths here: a tenth of the point size per byte.
TEST(Fitting, TextsWiderThanTheirBoxGetSmallerTypeDownToTheirFloor) {
    class SizedMeasurer : public TTextMeasurer {
    public:
        double TextWidth(const TReportFont& f, const std::string& t) override {
            return f.Size / 10 * static_cast<double>(t.size());
        }
        double LineHeight(const TReportFont&) override { return 3; }
    };
    struct Case {
        const char* text;
        double width, floor;
        double size; // printed at
        bool cut;
        bool numeric = false;
        const char* printed = nullptr; // when not the text
    } cases[] = {
        {"12345678", 5, 4, 6, false},     // fits: the layout's type
        {"12345678", 4, 4, 5, false},     // 4.0 mm at 5 pt
        {"1234567890", 4.4, 4, 4, false}, // down to the floor exactly
        {"1234567890", 3, 4, 4, true},    // still too wide at the floor: cut
        {"1234567890", 3, 0, 6, true},    // no floor: never smaller
        // A number is never cut: too wide even at its floor, it is the row of signs its box holds in
        // the box's own type.
        {"1234567890", 4.4, 4, 4, false, true},
        {"1234567890", 3.1, 4, 6, false, true, "#####"},
        {"1234567890", 3.1, 0, 6, false, true, "#####"},
        {"1234567890", 0.5, 4, 6, false, true, ""}, // not even one sign fits
    };
    for (const Case& c : cases) {
        TppReport r;
        auto& t = TitleLabel(r, c.text, c.width, 3);
        t.Font.Size = 6;
        t.Clip = !c.numeric;
        t.Numeric = c.numeric;
        t.MinFontSize = c.floor;
        SizedMeasurer m;
        std::vector<TPage> pages;
        TPaginator(r, &m).Run([&](TPage&& p) {
            pages.push_back(std::move(p));
            return true;
        });
        const TPageText* shown = pages.at(0).FindText(c.printed ? c.printed : c.text);
        ASSERT_TRUE(shown) << c.text;
        EXPECT_EQ(pages[0].Fonts[static_cast<size_t>(shown->Font)].Size, c.size) << c.text << " in " << c.width;
        EXPECT_EQ(shown->Clip, c.cut) << c.text << " in " << c.width;
        EXPECT_EQ(t.Font.Size, 6) << "the layout keeps its type";
        // Smaller type stays on the line of the box's own.
        if (c.size == 6) {
            EXPECT_EQ(shown->BaselineFont, -1) << c.text;
        } else {
            EXPECT_EQ(pages[0].Fonts.at(static_cast<size_t>(shown->BaselineFont)), t.Font) << c.text;
        }
    }
}

// Control characters never reach a page: a one-line text prints a line or paragraph break (CR, LF,
// CR LF, VT, FF, NEL, U+2028, U+2029) or a tab as a blank and drops the others (C0, DEL, C1); a
// wrapped text keeps its breaks as LF; a memo's lines come from its breaks alone. A text in the ERP's single-byte code page keeps its letters.
TEST(Texts, ControlCharactersNeverReachThePage) {
    struct Case {
        const char* text;
        bool wrap;
        const char* printed;
    } cases[] = {
        {"MARIA\tTAB LF\nCR\rFM", false, "MARIA TAB LF CR FM"},
        {"A\r\nB\n\rC", false, "A B  C"},
        {"JO\x7FS\x01\x1F\xC2\x80\xC2\x9F\xC3\x89", false, "JOSÉ"},
        {"A\u2028B\u2029C\vD\fE\xC2\x85" "F", false, "A B C D E F"},
        {"A\u2028B\u2029C\xC2\x85" "D", true, "A\nB\nC\nD"},
        {"", false, ""},
        {"JOS\xC9 \x85 \x7F", false, "JOSÉ … "}, // Windows-1252: 0x85 is an ellipsis
        {"A\r\nB\rC\tD\x7F", true, "A\nB\nC D"},
    };
    for (const Case& c : cases) {
        TppReport r;
        TitleLabel(r, c.text, 50, 4).WordWrap = c.wrap;
        auto pages = RunAll(r);
        ASSERT_EQ(pages.at(0).Texts().size(), 1u);
        EXPECT_EQ(pages[0].Texts()[0]->Text, c.printed) << c.text;
    }

    TppReport r;
    r.Title().Height = 20;
    auto& m = r.Title().Add<TppMemo>("memo");
    m.Width = 50;
    m.Height = 20;
    m.Lines.Add("one\ttwo\x7F\rthree");
    m.Lines.Add("four\x01");
    m.Lines.Add("five\u2029six");
    std::vector<std::string> lines;
    const auto memoPages = RunAll(r);
    for (auto* t : memoPages.at(0).Texts())
        lines.push_back(t->Text);
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three", "four", "five", "six"}));
}

TEST(Memos, StretchingMemoGrowsItsBandAndWrapsAtBlanks) {
    TMemoryRowSource rows({"D"});
    rows.AddRow({rtl::Variant("aaaa bbbb cccc dddd")}); // 19 mm of text in an 8 mm memo: 4 lines
    rows.AddRow({rtl::Variant("short")});
    TppDBPipeline pipe(&rows);
    TppReport r;
    r.PrinterSetup.MarginTop = 0;
    r.DataPipeline = &pipe;
    r.Detail().Height = 5;
    auto& m = r.Detail().Add<TppDBMemo>("memo");
    m.DataField = "D";
    m.Top = 1;
    m.Width = 8;
    m.Height = 4;
    m.Stretch = true;
    auto pages = RunAll(r);
    std::vector<std::pair<std::string, double>> got;
    for (auto* t : pages[0].Texts())
        got.emplace_back(t->Text, t->Y);
    std::vector<std::pair<std::string, double>> want = {
        {"aaaa", 1}, {"bbbb", 5}, {"cccc", 9}, {"dddd", 13}, {"short", 17 + 1}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first);
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << got[i].first;
    }
}

TEST(Memos, WrapText) {
    FixedMeasurer m;
    TReportFont f;
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 100, {"one two three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"first\r\nsecond\n\nfourth", 20, {"first", "second", "", "fourth"}},
        {"", 5, {""}},
        {"ação é", 4, {"aç", "ão", "é"}}, // 6 bytes: cut between characters, never inside one
    };
    for (auto& c : cases)
        EXPECT_EQ(TPaginator::WrapText(m, f, c.text, c.width), c.lines) << c.text;
}

} // namespace
