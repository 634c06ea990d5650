// The devices: PDF (read back with pdftotext), printer and screen give the same pages.
#include "platform/report/Devices.h"
#include "platform/report/Paginator.h"
#include "platform/report/Renderer.h"
#include "platform/report/Spooler.h"
#include "platform/report/Viewer.h"
#include "platform/rtl/SystemCause.h"
#include "platform/sheet/Sheet.h"
#include "tests/FileSizeLimit.h"
#include "tests/PrintServer.h"
#include "tests/Shell.h"
#include "tests/platform/report/QtApp.h"
#include "tests/platform/report/SampleLayout.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace rpt;
namespace fs = std::filesystem;

namespace {

using zp_test::Shell;

// pdftotext's text of one page (1-based) or of all pages (0).
std::string PdfText(const fs::path& file, int page = 0) {
    std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return Shell("pdftotext -layout" + range + " '" + file.string() + "' -");
}

int PdfPages(const fs::path& file) {
    std::istringstream in(Shell("pdfinfo '" + file.string() + "'"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    return -1;
}

// At its end, the process names no spooler and no printer (CUPS_SERVER, PRINTER, LPDEST), and the print
// library reads them again.
struct SpoolerUnnamedAtEnd {
    ~SpoolerUnnamedAtEnd() {
        for (const char* variable : {"CUPS_SERVER", "PRINTER", "LPDEST"})
            ::unsetenv(variable);
        cupsSetServer(nullptr);
    }
};

class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        dir = fs::temp_directory_path() / ("report_dev_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        rtl::SetClock([] { return rtl::EncodeDate(2025, 7, 1) + rtl::EncodeTime(8, 30, 0, 0); });
    }
    void TearDown() override {
        rtl::SetClock(nullptr);
        fs::remove_all(dir);
    }
    void Build(int rows) {
        source = sample::MakeRows();
        for (int i = 0; i < rows; ++i)
            sample::AddRow(*source, i);
        sample::Fill(layout, source.get());
        layout.Usuario->Caption = "ZEPRA";
        QImage logo(96, 32, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        layout.Logo->Picture = logo;
    }
    fs::path dir;
    std::unique_ptr<TMemoryRowSource> source;
    sample::Layout layout;
};

TEST_F(Devices, PdfKeepsTheTextsOfEveryPageWithFontsEmbedded) {
    Build(100); // 83 rows on page 1, 17 and the summary on page 2
    fs::path file = dir / "r.pdf";
    EXPECT_EQ(PrintToPdf(layout.Report, file.string()), 2);
    ASSERT_EQ(PdfPages(file), 2);
    std::string p1 = PdfText(file, 1), p2 = PdfText(file, 2);
    for (const std::string& p : {p1, p2}) {
        EXPECT_NE(p.find("Relação Compra Gado por Período"), std::string::npos);
        EXPECT_NE(p.find("01 - FRIGORIFICO MODELO"), std::string::npos);
        EXPECT_NE(p.find("Valor Total Nota"), std::string::npos);
        EXPECT_NE(p.find("VELTRANA Software"), std::string::npos);
        EXPECT_NE(p.find("ZEPRA"), std::string::npos);
        EXPECT_NE(p.find("01/07/2025 8:30"), std::string::npos);
    }
    EXPECT_NE(p1.find("PECUARISTA 0"), std::string::npos);
    EXPECT_NE(p1.find("50082"), std::string::npos);
    EXPECT_EQ(p1.find("50083"), std::string::npos);
    EXPECT_NE(p2.find("50083"), std::string::npos);
    EXPECT_EQ(p1.find("TOTAL"), std::string::npos);
    EXPECT_NE(p2.find("TOTAL"), std::string::npos);
    EXPECT_NE(p2.find("50.737,50"), std::string::npos);
    std::string fonts = Shell("pdffonts '" + file.string() + "'");
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    std::istringstream lines(fonts);
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, std::regex(R"(\s(yes|no)\s+(yes|no)\s+(yes|no)\s)"))) continue;
        ++listed;
        EXPECT_EQ(m[1], "yes") << "not embedded: " << line;
    }
    EXPECT_GE(listed, 3);
    // A4 portrait
    EXPECT_NE(Shell("pdfinfo '" + file.string() + "'").find("595 x 842 pts"), std::string::npos);
}

TEST_F(Devices, ReportPrintOnThePdfDeviceUsesItsFileName) {
    Build(3);
    layout.Report.DeviceType = "PDFFile";
    layout.Report.OutputFileName = (dir / "x.pdf").string();
    layout.Report.Print();
    EXPECT_EQ(PdfPages(dir / "x.pdf"), 1);
    layout.Report.DeviceType = "Fax";
    EXPECT_THROW(layout.Report.Print(), rtl::EInvalidArgument);
}

TEST_F(Devices, UnwritablePdfRaisesAndAFailingReportLeavesNoFile) {
    Build(3);
    try {
        PrintToPdf(layout.Report, (dir / "missing" / "r.pdf").string());
        FAIL();
    } catch (const EPdfWriteError& e) {
        // In the module's words, from the one table of causes.
        EXPECT_EQ(e.Message, "A pasta \"" + (dir / "missing").string() + "\" não existe.");
        EXPECT_EQ(e.Cause, ENOENT);
    }
    // a row that cannot be read on the second page aborts the report
    class Failing : public TMemoryRowSource {
    public:
        using TMemoryRowSource::TMemoryRowSource;
        rtl::Variant FieldValue(const std::string& f) const override {
            if (++reads > 12 * 90)
                throw rtl::EDatabaseError("ORA-03113: end-of-file on communication channel");
            return TMemoryRowSource::FieldValue(f);
        }
        mutable int reads = 0;
    };
    std::vector<std::string> cols;
    for (auto& c : sample::kColumns)
        cols.push_back(c.Field);
    Failing failing(cols);
    for (int i = 0; i < 200; ++i)
        sample::AddRow(failing, i);
    layout.Pipeline.SetSource(&failing);
    fs::path file = dir / "partial.pdf";
    EXPECT_THROW(PrintToPdf(layout.Report, file.string()), rtl::EDatabaseError);
    EXPECT_FALSE(fs::exists(file));
}

// A PDF the disk does not take in full is an error naming the cause and leaves no file, wherever
// the writes stop: at the first bytes, midway, or in the last bytes flushed when the file closes.
TEST_F(Devices, PdfThatCannotBeWrittenInFullRaisesAndLeavesNoFile) {
    Build(300);
    size_t total = 0;
    SetPdfFileWrite([&](int fd, const char* data, unsigned long n) -> long {
        total += n;
        return ::write(fd, data, n);
    });
    const fs::path whole = dir / "whole.pdf";
    EXPECT_EQ(PrintToPdf(layout.Report, whole.string()), 4);
    ASSERT_EQ(fs::file_size(whole), total);
    EXPECT_EQ(PdfPages(whole), 4);

    struct Case {
        size_t room;
        int cause;
    } cases[] = {{0, ENOSPC}, {total / 2, ENOSPC}, {total - 1, ENOSPC}, {total / 3, EIO}};
    for (const Case& c : cases) {
        size_t written = 0;
        SetPdfFileWrite([&](int fd, const char* data, unsigned long n) -> long {
            if (written + n > c.room) {
                // what a filling disk does: the room that is left, then the error
                const size_t part = c.room - written;
                if (part == 0) {
                    errno = c.cause;
                    return -1;
                }
                n = part;
            }
            written += n;
            return ::write(fd, data, n);
        });
        const fs::path file = dir / "cut.pdf";
        try {
            PrintToPdf(layout.Report, file.string());
            ADD_FAILURE() << "no error with room for " << c.room << " of " << total;
        } catch (const EPdfWriteError& e) {
            EXPECT_EQ(e.Cause, c.cause) << c.room;
            EXPECT_EQ(e.Message, rtl::WriteCauseText(c.cause, file.string(), file.string()));
        }
        EXPECT_FALSE(fs::exists(file)) << c.room;
    }
    SetPdfFileWrite(nullptr);
}

