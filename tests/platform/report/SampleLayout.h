/*
 * Builds the fixed cattle-purchases report and the rows it prints. kColumns drives all three: the
 * field names MakeRows gives the memory row source, the order of the values AddRow appends, and
 * the heading and detail text placed for each column. Callers make the source with MakeRows, add
 * rows with AddRow, then call Fill. Fill binds the Layout's pipeline to that source, which it does
 * not own, and lays out the header, detail, footer and summary bands. Fill also keeps pointers to
 * the logo and two labels, so callers can change them afterwards.
 */
#pragma once
// The cattle-purchases layout (A4 portrait, header / detail / footer / summary) over in-memory rows,
// shared by the engine's tests and its benchmark.
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/rtl/DateTime.h"

#include <memory>
#include <string>

namespace rpt::sample {

// Left and Width are shared by a column's heading label and its detail text. An empty Format
// leaves the text with no display format of its own.
struct Column {
    const char* Heading;
    const char* Field;
    double Left, Width;
    TAlignment Align;
    const char* Format;
};

// AddRow must give its values in exactly this order, because MakeRows takes the field names from
// here.
inline const Column kColumns[] = {
    {"O.C.", "id_ordem_compra_gado", 0.53, 6.70, TAlignment::taLeftJustify, ""},
    {"Nota", "nota_entrada", 8.47, 6.88, TAlignment::taRightJustify, ""},
    {"Data Compra", "DATA_COMPRA", 16.75, 13.76, TAlignment::taLeftJustify, ""},
    {"Data Abate", "DATA_ABATE", 31.36, 11.38, TAlignment::taLeftJustify, ""},
    {"Pecuarista", "PECUARISTA_CODIGO", 43.70, 10.58, TAlignment::taRightJustify, ""},
    {"Razão Social", "PECUARISTA_NOME", 55.24, 35.67, TAlignment::taLeftJustify, ""},
    {"CPF/CNPJ", "PECUARISTA_CPF_CNPJ", 92.09, 18.79, TAlignment::taLeftJustify, ""},
    {"Propriedade Rural", "PROPRIEDADE_DESCRICAO", 111.83, 27.79, TAlignment::taLeftJustify, ""},
    {"Cidade", "PROPRIEDADE_CIDADE", 140.22, 25.24, TAlignment::taLeftJustify, ""},
    {"UF", "PROPRIEDADE_UF", 166.06, 3.18, TAlignment::taLeftJustify, ""},
    {"Cabeças", "QUANTIDADE_CABECAS", 170.67, 8.73, TAlignment::taRightJustify, ""},
    {"Valor Total Nota", "TOTAL_ACERTO_NF", 180.44, 16.31, TAlignment::taRightJustify, "#,0.00;-#,0.00"},
};

inline std::unique_ptr<TMemoryRowSource> MakeRows() {
    std::vector<std::string> cols;
    for (auto& c : kColumns)
        cols.push_back(c.Field);
    return std::make_unique<TMemoryRowSource>(cols);
}

// Row i of a deterministic data set: heads i % 50 + 1 (Null every 10th row), value i * 10.25.
inline void AddRow(TMemoryRowSource& rows, int i) {
    // The purchase day cycles over 300 days (i = 301 gives 2 Jan 2024), and the slaughter date is
    // two days later.
    rtl::TDateTime day = rtl::EncodeDate(2024, 1, 1) + i % 300;
    // Examples: i = 9 gives a Null head count, i = 10 gives 11 heads, and i = 3 gives a value of
    // 30.75.
    rows.AddRow({rtl::Variant(static_cast<int64_t>(1000 + i)), rtl::Variant(static_cast<int64_t>(50000 + i)),
                 rtl::Variant::FromDateTime(day), rtl::Variant::FromDateTime(day + 2),
                 rtl::Variant(static_cast<int64_t>(700 + i % 40)),
                 rtl::Variant("PECUARISTA " + std::to_string(i % 40)), rtl::Variant("12.345.678/0001-90"),
                 rtl::Variant("FAZENDA " + std::to_string(i % 17)), rtl::Variant("CAMPO GRANDE"),
                 rtl::Variant("MS"),
                 i % 10 == 9 ? rtl::Variant() : rtl::Variant(static_cast<int64_t>(i % 50 + 1)),
                 rtl::Variant(i * 10.25)});
}

// The three pointers stay null until Fill sets them to items it adds to the report's header and
// footer.
struct Layout {
    TppReport Report;
    TppDBPipeline Pipeline;
    TppLabel* Empresa = nullptr;
    TppLabel* Usuario = nullptr;
    TppImage* Logo = nullptr;
};

inline void Fill(Layout& l, TRowSource* rows) {
    TppReport& r = l.Report;
    l.Pipeline.SetSource(rows);
    l.Pipeline.UserName = "BDEPipeline1";
    r.DataPipeline = &l.Pipeline;
    // The printable width sets the width of every line and the extent of the title and the page
    // number.
    const double W = r.PrinterSetup.PrintableWidth();
    auto label = [](TppBand& b, const char* name, const std::string& text, double left, double top,
                    double width, double size, TAlignment a = TAlignment::taLeftJustify) -> TppLabel& {
        auto& x = b.Add<TppLabel>(name);
        x.Caption = text;
        x.Left = left, x.Top = top, x.Width = width, x.Height = size * 0.45;
        x.Font.Size = size;
        x.Alignment = a;
        return x;
    };
    auto line = [&](TppBand& b, double top) {
        auto& x = b.Add<TppLine>("");
        x.Top = top, x.Width = W, x.Height = 0.5;
    };

    TppBand& h = r.Header();
    h.Height = 35.72;
    l.Logo = &h.Add<TppImage>("ppImage1");
    l.Logo->Left = 0.79, l.Logo->Top = 0.79, l.Logo->Width = 48.15, l.Logo->Height = 16.40;
    l.Logo->Stretch = true;
    // The title runs from 80 to the printable edge and is right-justified against it.
    label(h, "ppLabel1", "Relação Compra Gado por Período", 80, 2, W - 80, 16, TAlignment::taRightJustify)
        .Font.Bold = true;
    line(h, 18.26);
    label(h, "", "Empresa:", 0, 19.58, 23.3, 7, TAlignment::taRightJustify).Font.Italic = true;
    label(h, "", "Período:", 0, 23.28, 23.3, 7, TAlignment::taRightJustify).Font.Italic = true;
    label(h, "", "Pecuarista:", 0, 26.99, 23.3, 7, TAlignment::taRightJustify).Font.Italic = true;
    l.Empresa = &label(h, "txtEmpresaRpt", "01 - FRIGORIFICO MODELO", 24.61, 19.58, 120, 7);
    label(h, "txtPeriodoRpt", "01/01/2024 a 31/12/2024", 24.61, 23.28, 120, 7);
    label(h, "txtPecuaristaRpt", "<Todos>", 24.61, 26.99, 120, 7);
    auto& code = label(h, "ppLabel3", "ABT027", 186.53, 27.25, 10.5, 8);
    code.Font.Bold = true;
    code.Color = clSilver;
    line(h, 30.96);
    line(h, 35.45);
    // The headings sit at 32, between the lines drawn at 30.96 and 35.45.
    for (auto& c : kColumns)
        label(h, "", c.Heading, c.Left, 32, c.Width, 6, c.Align).Font.Bold = true;

    TppBand& d = r.Detail();
    d.Height = 2.91;
    for (auto& c : kColumns) {
        // Each detail text is named "db_" plus its field, and only the value column has a format.
        auto& t = d.Add<TppDBText>(std::string("db_") + c.Field);
        t.DataField = c.Field;
        t.Left = c.Left, t.Width = c.Width, t.Height = 2.7;
        t.Font.Size = 6;
        t.Alignment = c.Align;
        t.DisplayFormat = c.Format;
    }

    TppBand& f = r.Footer();
    f.Height = 5.03;
    line(f, 0);
    label(f, "", "VELTRANA Software", 0, 1, 60, 9).Font.Name = "Verdana";
    // Left with an empty caption, for a caller to fill in through Usuario.
    l.Usuario = &label(f, "ppNomeUsuario", "", 79.38, 1, 40, 9);
    label(f, "", "Emissão:", 120.65, 1, 16, 10);
    auto& when = f.Add<TppSystemVariable>("ppSystemVariable1");
    when.VarType = TppVarType::vtPrintDateTime;
    when.DisplayFormat = "dd/mm/yyyy h:nn";
    when.Left = 137, when.Top = 1, when.Width = 40, when.Height = 4;
    when.Font.Size = 10;
    label(f, "", "Pag.:", 183.16, 1, 9, 10);
    auto& pg = f.Add<TppSystemVariable>("ppSystemVariable2");
    pg.VarType = TppVarType::vtPageNo;
    pg.Left = 190, pg.Top = 1, pg.Width = W - 190, pg.Height = 4;
    pg.Font.Size = 10;
    pg.Alignment = TAlignment::taRightJustify;

    TppBand& s = r.Summary();
    s.Height = 13.23;
    line(s, 0);
    label(s, "", "TOTAL", 0, 1, 20, 7).Font.Bold = true;
    auto& heads = s.Add<TppDBCalc>("ppDBCalc1");
    heads.DataField = "QUANTIDADE_CABECAS";
    // The width is 19.4, so the total ends at 179.4, the right edge of the Cabeças column it sums.
    heads.Left = 160, heads.Top = 1, heads.Width = 170.67 + 8.73 - 160, heads.Height = 2.7;
    heads.Font.Size = 6;
    heads.Alignment = TAlignment::taRightJustify;
    auto& value = s.Add<TppDBCalc>("ppDBCalc2");
    value.DataField = "TOTAL_ACERTO_NF";
    value.DisplayFormat = "#,0.00;-#,0.00";
    // The total starts 4 before its column and is 4 wider, so it shares the column's right edge at
    // 196.75.
    value.Left = 180.44 - 4, value.Top = 1, value.Width = 16.31 + 4, value.Height = 2.7;
    value.Font.Size = 6;
    value.Alignment = TAlignment::taRightJustify;
    line(s, 5.29);
}

} // namespace rpt::sample
