// The report's layout on the page model at large volumes: totals and order numbers that do not fit
// their boxes at the layout's type are printed smaller, never over their neighbours or cut.
#include "reports/U_RRelacaoCompraGadoPeriodo.h"

#include "platform/report/Paginator.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Renderer.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

void EnsureGuiApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "reports_layout_test";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

const char* const kFields[] = {"id_ordem_compra_gado", "nota_entrada", "DATA_COMPRA", "DATA_ABATE",
                               "PECUARISTA_CODIGO", "PECUARISTA_NOME", "PECUARISTA_CPF_CNPJ",
                               "PROPRIEDADE_DESCRICAO", "PROPRIEDADE_CIDADE", "PROPRIEDADE_UF",
                               "QUANTIDADE_CABECAS", "TOTAL_ACERTO_NF"};

void AddOrder(rpt::TMemoryRowSource& rows, int64_t order, int64_t note, int64_t heads, double value,
              const std::string& name = "PECUARISTA DE TESTE", const std::string& property = "FAZENDA",
              const std::string& city = "CAMPO GRANDE") {
    const rtl::TDateTime day = rtl::EncodeDate(2024, 1, 15);
    rows.AddRow({rtl::Variant(order), rtl::Variant(note), rtl::Variant::FromDateTime(day),
                 rtl::Variant::FromDateTime(day + 2), rtl::Variant(static_cast<int64_t>(1234567)),
                 rtl::Variant(name), rtl::Variant("12.345.678/0001-90"), rtl::Variant(property),
                 rtl::Variant(city), rtl::Variant("MS"), rtl::Variant(heads), rtl::Variant(value)});
}

// The report's layout over rows, laid out with the Qt measurer.
struct LaidOut {
    std::vector<std::string> Columns{std::begin(kFields), std::end(kFields)};
    rpt::TMemoryRowSource Rows{Columns};
    rpt::TppReport Report;
    rpt::TppDBPipeline Pipeline;
    std::unique_ptr<rpt::TTextMeasurer> Measurer = rpt::CreateQtMeasurer();
    LaidOut() {
        EnsureGuiApplication();
        reports::MontaLayoutCompraGado(Report);
        Pipeline.SetSource(&Rows);
        Report.DataPipeline = &Pipeline;
    }
    std::vector<rpt::TPage> Run() {
        std::vector<rpt::TPage> pages;
        rpt::TPaginator(Report, Measurer.get()).Run([&](rpt::TPage&& p) {
            pages.push_back(std::move(p));
            return true;
        });
        return pages;
    }
};

const rpt::TReportFont& FontOf(const rpt::TPage& page, int font) {
    return page.Fonts.at(static_cast<size_t>(font));
}

// The texts drawn in the band row whose top is y.
std::vector<const rpt::TPageText*> RowAt(const rpt::TPage& page, double y) {
    std::vector<const rpt::TPageText*> row;
    for (const rpt::TPageText* t : page.Texts())
        if (!t->Text.empty() && std::abs(t->Y - y) < 1e-9) row.push_back(t);
    return row;
}

// Where the text's baseline lies on the page: one ascent of the type whose line it keeps below its top.
double Baseline(rpt::TTextMeasurer& m, const rpt::TPage& page, const rpt::TPageText& t) {
    return t.Y + m.Ascent(FontOf(page, t.BaselineFont >= 0 ? t.BaselineFont : t.Font));
}

struct Span {
    const rpt::TPageText* Text;
    double Left, Right;
};

// Where a text's advance lies on the page, by its box, alignment and font.
Span SpanOf(rpt::TTextMeasurer& m, const rpt::TPage& page, const rpt::TPageText& t) {
    const double w = m.TextWidth(page.Fonts[static_cast<size_t>(t.Font)], t.Text);
    double left = t.X;
    if (t.Alignment == rpt::TAlignment::taRightJustify) left = t.X + t.W - w;
    else if (t.Alignment == rpt::TAlignment::taCenter) left = t.X + (t.W - w) / 2;
    return {&t, left, left + w};
}