// A PDF that meets the process's file-size limit (an export or a print into a file under ulimit -f, or a
// service's LimitFSIZE=) is a file too large: not the end of the process by SIGXFSZ, no file left, SIGXFSZ
// as it was.
TEST_F(Devices, PdfBeyondTheFileSizeLimitIsAFileTooLarge) {
    Build(300);
    const fs::path file = dir / "big.pdf";
    const auto left = [&] {
        std::string l;
        for (const auto& e : fs::directory_iterator(dir))
            l += e.path().string() + " ";
        return l;
    };
    EXPECT_FAILS_AT_FILE_SIZE_LIMIT(
        16384, [&] { PrintToPdf(layout.Report, file.string()); },
        rtl::WriteCauseText(EFBIG, file.string(), file.string()), left);
}

// Texts of digits and the signs of numbers and dates, measured from their glyphs, against the same
// texts put through the shaper: the advance and the outlines' reach exactly, the ink always holding
// the shaper's and at most a hair wider (which can only ever cut a text a hair too soon).
// Texts with other characters are shaped either way.
TEST_F(Devices, QuickGlyphMeasuresAgreeWithTheShaper) {
    auto quick = CreateQtMeasurer(true), shaped = CreateQtMeasurer(false);
    std::vector<std::string> texts = {"28/01/2024 14:32:10",
                                      "123.456.789,25",
                                      "-0,50",
                                      "(11) 99999-0000",
                                      "100%",
                                      "1",
                                      " ",
                                      "  7  ",
                                      "11111111",
                                      "+55 (011) 4/5",
                                      "ANA 12",
                                      "Sítio 3",
                                      "1º",
                                      "R$ 1.234,56"};
    const char set[] = " 0123456789/:.,-+()%";
    unsigned seed = 7;
    for (int n = 0; n < 300; ++n) {
        std::string t;
        for (int len = 1 + n % 30; len > 0; --len) {
            seed = seed * 1664525u + 1013904223u;
            t += set[(seed >> 20) % (sizeof(set) - 1)];
        }
        texts.push_back(t);
    }
    const double hair = 2 * 25.4 / 1200 + 1e-9; // two pixels of the 1200 dpi measuring surface
    for (const char* name : {"Arial", "Times New Roman", "Courier New", "Verdana"})
        for (double size : {5.0, 6.0, 10.0, 16.0})
            for (int style = 0; style < 4; ++style) {
                TReportFont f;
                f.Name = name, f.Size = size, f.Bold = style & 1, f.Italic = style & 2;
                for (const std::string& t : texts) {
                    const std::string where = std::string(name) + " " + std::to_string(size) + " " +
                                              std::to_string(style) + " \"" + t + "\"";
                    const auto a = quick->Extent(f, t), b = shaped->Extent(f, t);
                    ASSERT_EQ(a.Advance, b.Advance) << where;
                    ASSERT_EQ(quick->TextWidth(f, t), b.Advance) << where;
                    ASSERT_LE(a.Ink.Left, b.Ink.Left) << where;
                    ASSERT_GE(a.Ink.Left, b.Ink.Left - hair) << where;
                    ASSERT_GE(a.Ink.Right, b.Ink.Right) << where;
                    ASSERT_LE(a.Ink.Right, b.Ink.Right + hair) << where;
                    ASSERT_EQ(a.Ink.Top, b.Ink.Top) << where;
                    ASSERT_EQ(a.Ink.Bottom, b.Ink.Bottom) << where;
                    ASSERT_EQ(a.OutlineTop, b.OutlineTop) << where;
                    ASSERT_EQ(a.OutlineBottom, b.OutlineBottom) << where;
                }
            }
}

