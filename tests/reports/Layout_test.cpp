// The report's layout on the page model at large volumes: totals and order numbers that do not fit
// their boxes at the layout's type are printed smaller, never over their neighbours or cut.
#include "reports/U_RRelacaoCompraGadoPeriodo.h"

#include "platform/report/Paginator.h"
#include "platform/report/Pipeline.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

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

void AddOrder(rpt::TMemoryRowSource& rows, int64_t order, int64_t note, int64_t heads, double value) {
    const rtl::TDateTime day = rtl::EncodeDate(2024, 1, 15);
    rows.AddRow({rtl::Variant(order), rtl::Variant(note), rtl::Variant::FromDateTime(day),
                 rtl::Variant::FromDateTime(day + 2), rtl::Variant(static_cast<int64_t>(1234567)),
                 rtl::Variant("PECUARISTA DE TESTE"), rtl::Variant("12.345.678/0001-90"), rtl::Variant("FAZENDA"),
                 rtl::Variant("CAMPO GRANDE"), rtl::Variant("MS"), rtl::Variant(heads), rtl::Variant(value)});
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

} // namespace