TEST(ReportLayout, LargeTotalsAndLongOrderNumbersFitTheirBoxes) {
    EnsureGuiApplication();
    std::vector<std::string> columns(std::begin(kFields), std::end(kFields));
    rpt::TMemoryRowSource rows(columns);
    AddOrder(rows, 1234567, 123456789, 999999998, 12345678900.00);
    AddOrder(rows, 9999999, 5, 1, 1.23);
    rpt::TppReport report;
    reports::MontaLayoutCompraGado(report);
    rpt::TppDBPipeline pipeline;
    pipeline.SetSource(&rows);
    report.DataPipeline = &pipeline;

    std::unique_ptr<rpt::TTextMeasurer> m = rpt::CreateQtMeasurer();
    std::vector<rpt::TPage> pages;
    rpt::TPaginator(report, m.get()).Run([&](rpt::TPage&& p) {
        pages.push_back(std::move(p));
        return true;
    });
    ASSERT_EQ(pages.size(), 1u);
    const rpt::TPage& page = pages[0];

    // The total line: everything beside "TOTAL".
    const rpt::TPageText* total = page.FindText("TOTAL");
    ASSERT_TRUE(total);
    std::vector<Span> line;
    for (const rpt::TPageText* t : page.Texts())
        if (!t->Text.empty() && t->Y < total->Y + total->H && total->Y < t->Y + t->H) line.push_back(SpanOf(*m, page, *t));
    std::vector<std::string> shown;
    for (const Span& s : line) shown.push_back(s.Text->Text);
    EXPECT_EQ(shown, (std::vector<std::string>{"TOTAL", "999999999", "12.345.678.901,23"}));
    for (size_t i = 0; i < line.size(); ++i) {
        const Span& a = line[i];
        EXPECT_FALSE(a.Text->Clip) << a.Text->Text << " is cut";
        EXPECT_GE(a.Left, a.Text->X - 1e-6) << a.Text->Text << " leaves its box";
        EXPECT_LE(a.Right, a.Text->X + a.Text->W + 1e-6) << a.Text->Text << " leaves its box";
        for (size_t j = i + 1; j < line.size(); ++j) {
            const Span& b = line[j];
            EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left) << a.Text->Text << " overlaps " << b.Text->Text;
        }
    }

    // Seven-digit order numbers are printed whole, inside their column, in type no smaller than the
    // floor; numbers that fit keep the layout's type.
    for (const char* order : {"1234567", "9999999"}) {
        const rpt::TPageText* t = page.FindText(order);
        ASSERT_TRUE(t) << order;
        const Span s = SpanOf(*m, page, *t);
        EXPECT_FALSE(t->Clip) << order << " is cut";
        EXPECT_LE(s.Right, t->X + t->W + 1e-6) << order;
        EXPECT_GE(page.Fonts[static_cast<size_t>(t->Font)].Size, 4) << order;
        EXPECT_LT(page.Fonts[static_cast<size_t>(t->Font)].Size, 6) << order;
    }
    const rpt::TPageText* small = page.FindText("1,23");
    ASSERT_TRUE(small);
    EXPECT_EQ(page.Fonts[static_cast<size_t>(small->Font)].Size, 6);
}