// Cut texts are cut only where they overflow their box: the page model marks just those, and the
// pages look exactly as they did when every cut text was clipped.
TEST_F(Devices, OnlyOverflowingTextsAreClippedAndThePagesLookTheSame) {
    TMemoryRowSource rows({"TEXTO", "VALOR"});
    const std::vector<std::pair<std::string, bool>> texts = {
        {"Ana", false},
        {"MARIA APARECIDA DOS SANTOS", true}, // wider than the 20 mm box
        {"Sítio São João", false},
        {"WWWWWWWWWWWW", true},
        {"", false},
    };
    for (size_t i = 0; i < texts.size(); ++i)
        rows.AddRow({rtl::Variant(texts[i].first), rtl::Variant(i % 2 ? 123456789.25 : 12.5)});
    TppDBPipeline pipeline;
    pipeline.SetSource(&rows);
    TppReport r;
    r.DataPipeline = &pipeline;
    TppBand& d = r.Detail();
    d.Height = 6;
    auto cell = [&](const char* field, double left, double width, double height, TAlignment a, bool italic) {
        auto& t = d.Add<TppDBText>(std::string("t") + std::to_string(d.Components().size()));
        t.DataField = field;
        t.Left = left, t.Top = 0.5, t.Width = width, t.Height = height;
        t.Font.Size = 6;
        t.Font.Italic = italic;
        t.Alignment = a;
        t.Clip = true;
        return &t;
    };
    TppDBText* name = cell("TEXTO", 0, 20, 2.8, TAlignment::taLeftJustify, false);
    TppDBText* nameItalic = cell("TEXTO", 22, 20, 2.8, TAlignment::taLeftJustify, true);
    TppDBText* value = cell("VALOR", 45, 10, 2.8, TAlignment::taRightJustify, false);
    value->DisplayFormat = "#,0.00;-#,0.00"; // "123.456.789,25" is wider than 10 mm, "12,50" is not
    TppDBText* flat = cell("TEXTO", 60, 40, 1.2, TAlignment::taLeftJustify, false); // lower than its line
    auto& free = d.Add<TppDBText>("free");                                          // never cut: stays so
    free.DataField = "TEXTO";
    free.Left = 110, free.Width = 5, free.Height = 2.8;
    // Drawn after the cells and over them: a label with a background on the second name column, a
    // filled box on the first.
    auto& over = d.Add<TppLabel>("over");
    over.Caption = "x";
    over.Left = 30, over.Top = 0, over.Width = 4, over.Height = 3.3, over.Color = clGray;
    auto& cover = d.Add<TppShape>("cover");
    cover.Left = 12, cover.Top = 1, cover.Width = 3, cover.Height = 1.5, cover.PenWidth = 0;
    cover.Brush = clSilver;

    std::vector<TPage> pages = PreparePages(r);
    ASSERT_EQ(pages.size(), 1u);
    const auto shown = pages[0].Texts();
    size_t row = 0;
    double lastY = -1;
    for (const TPageText* t : shown) {
        if (t->Y > lastY + 1e-6 && lastY >= 0) ++row;
        lastY = t->Y;
        const bool overflows = texts[row].second;
        const double left = t->X - r.PrinterSetup.MarginLeft;
        const std::string where = t->Text + " at " + std::to_string(left);
        if (std::abs(left - name->Left) < 1e-6)
            EXPECT_EQ(t->Clip, overflows) << where;
        else if (std::abs(left - nameItalic->Left) < 1e-6) // an italic capital leans out at the left
            EXPECT_EQ(t->Clip, overflows || t->Text == "Ana") << where;
        else if (std::abs(left - value->Left) < 1e-6)
            EXPECT_EQ(t->Clip, row % 2 == 1) << where;
        else if (std::abs(left - flat->Left) < 1e-6)
            EXPECT_EQ(t->Clip, !t->Text.empty()) << where;
        else
            EXPECT_FALSE(t->Clip) << where;
    }
    EXPECT_EQ(row, texts.size() - 1);

    // Cut texts whose outlines stay inside their box's height are drawn a column at a time under one
    // clip; here the two name columns and the values are (the low box's texts are not).
    int sidesOnly = 0;
    for (const TPageText* t : shown)
        sidesOnly += t->Clip && t->InkBottom >= t->InkTop && t->InkTop > 0.1 && t->InkBottom < t->H - 0.1;
    EXPECT_GE(sidesOnly, 5);
    // As every cut text used to be drawn: each under a clip of its own.
    TPage before = pages[0];
    for (TPageItem& item : before.Items)
        if (auto* t = std::get_if<TPageText>(&item)) {
            t->Clip = t->X - r.PrinterSetup.MarginLeft < 105;
            t->InkTop = 0, t->InkBottom = -1;
        }
    for (double dpi : {96.0, 300.0}) {
        QImage a = RenderPageImage(before, dpi), b = RenderPageImage(pages[0], dpi);
        if (a == b) continue;
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++n;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        EXPECT_EQ(n, 0) << dpi << " dpi, pixels " << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

// One-line texts drawn from their glyphs, laid out once for a run of pages, make the same PDF pages
// as the painter's own text drawing: numbers put together from their glyphs, other texts as laid
// out, in every alignment and under a column's clip; texts the painter must lay out itself (controls,
// right to left, underlined, wrapped) are left to it.
TEST_F(Devices, TextsDrawnFromTheirGlyphsMakeTheSamePdfPages) {
    TPage page;
    TReportFont small, bold, italic, underlined;
    small.Size = 6, bold.Size = 10, bold.Bold = true, italic.Size = 7, italic.Italic = true;
    underlined.Size = 8, underlined.Underline = true;
    for (const TReportFont& f : {small, bold, italic, underlined})
        page.Fonts.push_back(f);
    struct Case {
        std::string text;
        int font;
        TAlignment align;
        bool ownGlyphs; // drawn from the kept glyphs
        bool clip = false, wrap = false;
    };
    const TAlignment L = TAlignment::taLeftJustify, R = TAlignment::taRightJustify, C = TAlignment::taCenter;
    const std::vector<Case> cases = {
        {"1.234.567,89", 0, R, true},
        {"16/01/2024 14:32:10", 0, L, true},
        {"(11) 99999-0000", 2, C, true},
        {"-0,50", 1, R, true},
        {"Fazenda Água Limpa II", 0, L, true},
        {"Relação Compra Gado por Período", 1, R, true},
        {"AVista Fiação", 2, C, true},
        {"ab  ", 0, R, true},                             // trailing blanks count in its advance
        {"MARIA APARECIDA DOS SANTOS", 0, L, true, true}, // cut at its box
        {"x\ty", 0, L, false},
        {"\u05e9\u05dc\u05d5\u05dd 12", 0, R, false},
        {"Sublinhado 123", 3, L, false},
        {"um texto que se parte em linhas", 0, L, false, false, true},
    };
    double y = 10;
    int own = 0;
    for (const Case& c : cases) {
        TPageText t;
        t.X = 20, t.Y = y, t.W = c.clip ? 15 : 60, t.H = c.wrap ? 8 : 3;
        t.Text = c.text, t.Font = c.font, t.Alignment = c.align, t.Clip = c.clip, t.WordWrap = c.wrap;
        if (c.clip) t.InkTop = 0.5, t.InkBottom = 2.5;
        page.Items.push_back(t);
        y += t.H + 1;
        own += c.ownGlyphs;
    }
    auto write = [&](const fs::path& file, TRunCache* shaped) {
        QPdfWriter w(QString::fromStdString(file.string()));
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        for (int n = 0; n < 2; ++n) { // the second page's texts come from the first's
            if (n) w.newPage();
            RenderPage(p, page, w.resolution() / 25.4, {}, shaped);
        }
    };
    TRunCache shaped;
    write(dir / "glyphs.pdf", &shaped);
    write(dir / "painter.pdf", nullptr);
    EXPECT_EQ(shaped.Drawn(), 2 * own);
    EXPECT_EQ(PdfText(dir / "glyphs.pdf"), PdfText(dir / "painter.pdf"));
    EXPECT_NE(PdfText(dir / "glyphs.pdf", 2).find("Fazenda Água Limpa II"), std::string::npos);
    for (const char* f : {"glyphs", "painter"})
        Shell("pdftoppm -r 200 '" + (dir / f).string() + ".pdf' '" + (dir / f).string() + "'");
    for (const char* n : {"-1.ppm", "-2.ppm"}) {
        std::ifstream a(dir / ("glyphs" + std::string(n)), std::ios::binary),
            b(dir / ("painter" + std::string(n)), std::ios::binary);
        const std::string pa((std::istreambuf_iterator<char>(a)), {}),
            pb((std::istreambuf_iterator<char>(b)), {});
        ASSERT_FALSE(pa.empty()) << n;
        EXPECT_TRUE(pa == pb) << "page" << n << " differs";
    }
}

// A picture the header draws anew on every page (the report's logo, read again for each one) is held
// once by the PDF file; a picture that differs in one pixel is held on its own, and each page still
// shows its own picture.
TEST_F(Devices, PictureDrawnAnewOnEveryPageIsHeldOnceInThePdf) {
    Build(300);
    const QImage logo = layout.Logo->Picture;
    QImage other = logo.copy();
    other.setPixel(5, 5, qRgb(255, 0, 0));
    int page = 0;
    layout.Report.Header().BeforePrint = [&](bool&) {
        ++page;
        layout.Logo->Picture = page == 3 ? other.copy() : logo.copy();
    };
    const fs::path file = dir / "logo.pdf";
    ASSERT_EQ(PrintToPdf(layout.Report, file.string()), 4);
    // pdfimages -list: a row a picture drawn (page, ..., object number, ...), after two heading lines.
    std::istringstream rows(Shell("pdfimages -list '" + file.string() + "'"));
    std::map<int, std::string> objectOfPage;
    std::set<std::string> objects;
    int listed = 0;
    for (std::string line; std::getline(rows, line);) {
        std::istringstream f(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(f), {}};
        if (w.size() < 12 || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
        ++listed;
        objectOfPage[std::stoi(w[0])] = w[10];
        objects.insert(w[10]);
    }
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(objectOfPage[1], objectOfPage[2]);
    EXPECT_EQ(objectOfPage[1], objectOfPage[4]);
    EXPECT_NE(objectOfPage[1], objectOfPage[3]);
}

// The same layout on the three devices: same page count, same texts on printer and PDF, and a
// screen page that is drawn (not blank) at the zoom in effect.
TEST_F(Devices, ScreenPrinterAndPdfShowTheSamePages) {
    Build(180);
    fs::path pdf = dir / "pdf.pdf", printed = dir / "printer.pdf";
    PrintToPdf(layout.Report, pdf.string());

    int dialogs = 0;
    SetPrintDialog([&](QPrinter& p) {
        ++dialogs;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(printed.string()));
        return true;
    });
    layout.Report.DeviceType = "printer";
    layout.Report.Print();
    EXPECT_EQ(dialogs, 1);

    TppViewer viewer;
    viewer.resize(800, 600);
    viewer.SetReport(&layout.Report);
    viewer.PrintToDevices();
    EXPECT_EQ(viewer.PageCount(), 3);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_EQ(PdfPages(printed), 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(PdfText(pdf, p), PdfText(printed, p)) << "page " << p;

    viewer.SetZoomPercentage(100);
    QImage img = viewer.PageImage();
    EXPECT_NEAR(img.width(), 210 / 25.4 * viewer.logicalDpiX(), 2);
    int dark = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500);

    // the viewer's print honours a cancelled dialog
    SetPrintDialog([&](QPrinter&) { return false; });
    fs::remove(printed);
    viewer.Print();
    EXPECT_FALSE(fs::exists(printed));
    SetPrintDialog(nullptr);
}

TEST_F(Devices, PrinterPrintsOnlyThePageRangeChosen) {
    Build(180);
    fs::path printed = dir / "range.pdf";
    QPrinter printer(QPrinter::HighResolution);
    SetupPrinter(layout.Report, printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed.string()));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 2);
    PrintToPrinter(layout.Report, printer);
    ASSERT_EQ(PdfPages(printed), 1);
    std::string text = PdfText(printed);
    EXPECT_NE(text.find("50083"), std::string::npos);
    EXPECT_EQ(text.find("50082"), std::string::npos);
    EXPECT_EQ(text.find("50166"), std::string::npos);
}

// A print on a printer of the system is a job the spooler is asked about: a queue that accepts it
// prints every page; one that takes no jobs and one removed are refused at once, naming the printer,
// and leave no job behind; with no spooler where it is named, it is told as none there.
TEST_F(Devices, PrintOnAQueueIsDoneOrRefusedNamingThePrinter) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    const SpoolerUnnamedAtEnd restore;
    cups.Install("zp-aceita");
    ASSERT_TRUE(cups.AddTestQueues()) << cups.Log();
    Build(180);
    auto print = [&](const std::string& queue) {
        layout.Report.PrinterSetup.PrinterName = queue;
        QPrinter printer(QPrinter::HighResolution);
        SetupPrinter(layout.Report, printer);
        return PrintToPrinter(layout.Report, printer);
    };

    EXPECT_EQ(print("zp-aceita"), 3);
    EXPECT_EQ(cups.CompletedJobs("zp-aceita"), 1) << cups.Log();
    EXPECT_GT(fs::file_size(cups.Output("zp-aceita")), 0u) << "nothing reached the printer";

    const struct {
        const char* queue;
        TPrintRefusal why;
    } refused[] = {{"zp-recusa", TPrintRefusal::NotAccepting}, {"zp-removida", TPrintRefusal::Missing}};
    for (const auto& c : refused) {
        const int jobs = cups.AllJobs();
        try {
            print(c.queue);
            ADD_FAILURE() << c.queue << ": printed";
        } catch (const EPrintRefused& e) {
            EXPECT_EQ(e.Why, c.why) << c.queue << ": " << e.Message;
            EXPECT_EQ(e.Message, RefusalText(c.why, c.queue));
            EXPECT_NE(e.Message.find(std::string("\"") + c.queue + "\""), std::string::npos) << e.Message;
        }
        EXPECT_EQ(cups.AllJobs(), jobs) << c.queue << ": a job was left";
    }

    // No spooler where it is named.
    ::setenv("CUPS_SERVER", (dir / "nenhum.sock").c_str(), 1);
    cupsSetServer(nullptr);
    try {
        print("zp-aceita");
        ADD_FAILURE() << "printed without a spooler";
    } catch (const EPrintRefused& e) {
        EXPECT_EQ(e.Message, RefusalText(TPrintRefusal::NoSpooler, "zp-aceita"));
    }
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

// A spooler that takes the connection and never answers (a hung one, or one behind a proxy) is asked
// within a bound before Qt's print support asks it anything: the report's print and the viewer's, with
// the dialog or without, a printer named or none, end refused as a service that does not answer (the
// test ends, within ctest's guard) and no dialog opens; the spooler is told silent, its queues none.
TEST_F(Devices, SpoolerThatNeverAnswersIsToldNotWaitedOn) {
    printserver::Silent hung;
    ASSERT_TRUE(hung.Valid());
    Build(10);
    ::setenv("CUPS_SERVER", hung.Socket().c_str(), 1);
    cupsSetServer(nullptr);
    struct Restore {
        ~Restore() {
            SetPrintDialog(nullptr);
            ::unsetenv("CUPS_SERVER");
            ::unsetenv("PRINTER");
            cupsSetServer(nullptr);
        }
    } restore;
    int dialogs = 0;
    SetPrintDialog([&](QPrinter&) { return ++dialogs, true; });
    EXPECT_EQ(AskSpooler().State, TSpoolerState::Silent);
    EXPECT_TRUE(SpoolerQueues().empty());
    TppViewer viewer;
    viewer.SetReport(&layout.Report);
    layout.Report.DeviceType = "Printer";
    const struct {
        const char* named; // PRINTER
        bool dialog;
    } cases[] = {{"zp-aceita", true}, {"", false}};
    for (const auto& c : cases) {
        c.named[0] ? ::setenv("PRINTER", c.named, 1) : ::unsetenv("PRINTER");
        layout.Report.ShowPrintDialog = c.dialog;
        const std::string where = std::string(c.named) + (c.dialog ? " (dialog)" : "");
        for (const auto& print : {std::function<void()>([&] { layout.Report.Print(); }),
                                  std::function<void()>([&] { viewer.Print(); })})
            try {
                print();
                ADD_FAILURE() << where << ": printed";
            } catch (const EPrintRefused& e) {
                EXPECT_EQ(e.Why, TPrintRefusal::NoService) << where;
                EXPECT_EQ(e.Message, RefusalText(TPrintRefusal::NoService, c.named)) << where;
            }
    }
    EXPECT_EQ(dialogs, 0) << "the dialog opened on a spooler that does not answer";
}

// A spooler that stops answering at any point of a print no dialog is shown for (a proxy that forwards
// the first N requests, N from 1 to 30, and then holds every connection) is told within the bound: a
// print that got every answer it needed is done, and any other is refused as a service that did not
// answer, naming the printer, with nothing printed. No printer of Qt's asks the print library on its
// own: a report that shows no dialog and one whose host says that no one is at the dialog alike (the
// guard ends the test when a print outlives the bound).
TEST_F(Devices, SpoolerThatStopsMidWayIsToldWithinTheBound) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    ASSERT_TRUE(cups.AddQueue("zp-aceita")) << cups.Log();
    Build(10);
    layout.Report.DeviceType = "Printer";
    const SpoolerUnnamedAtEnd restore;
    struct Restore {
        ~Restore() { qApp->setProperty(kNoPrintDialog, QVariant()); }
    } host;
    ::setenv("PRINTER", "zp-aceita", 1);
    ::setenv("LPDEST", "zp-aceita", 1);
    int printed = 0, refused = 0;
    for (int answered = 1; answered <= 30; ++answered) {
        printserver::Holding proxy(cups.Socket(), answered);
        ASSERT_TRUE(proxy.Valid());
        ::setenv("CUPS_SERVER", proxy.Socket().c_str(), 1);
        cupsSetServer(nullptr);
        const bool host = answered % 2 == 0;
        layout.Report.ShowPrintDialog = host;
        qApp->setProperty(kNoPrintDialog, host);
        const std::string what = "after " + std::to_string(answered) + " answers" + (host ? " (host)" : "");
        printserver::Deadline guard(4 * kSpoolerWaitSeconds, what);
        try {
            EXPECT_EQ(PrintOnPrinter(layout.Report), 1) << what;
            ++printed;
        } catch (const EPrintRefused& e) {
            ++refused;
            EXPECT_EQ(e.Message, RefusalText(TPrintRefusal::NoService, "zp-aceita")) << what;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(printed, 0);
    // Every print done reached the printer, and none refused did.
    EXPECT_EQ(cups.CompletedJobs("zp-aceita", printed), printed) << cups.Log();
    EXPECT_EQ(cups.CompletedJobs("zp-aceita", printed + 1), printed) << "a print refused was printed";
}

// In the window Qt's print dialog asks the print library as it opens, but once it is accepted nothing
// asks the spooler but the module's bounded connections (what the user changed in it is told without
// another printer made): a spooler that stops answering as the user accepts the dialog, as it opened
// or with another printer chosen in it, is told within the bound as one that did not answer, naming the
// printer, and nothing is printed.
TEST_F(Devices, AfterThePrintDialogOnlyTheModuleAsksTheSpooler) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    ASSERT_TRUE(cups.AddQueue("zp-aceita") && cups.AddQueue("zp-outra")) << cups.Log();
    const SpoolerUnnamedAtEnd restore;
    ::setenv("PRINTER", "zp-aceita", 1);
    ::setenv("LPDEST", "zp-aceita", 1);
    Build(10);
    layout.Report.DeviceType = "Printer";
    layout.Report.ShowPrintDialog = true;
    // The dialog accepted as it opens, or once the user chose another printer in it.
    for (const std::string chosen : {"", "zp-outra"}) {
        printserver::Holding proxy(cups.Socket(), 1 << 20);
        ASSERT_TRUE(proxy.Valid());
        ::setenv("CUPS_SERVER", proxy.Socket().c_str(), 1);
        cupsSetServer(nullptr);
        bool picked = chosen.empty();
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            if (!picked) {
                for (QComboBox* c : d->findChildren<QComboBox*>(QStringLiteral("printers"))) {
                    const int i = c->findText(QString::fromStdString(chosen));
                    c->setCurrentIndex(i);
                    emit c->activated(i);
                }
                picked = true;
                return;
            }
            answer.stop();
            proxy.Hold();
            d->accept();
        });
        answer.start(20);
        printserver::Deadline guard(60, "the print after its dialog " + chosen);
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        try {
            PrintOnPrinter(layout.Report);
            ADD_FAILURE() << chosen << ": printed on a spooler that stopped answering";
        } catch (const EPrintRefused& e) {
            EXPECT_EQ(e.Message,
                      RefusalText(TPrintRefusal::NoService, chosen.empty() ? "zp-aceita" : chosen));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4 * kSpoolerWaitSeconds))
            << chosen;
    }
    EXPECT_EQ(cups.CompletedJobs("zp-aceita", 0), 0);
    EXPECT_EQ(cups.CompletedJobs("zp-outra", 0), 0);
}