// Every numeric column, and the totals under them, with numbers of 9, 10 and 13 digits: each prints
// whole inside its box (in smaller type where needed) or, where even the smallest type is too wide, as
// a row of '#' with no digit in it; never a number cut short. Invoices and orders of up to ten digits
// print whole.
TEST(ReportLayout, NumbersArePrintedWholeOrAsAMarkNeverCut) {
    const double margin = 6.35;
    const double numberColumns[] = {0.53, 8.47, 43.70, 170.67, 180.44}; // O.C., Nota, Pecuarista, Cabeças, Valor
    for (const size_t digits : {9u, 10u, 13u}) {
        SCOPED_TRACE(std::to_string(digits) + " digits");
        LaidOut l;
        const std::string whole = std::string("1234567890123").substr(0, digits);
        const rtl::Variant n(static_cast<int64_t>(std::stoll(whole)));
        const rtl::TDateTime day = rtl::EncodeDate(2024, 1, 15);
        l.Rows.AddRow({n, n, rtl::Variant::FromDateTime(day), rtl::Variant::FromDateTime(day), n,
                       rtl::Variant("PECUARISTA"), rtl::Variant("12.345.678/0001-90"), rtl::Variant("FAZENDA"),
                       rtl::Variant("CAMPO GRANDE"), rtl::Variant("MS"), n, rtl::Variant(std::stod(whole))});
        const std::vector<rpt::TPage> pages = l.Run();
        ASSERT_EQ(pages.size(), 1u);
        const rpt::TPage& page = pages[0];
        const std::string money = rtl::FormatFloat("#,0.00;-#,0.00", std::stod(whole));
        auto check = [&](const rpt::TPageText& t, const std::string& number) {
            const Span s = SpanOf(*l.Measurer, page, t);
            EXPECT_FALSE(t.Clip) << t.Text << " is cut";
            EXPECT_GE(s.Left, t.X - 1e-6) << t.Text << " leaves its box";
            EXPECT_LE(s.Right, t.X + t.W + 1e-6) << t.Text << " leaves its box";
            if (t.Text == number) return;
            EXPECT_GT(digits, 10u) << number << " printed as " << t.Text;
            EXPECT_FALSE(t.Text.empty()) << number;
            EXPECT_EQ(t.Text.find_first_not_of('#'), std::string::npos) << number << " printed as " << t.Text;
        };

        const rpt::TPageText* date = page.FindText("15/01/2024");
        ASSERT_TRUE(date);
        int seen = 0;
        for (const rpt::TPageText* t : RowAt(page, date->Y))
            for (const double left : numberColumns)
                if (std::abs(t->X - (margin + left)) < 1e-6) {
                    check(*t, left == 180.44 ? money : whole);
                    ++seen;
                }
        EXPECT_EQ(seen, 5);

        const rpt::TPageText* total = page.FindText("TOTAL");
        ASSERT_TRUE(total);
        std::vector<const rpt::TPageText*> totals;
        for (const rpt::TPageText* t : page.Texts())
            if (t != total && !t->Text.empty() && std::abs(t->Y - total->Y) < 0.5) totals.push_back(t);
        ASSERT_EQ(totals.size(), 2u);
        check(*totals[0], whole);
        check(*totals[1], money);
    }
}

} // namespace

namespace {

// A control character, or a line or paragraph separator.
bool HasControl(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && i + 1 < s.size() && (s[i + 1] & 0xE0) == 0x80))
            return true;
        if (s.compare(i, 3, "\u2028") == 0 || s.compare(i, 3, "\u2029") == 0) return true;
    }
    return false;
}

// Data typed, imported or pasted from other programs with line breaks (CR, LF, NEL, the Unicode line
// and paragraph separators), tabs and other control characters: every text prints on its one line (a
// break or a tab as a blank, the others as nothing), the header's and the footer's too, and nothing of
// the row reaches into the next.
TEST(ReportLayout, TextsWithLineBreaksAndControlCharactersPrintOnOneLine) {
    LaidOut l;
    AddOrder(l.Rows, 1001, 5001, 10, 100, "MARIA\tTAB LF\nCR\rFM\u2028LS\u2029PS", "FAZENDA\x7F SANTA\x01 FE",
             "CAMPO\r\nGRANDE\xC2\x85MS\u2029SUL");
    AddOrder(l.Rows, 1002, 5002, 20, 200);
    l.Report.Find<rpt::TppLabel>("txtPecuaristaRpt")->Caption = "77 - MARIA\tTAB LF\nCR\rFM\u2028LS";
    l.Report.Find<rpt::TppLabel>("ppNomeUsuario")->Caption = "OPERADOR\u2029ZEPRA";
    const std::vector<rpt::TPage> pages = l.Run();
    ASSERT_EQ(pages.size(), 1u);
    const rpt::TPage& page = pages[0];

    for (const rpt::TPageText* t : page.Texts())
        EXPECT_FALSE(HasControl(t->Text)) << "[" << t->Text << "]";
    EXPECT_TRUE(page.FindText("77 - MARIA TAB LF CR FM LS"));
    EXPECT_TRUE(page.FindText("OPERADOR ZEPRA"));

    const rpt::TPageText* first = page.FindText("1001");
    const rpt::TPageText* second = page.FindText("1002");
    ASSERT_TRUE(first && second);
    std::vector<std::string> texts;
    for (const rpt::TPageText* t : RowAt(page, first->Y))
        texts.push_back(t->Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"1001", "5001", "15/01/2024", "17/01/2024", "1234567",
                                               "MARIA TAB LF CR FM LS PS", "12.345.678/0001-90",
                                               "FAZENDA SANTA FE", "CAMPO GRANDE MS SUL", "MS", "10", "100,00"}));
    // Each text's one line, and its ink, ends above the next row's texts.
    double nextTop = 1e9;
    for (const rpt::TPageText* t : RowAt(page, second->Y))
        nextTop = std::min(nextTop, t->Y + l.Measurer->Extent(FontOf(page, t->Font), t->Text).Ink.Top);
    for (const rpt::TPageText* t : RowAt(page, first->Y)) {
        const rpt::TReportFont& f = FontOf(page, t->Font);
        EXPECT_LE(t->Y + l.Measurer->LineHeight(f), second->Y) << t->Text;
        EXPECT_LE(t->Y + l.Measurer->Extent(f, t->Text).Ink.Bottom, nextTop) << t->Text;
    }
}