// Where nothing listens at the spooler's place (a closed port, a socket file with no listener, no
// socket file, a host name that does not resolve) the spooler is told as none running there, naming the
// place, not as one that did not answer; the print is refused so, with a printer named or none.
TEST_F(Devices, SpoolerWhereNoneRunsIsToldAsNone) {
    Build(3);
    layout.Report.DeviceType = "Printer";
    layout.Report.ShowPrintDialog = false;
    const SpoolerUnnamedAtEnd restore;
    ::unsetenv("LPDEST");
    // A port nothing listens on: one the kernel gave and took back.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_TRUE(::bind(tcp, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    ::close(tcp);
    const std::string port = std::to_string(ntohs(address.sin_port));
    // A socket file whose listener is gone.
    const std::string dead = (dir / "morto.sock").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::strncpy(local.sun_path, dead.c_str(), sizeof local.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ::close(listener);
    const struct {
        std::string server, place; // CUPS_SERVER, and where the text says none runs
    } cases[] = {
        {"127.0.0.1:" + port, "127.0.0.1:" + port},
        {dead, dead},
        {(dir / "nenhum.sock").string(), (dir / "nenhum.sock").string()},
        {"nohost.invalid", "nohost.invalid:" + std::to_string(ippPort())},
        {"nohost.invalid:8631", "nohost.invalid:8631"},
    };
    for (const auto& c : cases) {
        ::setenv("CUPS_SERVER", c.server.c_str(), 1);
        cupsSetServer(nullptr);
        EXPECT_EQ(AskSpooler().State, TSpoolerState::Absent) << c.server;
        for (const char* named : {"zp-aceita", ""}) {
            named[0] ? ::setenv("PRINTER", named, 1) : ::unsetenv("PRINTER");
            try {
                layout.Report.Print();
                ADD_FAILURE() << c.server << ": printed";
            } catch (const EPrintRefused& e) {
                EXPECT_EQ(e.Message, "Nenhum serviço de impressão atende em \"" + c.place + "\"; o relatório não foi " +
                                         (named[0] ? "enviado à impressora \"zp-aceita\"." : "impresso."))
                    << c.server;
            }
        }
    }
}

// A spooler reached by TCP that asks a user and password: the module's asks and a print no one is at
// the dialog for (the report shows none, or the host says that no one is there) answer none, so the print
// is refused as the printer asking for authentication, naming it, and the host's password callback of
// the thread is neither asked nor replaced; in the window that callback (Qt's password dialog, which the
// host's stands for here) is the one asked. Nothing is printed.
TEST_F(Devices, APasswordIsAskedOnlyInTheWindowAndNeverOfTheModulesOwn) {
    printserver::Server cups({.Tcp = true});
    ZP_NEED_PRINT_SERVER(cups);
    printserver::Server closed({.Tcp = true, .AllAuthed = true});
    ZP_NEED_PRINT_SERVER(closed);
    ASSERT_TRUE(cups.AddQueue("zp-senha", printserver::Server::kAuthed)) << cups.Log();
    const SpoolerUnnamedAtEnd restore;
    ::setenv("PRINTER", "zp-senha", 1);
    ::setenv("LPDEST", "zp-senha", 1);
    Build(3);
    layout.Report.DeviceType = "Printer";
    // Qt's print support sets its callback on the thread that makes the first printer of Qt's: the
    // host's goes over it, and the print library's own is put back at the end.
    { const QPrinter loaded; }
    int asked = 0;
    cupsSetPasswordCB2(
        [](const char*, http_t*, const char*, const char*, void* count) -> const char* {
            ++*static_cast<int*>(count);
            return nullptr;
        },
        &asked);
    struct Restore {
        ~Restore() {
            cupsSetPasswordCB2(nullptr, nullptr);
            SetPrintDialog(nullptr);
            qApp->setProperty(kNoPrintDialog, QVariant());
        }
    } host;
    SetPrintDialog([](QPrinter&) { return true; });
    auto refused = [&](const std::string& what) {
        try {
            PrintOnPrinter(layout.Report);
            ADD_FAILURE() << what << ": printed";
        } catch (const EPrintRefused& e) {
            EXPECT_EQ(e.Why, TPrintRefusal::Authentication) << what << ": " << e.Message;
            EXPECT_EQ(e.Message, RefusalText(TPrintRefusal::Authentication, "zp-senha")) << what;
        }
    };
    const struct {
        const printserver::Server& spooler;
        bool dialog, noOneThere;
        const char* what;
    } unattended[] = {{cups, false, false, "no dialog"},
                      {cups, true, true, "no one at the dialog"},
                      {closed, false, false, "every request asks"}};
    for (const auto& c : unattended) {
        ::setenv("CUPS_SERVER", c.spooler.Address().c_str(), 1);
        cupsSetServer(nullptr);
        layout.Report.ShowPrintDialog = c.dialog;
        qApp->setProperty(kNoPrintDialog, c.noOneThere);
        refused(c.what);
        EXPECT_EQ(asked, 0) << c.what << ": the host's callback was asked";
    }
    EXPECT_NE(AskSpooler().State, TSpoolerState::Answers);
    EXPECT_TRUE(SpoolerQueues().empty());
    EXPECT_EQ(asked, 0) << "the host's callback was asked for the spooler's default or queues";

    ::setenv("CUPS_SERVER", cups.Address().c_str(), 1);
    cupsSetServer(nullptr);
    layout.Report.ShowPrintDialog = true;
    qApp->setProperty(kNoPrintDialog, false);
    refused("in the window");
    EXPECT_GT(asked, 0) << "the thread's callback was not asked in the window";
    EXPECT_FALSE(fs::exists(cups.Output("zp-senha"))) << "printed";
}

// The printer a report that names none asks for is the user's default as lp reads it (LPDEST, PRINTER,
// the user's lpoptions, the spooler's lpoptions, each over the next): one the spooler does not have is
// refused naming it, and no job reaches the spooler's own default (zp-aceita), whether the print dialog
// is accepted as it opens or not shown; a printer the user chooses in the dialog is taken. Only when
// nothing names one does the spooler's default print it, and with none either the print is refused.
TEST_F(Devices, PrinterTheUserNamedIsAskedForAndNeverReplaced) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    cups.Install("");
    ASSERT_TRUE(cups.AddTestQueues() && cups.AddQueue("zp-outra") && cups.SetDefault("zp-aceita")) << cups.Log();
    Build(10);
    // The dialog accepted once it shows, after `choose` (when given) picked a printer in it (`quietly`:
    // its list set without the signal of a click).
    auto print = [&](bool dialog, const QString& choose = {}, bool quietly = false) {
        QPrinter printer(QPrinter::HighResolution);
        const std::string asked = SetupPrinter(layout.Report, printer);
        if (dialog) {
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                if (!d) return;
                answer.stop();
                if (!choose.isEmpty())
                    for (QComboBox* c : d->findChildren<QComboBox*>(QStringLiteral("printers"))) {
                        const int i = c->findText(choose);
                        c->setCurrentIndex(i);
                        if (!quietly) emit c->activated(i);
                    }
                d->accept();
            });
            answer.start(20);
            EXPECT_TRUE(ExecutePrintDialog(printer, asked));
        }
        return PrintToPrinter(layout.Report, printer);
    };
    std::map<std::string, int> done;
    const struct {
        const char* printer;
        const char* lpdest;
        const char* userDefault;   // in ~/.cups/lpoptions
        const char* systemDefault; // in the spooler's lpoptions
        const char* asked;         // the printer printed on, or refused as missing
        bool missing;
    } cases[] = {
        {"zp-removida", "", "", "", "zp-removida", true},
        {"zp-outra", "zp-removida", "", "", "zp-removida", true},
        {"zp-removida/copia", "", "", "", "zp-removida", true},
        {"lp", "", "zp-removida", "zp-outra", "zp-removida", true},
        {"", "", "", "zp-removida/copia", "zp-removida", true},
        {"zp-nunca-instalada", "", "", "", "zp-nunca-instalada", true},
        {"zp-outra", "", "zp-removida", "", "zp-outra", false},
        {"", "", "zp-outra", "zp-removida", "zp-outra", false},
        {"", "", "", "", "zp-aceita", false},
    };
    for (const auto& c : cases)
        for (const bool dialog : {false, true}) {
            const std::string where = std::string(c.printer) + " " + c.lpdest + " " + c.userDefault + " " +
                                      c.systemDefault + (dialog ? " (dialog)" : "");
            printserver::Naming naming(cups, c.printer, c.lpdest);
            cups.RemoveLpoptions();
            if (*c.userDefault) cups.Lpoptions(true, c.userDefault);
            if (*c.systemDefault) cups.Lpoptions(false, c.systemDefault);
            const int jobs = cups.AllJobs();
            try {
                EXPECT_EQ(print(dialog), 1) << where;
                EXPECT_FALSE(c.missing) << where << ": printed";
                ++done[c.asked];
            } catch (const EPrintRefused& e) {
                EXPECT_TRUE(c.missing) << where << ": " << e.Message;
                EXPECT_EQ(e.Message, RefusalText(TPrintRefusal::Missing, c.asked)) << where;
                EXPECT_EQ(cups.AllJobs(), jobs) << where << ": a job was sent";
            }
        }
    for (const auto& [queue, jobs] : done)
        EXPECT_EQ(cups.CompletedJobs(queue, jobs), jobs) << queue << "\n" << cups.Log();
    EXPECT_EQ(cups.CompletedJobs("zp-aceita", 2), 2) << "a printer named was replaced by the default";

    // A printer chosen in the dialog replaces the one asked for, however the dialog's widgets tell the
    // choice (here the list set as another release's dialog or an assistive tool may set it, without
    // the signal a click gives).
    for (const bool quietly : {false, true}) {
        printserver::Naming naming(cups, "zp-removida");
        cups.RemoveLpoptions();
        EXPECT_EQ(print(true, QStringLiteral("zp-outra"), quietly), 1) << quietly;
        ++done["zp-outra"];
        EXPECT_EQ(cups.CompletedJobs("zp-outra", done["zp-outra"]), done["zp-outra"]) << quietly << cups.Log();
    }
    // Nothing named and no default on the spooler: refused, not printed on the first printer listed.
    ASSERT_TRUE(cups.Remove("zp-aceita")) << cups.Log();
    printserver::Naming naming(cups, "");
    const int jobs = cups.AllJobs();
    try {
        print(false);
        ADD_FAILURE() << "printed without a printer named";
    } catch (const EPrintRefused& e) {
        EXPECT_EQ(e.Why, TPrintRefusal::NoDefault) << e.Message;
        EXPECT_EQ(e.Message, "Nenhuma impressora foi indicada e o sistema de impressão não tem uma impressora padrão. "
                             "Nada foi impresso.");
    }
    EXPECT_EQ(cups.AllJobs(), jobs);
    // In the window the dialog still lets the user pick one.
    EXPECT_EQ(print(true, QStringLiteral("zp-outra")), 1);
    EXPECT_EQ(cups.CompletedJobs("zp-outra", done["zp-outra"] + 1), done["zp-outra"] + 1) << cups.Log();
}

// The job carries what lp sends: the lpoptions line's options for the printer (its instance's for
// "name/instance", the user's file over the spooler's) and the queue's own defaults for what they
// leave out; the print dialog accepted as it opens adds nothing of its own (not one side, not colour,
// not one page a sheet), and only what the user changes in it goes over them.
TEST_F(Devices, JobCarriesTheDestinationsOptionsAndOnlyWhatTheUserChanged) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    cups.Install("");
    ASSERT_TRUE(cups.AddQueue("zp-opcoes") && cups.AddQueue("zp-cinza", "-o print-color-mode-default=monochrome"))
        << cups.Log();
    Build(10);
    struct Restore {
        ~Restore() { SetPrintDialog(nullptr); }
    } restore;
    layout.Report.DeviceType = "Printer";
    using Options = std::map<std::string, std::string>;
    // What the stand-in for the dialog changes, as the user would.
    const std::function<bool(QPrinter&)> untouched, greyTwice = [](QPrinter& p) {
        p.setColorMode(QPrinter::GrayScale);
        p.setCopyCount(2);
        return true;
    };
    const struct {
        const char* printer;   // PRINTER
        const char* lpoptions; // the user's (the spooler's holds a line for zp-opcoes)
        int dialog;            // 0 none, 1 Qt's accepted as it opens, 2 the stand-in asking grey and two copies
        Options sent;          // "" for an option the job does not carry
    } cases[] = {
        {"zp-opcoes", "", 0, {{"sides", "two-sided-short-edge"}, {"number-up", "4"}, {"print-color-mode", ""}}},
        {"zp-opcoes", "Dest zp-opcoes sides=two-sided-long-edge number-up=2\n", 0,
         {{"sides", "two-sided-long-edge"}, {"number-up", "2"}, {"job-priority", "40"}}},
        {"zp-opcoes", "Dest zp-opcoes sides=two-sided-long-edge number-up=2\n", 1,
         {{"sides", "two-sided-long-edge"}, {"number-up", "2"}, {"print-color-mode", ""}}},
        {"zp-opcoes/rascunho", "Dest zp-opcoes/rascunho number-up=6\n", 1, {{"number-up", "6"}, {"sides", ""}}},
        {"zp-opcoes", "Dest zp-opcoes sides=one-sided number-up=2 copies=3\n", 2,
         {{"sides", "one-sided"}, {"print-color-mode", "monochrome"}, {"number-up", "2"}, {"copies", "2"}}},
        {"zp-cinza", "", 0, {{"print-color-mode", "monochrome"}}},
        {"zp-cinza", "", 1, {{"print-color-mode", "monochrome"}, {"number-up", ""}}},
    };
    for (const auto& c : cases) {
        printserver::Naming naming(cups, c.printer);
        cups.RemoveLpoptions();
        cups.WriteLpoptions(false, "Dest zp-opcoes sides=two-sided-short-edge number-up=4 job-priority=40\n");
        if (*c.lpoptions) cups.WriteLpoptions(true, c.lpoptions);
        const std::string where = std::string(c.printer) + " " + c.lpoptions + " dialog " + std::to_string(c.dialog);
        layout.Report.ShowPrintDialog = c.dialog != 0;
        SetPrintDialog(c.dialog == 2 ? greyTwice : untouched);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) d->accept();
        });
        answer.start(20);
        const std::string queue = QueueOf(c.printer);
        const int before = cups.CompletedJobs(queue, 0);
        layout.Report.Print();
        EXPECT_EQ(cups.CompletedJobs(queue, before + 1), before + 1) << where << "\n" << cups.Log();
        const Options job = cups.LastJobAttributes(queue);
        for (const auto& [name, value] : c.sent) {
            const auto found = job.find(name);
            EXPECT_EQ(found == job.end() ? "" : found->second, value) << where << ": " << name;
        }
    }
}