// Rows without a column of their own: every row is a page of the footer alone.
class PageCounter : public rpt::TRowSource {
public:
    explicit PageCounter(int rows) : rows_(rows) {}
    void First() override { at_ = 0; }
    void Next() override { ++at_; }
    bool Eof() const override { return at_ >= rows_; }
    rtl::Variant FieldValue(const std::string&) const override { return {}; }

private:
    int rows_, at_ = 0;
};

// The footer's "Pag.:" and the number after it never overlap, whatever the number's size: the number
// ends at the band's right edge, inside its box, in type fitted to the box (no smaller than the
// layout's floor) and on the label's baseline.
TEST(ReportLayout, PageNumbersOfAnySizeStayClearOfTheirLabel) {
    LaidOut l;
    constexpr int kPages = 100000;
    PageCounter rows(kPages);
    l.Pipeline.SetSource(&rows);
    l.Report.Header().Visible = false;
    l.Report.Summary().Visible = false;
    for (const auto& c : l.Report.Detail().Components())
        c->Visible = false;
    l.Report.Detail().Height = 297; // taller than the body: one row a page
    const double right = l.Report.PrinterSetup.MarginLeft + l.Report.PrinterSetup.PrintableWidth();
    std::vector<int> seen;
    rpt::TTextMeasurer& m = *l.Measurer;
    const int count = rpt::TPaginator(l.Report, &m).Run([&](rpt::TPage&& page) {
        if (page.PageNo != 1 && page.PageNo != 100 && page.PageNo != 1000 && page.PageNo != 10000 &&
            page.PageNo != kPages)
            return true;
        seen.push_back(page.PageNo);
        const std::string no = std::to_string(page.PageNo);
        const rpt::TPageText* label = page.FindText("Pag.:");
        const rpt::TPageText* number = page.FindText(no);
        EXPECT_TRUE(label && number) << "page " << no;
        if (!label || !number) return true;
        const rpt::TReportFont& labelFont = FontOf(page, label->Font);
        const rpt::TReportFont& numberFont = FontOf(page, number->Font);
        const rpt::TTextMeasurer::TExtent a = m.Extent(labelFont, label->Text);
        const rpt::TTextMeasurer::TExtent b = m.Extent(numberFont, number->Text);
        const double numberLeft = number->X + number->W - b.Advance; // right-aligned
        EXPECT_EQ(number->Alignment, rpt::TAlignment::taRightJustify);
        EXPECT_NEAR(number->X + number->W, right, 1e-9) << no;
        EXPECT_GE(numberLeft, number->X - 1e-9) << no << " leaves its box";
        EXPECT_LE(label->X + a.Advance, numberLeft) << no << " touches \"Pag.:\"";
        EXPECT_LT(label->X + a.Ink.Right, numberLeft + b.Ink.Left) << no << " is drawn over \"Pag.:\"";
        EXPECT_GE(numberFont.Size, 4) << no;
        EXPECT_NEAR(Baseline(m, page, *number), Baseline(m, page, *label), 1e-9) << no;
        if (page.PageNo == 1) {
            EXPECT_EQ(numberFont.Size, labelFont.Size) << "a number that fits keeps its type";
        }
        return true;
    });
    EXPECT_EQ(count, kPages);
    EXPECT_EQ(seen, (std::vector<int>{1, 100, 1000, 10000, kPages}));
}

// The strip of the page from top to top + height (mm) drawn at dpi, on white.
QImage Strip(const rpt::TPage& page, double dpi, double top, double height) {
    const double k = dpi / 25.4;
    QImage img(static_cast<int>(page.Width * k), static_cast<int>(height * k), QImage::Format_RGB32);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    rpt::RenderPage(p, page, k, QPointF(0, -top * k));
    p.end();
    return img;
}