// The print dialog opens showing the copies, the pages a sheet and the sides the job carries when they
// are left: the destination's lpoptions (its instance's) over the queue's own defaults, the report's
// copies over both. What the user leaves prints so, and what the user sets goes as set, however the
// dialog shows it: a value typed, one picked in the properties, a button, a choice undone by cancelling
// the properties, and those of another printer picked in the dialog.
TEST_F(Devices, PrintDialogOpensShowingWhatTheJobCarries) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    cups.Install("");
    ASSERT_TRUE(cups.AddQueueWithoutDuplexer("zp-opcoes") && cups.AddQueue("zp-outra") &&
                cups.AddQueue("zp-padroes", "-o copies-default=2 -o number-up-default=4"))
        << cups.Log();
    Build(3);
    layout.Report.DeviceType = "Printer";
    layout.Report.ShowPrintDialog = true;
    using Options = std::map<std::string, std::string>;
    // What the dialog shows: the copies, the pages a sheet (its properties, made as it opens, are among
    // its children) and the sides' button checked.
    const auto shows = [](QPrintDialog& d) {
        Options o;
        if (auto* copies = d.findChild<QSpinBox*>(QStringLiteral("copies")))
            o["copies"] = copies->text().toStdString();
        if (auto* pages = d.findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo")))
            o["number-up"] = pages->currentText().section(u' ', 0, 0).toStdString();
        for (const char* side : {"noDuplex", "duplexLong", "duplexShort"})
            if (auto* b = d.findChild<QAbstractButton*>(QLatin1String(side)); b && b->isChecked())
                o["sides"] = side;
        return o;
    };
    // The user's steps, one at a time as the dialog runs.
    using Step = std::function<void(QPrintDialog&)>;
    const Step oneCopy = [](QPrintDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(1);
    };
    const Step threeCopies = [](QPrintDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(3);
    };
    const Step oneSide = [](QPrintDialog& d) {
        d.findChild<QAbstractButton*>(QStringLiteral("noDuplex"))->click();
    };
    // In the properties, opened as the user opens them: one page a sheet, then OK or Cancel.
    const auto oneASheet = [](bool ok) {
        return [ok](QPrintDialog& d) {
            QTimer::singleShot(0, [ok] {
                auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!properties) return;
                auto* pages = properties->findChild<QComboBox*>(QStringLiteral("pagesPerSheetCombo"));
                if (pages) pages->setCurrentIndex(pages->findText(QStringLiteral("1 "), Qt::MatchStartsWith));
                ok ? properties->accept() : properties->reject();
            });
            d.findChild<QAbstractButton*>(QStringLiteral("properties"))->click();
        };
    };
    const Step otherPrinter = [](QPrintDialog& d) {
        auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
        const int i = printers->findText(QStringLiteral("zp-outra"));
        printers->setCurrentIndex(i);
        emit printers->activated(i);
    };
    const char* const lpoptions = "Dest zp-opcoes copies=3 number-up=2 sides=two-sided-long-edge\n"
                                  "Dest zp-opcoes/rascunho number-up=6\n"
                                  "Dest zp-outra copies=4 number-up=9\n";
    const char* const q = "zp-opcoes";
    // clang-format off
    const struct {
        const char* what;
        const char* printer; // PRINTER
        int copies;          // the report's
        std::vector<Step> steps;
        const char* printed; // the queue printed on
        Options opened;      // what the dialog shows as it opens
        Options sent;        // "" for an option the job does not carry
    } cases[] = {
        {"left", q, 0, {}, q, {{"copies", "3"}, {"number-up", "2"}, {"sides", "duplexLong"}},
         {{"copies", "3"}, {"number-up", "2"}, {"sides", "two-sided-long-edge"}}},
        {"one copy", q, 0, {oneCopy}, q, {{"copies", "3"}}, {{"copies", "1"}, {"number-up", "2"}}},
        {"one a sheet", q, 0, {oneASheet(true)}, q, {{"number-up", "2"}}, {{"copies", "3"}, {"number-up", "1"}}},
        {"one a sheet cancelled", q, 0, {oneASheet(false)}, q, {{"number-up", "2"}}, {{"number-up", "2"}}},
        {"one side", q, 0, {oneSide}, q, {{"sides", "duplexLong"}}, {{"sides", "one-sided"}}},
        {"the report's copies", q, 5, {}, q, {{"copies", "5"}}, {{"copies", "5"}}},
        {"the queue's defaults", "zp-padroes", 0, {}, "zp-padroes",
         {{"copies", "2"}, {"number-up", "4"}, {"sides", "noDuplex"}}, {{"copies", "2"}, {"number-up", "4"}}},
        {"an instance", "zp-opcoes/rascunho", 0, {}, q, {{"copies", "1"}, {"number-up", "6"}}, {{"number-up", "6"}}},
        {"another printer, three copies", q, 0, {otherPrinter, threeCopies}, "zp-outra", {{"copies", "3"}},
         {{"copies", "3"}, {"number-up", "9"}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        printserver::Naming naming(cups, c.printer);
        cups.RemoveLpoptions();
        cups.WriteLpoptions(true, lpoptions);
        layout.Report.PrinterSetup.Copies = c.copies;
        Options opened;
        size_t step = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // (The box of a conflict that sides leave with the printer's installed options.)
            if (auto* box = qobject_cast<QMessageBox*>(modal)) return box->button(QMessageBox::No)->click();
            auto* d = qobject_cast<QPrintDialog*>(modal);
            if (!d) return;
            if (step == 0) opened = shows(*d);
            if (step < c.steps.size()) return c.steps[step++](*d);
            // (Once this has returned, so that the box that comes as it is accepted is answered.)
            if (step++ == c.steps.size())
                QMetaObject::invokeMethod(d, &QDialog::accept, Qt::QueuedConnection);
        });
        answer.start(20);
        printserver::Deadline guard(60, c.what);
        const int before = cups.CompletedJobs(c.printed, 0);
        EXPECT_EQ(PrintOnPrinter(layout.Report), 1) << c.what;
        for (const auto& [name, value] : c.opened)
            EXPECT_EQ(opened[name], value) << c.what << ": the dialog opened showing " << name;
        ASSERT_EQ(cups.CompletedJobs(c.printed, before + 1), before + 1) << c.what << "\n" << cups.Log();
        const Options job = cups.LastJobAttributes(c.printed);
        for (const auto& [name, value] : c.sent) {
            const auto found = job.find(name);
            EXPECT_EQ(found == job.end() ? "" : found->second, value) << c.what << ": " << name;
        }
    }
}

// Every widget the print dialog is read from is one of the running Qt's print dialog or of its
// properties dialog, and of a kind it is read from (a list, a button, a number or time box, a line of
// text): a Qt that named one otherwise fails here, where it would leave the user's choice unread.
TEST_F(Devices, EveryWidgetThePrintDialogIsReadFromIsInTheRunningQt) {
    printserver::Server cups;
    ZP_NEED_PRINT_SERVER(cups);
    cups.Install("zp-aceita");
    ASSERT_TRUE(cups.AddQueue("zp-aceita")) << cups.Log();
    const SpoolerUnnamedAtEnd restore;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("zp-aceita"));
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.show();
    // The properties, opened and closed again.
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d != &dialog)
            d->reject();
    });
    close.start(20);
    auto* properties = dialog.findChild<QAbstractButton*>(QStringLiteral("properties"));
    ASSERT_TRUE(properties && properties->isEnabled());
    properties->click();
    for (const std::string& name : DialogWidgetNames()) {
        const QList<QWidget*> found = dialog.findChildren<QWidget*>(QString::fromStdString(name));
        EXPECT_FALSE(found.isEmpty()) << name << " is not a widget of the print dialog nor of its properties";
        for (const QWidget* w : found)
            EXPECT_TRUE(qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                        qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w))
                << name << " is a " << w->metaObject()->className();
    }
    dialog.reject();
}

// A printer set to print into a file writes it as the PDF device does: complete or not at all. A
// disk that stops taking data midway is an error in the user's words naming the file chosen; the
// file that was there stays as it was and nothing else is left in its folder.
TEST_F(Devices, PrintingIntoAFileTheDiskDoesNotTakeIsAnErrorAndKeepsTheOldFile) {
    Build(180);
    const fs::path file = dir / "impresso.pdf";
    std::ofstream(file) << "old";
    auto printTo = [&] {
        QPrinter printer(QPrinter::HighResolution);
        SetupPrinter(layout.Report, printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        return PrintToPrinter(layout.Report, printer);
    };
    for (const size_t room : {size_t(0), size_t(20000)}) {
        size_t written = 0;
        SetPdfFileWrite([&](int fd, const char* data, unsigned long n) -> long {
            if (written + n > room) {
                errno = ENOSPC;
                return -1;
            }
            written += n;
            return ::write(fd, data, n);
        });
        try {
            printTo();
            ADD_FAILURE() << "no error with room for " << room;
        } catch (const sheet::EWriteError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Não há espaço suficiente no disco para gravar o arquivo \"" + file.string() + "\".");
        }
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << room;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << room;
    }
    SetPdfFileWrite(nullptr);
    // With room, the file is replaced by the whole report.
    EXPECT_EQ(printTo(), 3);
    EXPECT_EQ(PdfPages(file), 3);
}

// Printing into a file named by a symbolic link (relative, to a file in another folder, or to one not
// there yet) writes the linked file and keeps the link; the temporary file lay beside the linked one.
TEST_F(Devices, PrintingIntoAFileThroughALinkWritesTheLinkedFile) {
    Build(180);
    fs::create_directories(dir / "shared");
    std::ofstream(dir / "shared" / "old.pdf") << "old";
    fs::create_symlink("shared/old.pdf", dir / "old.pdf");
    fs::create_symlink(dir / "shared" / "new.pdf", dir / "new.pdf");
    for (const char* name : {"old.pdf", "new.pdf"}) {
        QPrinter printer(QPrinter::HighResolution);
        SetupPrinter(layout.Report, printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString((dir / name).string()));
        EXPECT_EQ(PrintToPrinter(layout.Report, printer), 3) << name;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_EQ(PdfPages(dir / "shared" / name), 3) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 2);
}

// A page's one-line text is drawn on one line whatever it holds (pages made by hand or kept from
// elsewhere): its breaks and tabs as blanks, as the paginator prints them.
TEST_F(Devices, OneLineTextsAreDrawnOnOneLine) {
    auto pageWith = [](const std::string& text, bool wrap) {
        TPage p;
        TReportFont f;
        f.Size = 6;
        const int font = p.FontIndex(f);
        p.Items.push_back(
            TPageText{10, 10, 60, 2.8, text, font, TAlignment::taLeftJustify, clNone, false, wrap});
        return p;
    };
    const QImage clean = RenderPageImage(pageWith("MARIA TAB LF CR FM", false), 150);
    EXPECT_EQ(RenderPageImage(pageWith("MARIA\tTAB LF\nCR\rFM", false), 150), clean);
    // A wrapped text keeps its lines.
    EXPECT_NE(RenderPageImage(pageWith("MARIA\nTAB LF CR FM", true), 150), clean);
}

TEST_F(Devices, LandscapeSwapsThePageAndRightAlignedTextsEndAtTheirBox) {
    TppReport r;
    r.PrinterSetup.Orientation = TOrientation::poLandscape;
    auto& l = r.Header().Add<TppLabel>("l");
    r.Header().Height = 10;
    l.Caption = "direita";
    l.Width = r.PrinterSetup.PrintableWidth();
    l.Height = 5;
    l.Alignment = TAlignment::taRightJustify;
    // a text without a width of its own ends at its left position when right-aligned
    auto& own = r.Header().Add<TppLabel>("own");
    own.Caption = "esquerda";
    own.Left = 100;
    own.Top = 5;
    own.Alignment = TAlignment::taRightJustify;
    fs::path file = dir / "land.pdf";
    PrintToPdf(r, file.string());
    EXPECT_NE(Shell("pdfinfo '" + file.string() + "'").find("842 x 595 pts"), std::string::npos);
    // pdftotext -bbox gives each word's box in points
    std::string bbox = Shell("pdftotext -bbox '" + file.string() + "' -");
    auto xMaxOf = [&](const std::string& word) {
        auto w = bbox.find(">" + word + "<");
        auto at = bbox.rfind("xMax=\"", w);
        double x = -1.0;
        if (w != std::string::npos && at != std::string::npos)
            std::from_chars(bbox.data() + at + 6, bbox.data() + bbox.size(), x);
        return x;
    };
    EXPECT_NEAR(xMaxOf("direita"), (297 - 6.35) / 25.4 * 72, 1.5) << bbox;
    EXPECT_NEAR(xMaxOf("esquerda"), (6.35 + 100) / 25.4 * 72, 1.5) << bbox;
}

// Resident memory of this process, in bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = -1;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Writing a PDF leaves the allocator as the process had it: in a process of its own that has just
// written one (pages enough for the engine to compress some on the way), a block of 24 MB taken,
// filled and freed goes back to the kernel, as the allocator of a fresh process hands back a block
// of that size. The child's exit status tells which step failed.
TEST_F(Devices, AfterAPdfABigBlockFreedLeavesTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator holds freed blocks back on purpose";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Build(300);
            const bool written = PrintToPdf(layout.Report, (dir / "mem.pdf").string()) == 4;
            fs::remove_all(dir);
            if (!written) std::_Exit(1);
            constexpr size_t kBlock = 24 << 20;
            char* block = static_cast<char*>(std::malloc(kBlock));
            if (!block) std::_Exit(2);
            std::memset(block, 1, kBlock);
            asm volatile("" : : "r"(block) : "memory");
            const long held = ResidentBytes();
            std::free(block);
            std::_Exit(held - ResidentBytes() >= long(kBlock) * 3 / 4 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// A form laid out in screen pixels (96 per inch) with a title that is off, a sub-detail printed
// without rows and a summary whose picture is set before it prints: one page, drawn at design size.
TEST_F(Devices, PixelFormWithoutRowsPrintsOncePerBandAtItsDesignSize) {
    TppReport r;
    r.PrinterSetup.MarginLeft = Px(38);
    r.PrinterSetup.MarginTop = Px(19);
    TppBand& title = r.Title();
    title.Height = Px(187);
    title.Visible = false;
    title.Add<TppLabel>("lblEntrega").Caption = "Comprovante de Entrega";
    TppBand& recibo = r.AddSubDetail("QRSubDetail1");
    recibo.Height = Px(367);
    recibo.Add<TppLabel>("lblRecibo").Caption = "Recibo do Pagador";
    auto& instr = recibo.Add<TppMemo>("txtInstrucoes");
    instr.Top = Px(140), instr.Width = Px(502), instr.Height = Px(105);
    instr.Font.Size = 7;
    instr.Lines = {"Não receber após o vencimento", "Juros de mora ao dia: 0,33"};
    TppBand& ficha = r.Summary();
    ficha.Height = Px(378);
    auto& bars = ficha.Add<TppImage>("imgCodigoBarras3");
    bars.Top = Px(316), bars.Width = Px(415), bars.Height = Px(49);
    bars.Stretch = true;
    ficha.BeforePrint = [&](bool&) {
        QImage img(415, 49, QImage::Format_RGB32);
        img.fill(Qt::black);
        bars.Picture = img;
    };
    auto pages = PreparePages(r);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].FindText("Comprovante de Entrega"), nullptr);
    EXPECT_NEAR(pages[0].FindText("Recibo do Pagador")->Y, Px(19), 1e-9);
    EXPECT_NE(pages[0].FindText("Juros de mora ao dia: 0,33"), nullptr);
    QImage page = RenderPageImage(pages[0], 96);
    EXPECT_EQ(page.size(), QSize(794, 1123));
    EXPECT_EQ(qGray(page.pixel(38 + 200, 19 + 367 + 316 + 25)), 0); // the bar code, where the band moved up
    EXPECT_EQ(qGray(page.pixel(38 + 200, 19 + 367 + 316 - 5)), 255);

    fs::path file = dir / "slip.pdf";
    PrintToPdf(r, file.string());
    EXPECT_NE(PdfText(file).find("Não receber após o vencimento"), std::string::npos);
}

} // namespace

namespace {

TEST_F(Devices, ViewerKeepsLongReportsWholeAndShowsAnyPage) {
    Build(83 * 70 + 1); // 71 pages: most of them leave memory for the page file
    TppViewer viewer;
    viewer.resize(800, 600);
    viewer.SetReport(&layout.Report);
    viewer.PrintToDevices();
    ASSERT_EQ(viewer.PageCount(), 71);
    viewer.LastPage();
    ASSERT_NE(viewer.CurrentPage(), nullptr);
    EXPECT_NE(viewer.CurrentPage()->FindText(std::to_string(50000 + 83 * 70)), nullptr);
    EXPECT_NE(viewer.CurrentPage()->FindText("TOTAL"), nullptr);
    viewer.GotoPage(40);
    EXPECT_NE(viewer.CurrentPage()->FindText(std::to_string(50000 + 83 * 39)), nullptr);
    EXPECT_FALSE(viewer.PageImage().isNull());
}

} // namespace