// The lowest row of dark pixels inside a text's box on a strip from top, -1 when none.
int InkBottom(const QImage& img, double dpi, double top, const rpt::TPageText& t) {
    const double k = dpi / 25.4;
    const int x0 = static_cast<int>(t.X * k), x1 = static_cast<int>((t.X + t.W) * k);
    const int y0 = static_cast<int>((t.Y - top) * k), y1 = static_cast<int>((t.Y + t.H - top) * k);
    for (int y = std::min(y1, img.height() - 1); y >= std::max(y0, 0); --y)
        for (int x = x0; x <= x1 && x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) return y;
    return -1;
}

// A number printed smaller to fit its box stands on its row's baseline: on the page model and as
// drawn (digits sit on the baseline).
TEST(ReportLayout, NumbersPrintedSmallerKeepTheirRowsBaseline) {
    LaidOut l;
    AddOrder(l.Rows, 12345, 123456, 10, 100);
    const std::vector<rpt::TPage> pages = l.Run();
    ASSERT_EQ(pages.size(), 1u);
    const rpt::TPage& page = pages[0];
    const rpt::TPageText* order = page.FindText("12345");
    const rpt::TPageText* note = page.FindText("123456");
    ASSERT_TRUE(order && note);
    ASSERT_LT(FontOf(page, note->Font).Size, 6) << "the six-digit note is printed smaller";
    EXPECT_EQ(FontOf(page, order->Font).Size, 6);
    for (const rpt::TPageText* t : RowAt(page, note->Y))
        EXPECT_NEAR(Baseline(*l.Measurer, page, *t), Baseline(*l.Measurer, page, *order), 1e-9) << t->Text;

    // Drawn without the rules, whose ink would lie in the boxes too.
    rpt::TPage texts = page;
    std::erase_if(texts.Items,
                  [](const rpt::TPageItem& i) { return !std::holds_alternative<rpt::TPageText>(i); });
    for (const double dpi : {96.0, 600.0}) {
        const double top = note->Y - 1;
        const QImage img = Strip(texts, dpi, top, note->H + 2);
        const int a = InkBottom(img, dpi, top, *order), b = InkBottom(img, dpi, top, *note);
        ASSERT_GT(a, 0);
        EXPECT_LE(std::abs(a - b), 1)
            << "at " << dpi << " dpi: the note's digits end at " << b << ", the order's at " << a;
    }
}

// Stacked combining marks (a name pasted with them) are drawn inside their row's box: the text is cut
// at its box's height as at its width, also where the column's other rows are cut with it.
TEST(ReportLayout, StackedCombiningMarksStayInsideTheirRow) {
    LaidOut l;
    std::string marked = "JOSE";
    for (int i = 0; i < 12; ++i)
        marked += "\u0301";
    // The row above is cut at its box too (its letter past the box's end), and its ink in the box is a
    // dot at the column's left edge, clear of where the marks rise.
    const std::string cut = "." + std::string(100, ' ') + "X";
    AddOrder(l.Rows, 1001, 5001, 10, 100, cut);
    AddOrder(l.Rows, 1002, 5002, 20, 200, marked + " SILVA");
    AddOrder(l.Rows, 1003, 5003, 30, 300, cut);
    const std::vector<rpt::TPage> pages = l.Run();
    ASSERT_EQ(pages.size(), 1u);
    const rpt::TPageText* name = pages[0].FindText(marked + " SILVA");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->Clip);

    // The name column drawn alone: nothing above the marked name's box but the dot.
    rpt::TPage column = pages[0];
    std::erase_if(column.Items, [&](const rpt::TPageItem& i) {
        const auto* t = std::get_if<rpt::TPageText>(&i);
        return !t || t->X != name->X;
    });
    const double dpi = 300, k = dpi / 25.4, top = name->Y - 3;
    const QImage img = Strip(column, dpi, top, 3 + name->H);
    int above = 0, inside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = static_cast<int>((name->X + 1) * k); x < static_cast<int>((name->X + name->W) * k); ++x) {
            if (qGray(img.pixel(x, y)) >= 128) continue;
            (top + (y + 1) / k <= name->Y ? above : inside) += 1;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(above, 0) << "pixels drawn over the row above";
}

} // namespace
