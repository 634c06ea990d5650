/*
 * Builds one in-memory demo database per process, runs the report window's road from hand-over to
 * written files while timing each stage, and gives a hand-written baseline of the same report. The
 * baseline's data path is HandQuery stepping the SQL into typed cells, then HandPdf and HandXlsx
 * writing those cells. Both writers share kLayout, whose order must match the query's columns.
 * Road and ReportTexts fill the window through FilledWindow, so their header texts agree.
 */
#include "bench/MainRoad.h"

#include "bench/DemoWorld.h"
#include "bench/HandSheet.h"

#include "forms/C_Print_Form5.h"
#include "frame/U_FuncoesGerais.h"
#include "module/MainBlock.h"
#include "platform/report/Fonts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"
#include "reports/U_RRelacaoCompraGadoPeriodo.h"
#include "tests/erp/ModuleStatements.h"

#include <xlsxwriter.h>

#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <stdexcept>

namespace zp_bench::road {

// HandQuery binds these same bounds as literal text, so changing them here alone leaves the
// baseline on the old period.
const rtl::TDateTime kFrom = rtl::EncodeDate(2024, 1, 1), kTo = rtl::EncodeDate(2024, 3, 31);

World& TheWorld(int orders) {
    // A function-local static is initialised only once, so only the first call's orders count;
    // later calls get the same world whatever they pass.
    static World w = [orders] {
        World x;
        x.options.dbFolder = "memory:bench";
        x.keeper = DemoStandIn("ZEPRA", x.options.dbFolder, orders);
        return x;
    }();
    return w;
}

std::vector<Row> HandQuery(sqlite3* db) {
    std::vector<Row> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, erp_test::kReportQuerySqlite, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "2024-03-31 23:59:59", -1, SQLITE_STATIC); // the whole last day
    sqlite3_bind_double(st, 3, 1);
    sqlite3_bind_double(st, 4, 0);
    // Stepping stops at the first result that is not a row, and the rows read until then are
    // returned.
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Each cell starts as Null with number 0. A SQL NULL stays that way and so adds nothing to
        // HandPdf's totals.
        Row r(kColumns);
        for (int i = 0; i < kColumns; ++i) {
            Cell& c = r[static_cast<size_t>(i)];
            const int t = sqlite3_column_type(st, i);
            // Integers are read as doubles, so both numeric storage classes become Number cells.
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
                c.kind = Cell::Number;
                c.number = sqlite3_column_double(st, i);
            } else if (t == SQLITE_TEXT) {
                c.text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                // Columns 2 and 3 are "Data Compra" and "Data Abate" in kLayout. They keep their
                // text and get the parsed date-time in number, which HandXlsx writes with the date
                // format.
                if (i == 2 || i == 3) {
                    c.kind = Cell::Date;
                    db::sqlite::TextToDateTime(c.text, c.number);
                } else {
                    c.kind = Cell::Text;
                }
            }
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rows;
}

namespace {

// A column's left edge and width are in millimetres from the 6.35 mm margin; right selects right
// alignment.
struct Col {
    const char* heading;
    double left, width;
    bool right;
};
// Indexes 10 (heads) and 11 (money) are also hard-coded in CellText and in HandPdf's totals.
const Col kLayout[kColumns] = {
    {"O.C.", 0.53, 6.70, false},          {"Nota", 8.47, 6.88, true},
    {"Data Compra", 16.75, 13.76, false}, {"Data Abate", 31.36, 11.38, false},
    {"Pecuarista", 43.70, 10.58, true},   {"Razão Social", 55.24, 35.67, false},
    {"CPF/CNPJ", 92.09, 18.79, false},    {"Propriedade Rural", 111.83, 27.79, false},
    {"Cidade", 140.22, 25.24, false},     {"UF", 166.06, 3.18, false},
    {"Cabeças", 170.67, 8.73, true},      {"Valor Total Nota", 180.44, 16.31, true},
};

// A cell as the report prints it: the money column through its display format, other numbers and
// date-times as their field's text (a date-time at midnight is the date alone).
std::string CellText(const Cell& c, int column) {
    switch (c.kind) {
    case Cell::Null:
        return "";
    case Cell::Text:
        return c.text;
    case Cell::Date:
        return rtl::DateTimeToStr(c.number);
    case Cell::Number:
        return column == 11 ? rtl::FormatFloat("#,0.00;-#,0.00", c.number) : rtl::FloatToStr(c.number);
    }
    return "";
}

} // namespace

void HandPdf(const std::vector<Row>& rows, const HandTexts& texts, const std::string& path) {
    QPdfWriter w(QString::fromStdString(path));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    // Device dots per millimetre. At 1200 dpi k is about 47.24, so the 210 mm page width is about
    // 9921 dots.
    const double k = w.resolution() / 25.4;
    // The writer's resolution over the device's logical dpi, which is 1 when the two agree. It
    // scales every font size below.
    const double fs = k * 25.4 / p.device()->logicalDpiY();
    // The report's fonts: its labels, headings and cells in the default face, the maker's name in Verdana.
    rpt::TReportFont f6, f6b, f7, f7i, f7b, f8b, f9, f10, f16b, verdana;
    f6.Size = f6b.Size = 6, f7.Size = f7i.Size = f7b.Size = 7, f8b.Size = 8, f9.Size = 9, f10.Size = 10;
    f16b.Size = 16;
    f6b.Bold = f7b.Bold = f8b.Bold = f16b.Bold = true;
    f7i.Italic = true;
    verdana.Name = "Verdana", verdana.Size = 9;
    const QFont small = rpt::MakeQFont(f6, 6 * fs), heading = rpt::MakeQFont(f6b, 6 * fs),
                filter = rpt::MakeQFont(f7, 7 * fs), caption = rpt::MakeQFont(f7i, 7 * fs),
                total = rpt::MakeQFont(f7b, 7 * fs), code = rpt::MakeQFont(f8b, 8 * fs),
                user = rpt::MakeQFont(f9, 9 * fs), maker = rpt::MakeQFont(verdana, 9 * fs),
                normal = rpt::MakeQFont(f10, 10 * fs), title = rpt::MakeQFont(f16b, 16 * fs);
    // Text boxes are 3 mm high. Because TextDontClip is set, text longer than wd runs past the
    // box.
    auto text = [&](double x, double y, double wd, const std::string& s, bool right) {
        const int flags = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextDontClip;
        p.drawText(QRectF(x * k, y * k, wd * k, 3 * k), flags, QString::fromStdString(s));
    };
    const std::string emission = rtl::FormatDateTime("dd/mm/yyyy h:nn", texts.printed);
    int page = 0, onPage = 0;
    // With 83 rows the last row starts at 42.07 + 83 × 2.91 = 283.6 mm, just above the footer at
    // 286.2 mm.
    constexpr int kPerPage = 83;
    auto header = [&] {
        p.setFont(title);
        text(66.35, 10.35, 136, "Relação Compra Gado por Período", true);
        p.drawLine(QPointF(6.35 * k, 24.61 * k), QPointF(203 * k, 24.61 * k));
        p.setFont(caption);
        text(11.35, 25.93, 18.3, "Empresa:", true);
        text(11.35, 29.63, 18.3, "Período:", true);
        text(11.35, 33.34, 18.3, "Pecuarista:", true);
        p.setFont(filter);
        text(30.96, 25.93, 150, texts.company, false);
        text(30.96, 29.63, 150, texts.period, false);
        text(30.96, 33.34, 150, texts.rancher, false);
        p.setFont(code);
        text(192.88, 33.6, 10.5, "ABT027", false);
        p.setFont(heading);
        for (const Col& c : kLayout)
            text(6.35 + c.left, 38.15, c.width, c.heading, c.right);
    };
    auto footer = [&] {
        p.setFont(maker);
        text(6.35, 286.4, 60, "VELTRANA Software", false);
        p.setFont(user);
        text(85.73, 286.4, 40, texts.user, false);
        p.setFont(normal);
        text(127, 286.2, 16, "Emissão:", false);
        text(142.85, 286.2, 40, emission, false);
        text(189.51, 286.2, 10, "Pag.:", false);
        text(196.35, 286.2, 7, std::to_string(page), true);
    };
    // The writer already holds a first page, so only later pages first close the previous page
    // with its footer and then call newPage. Page 0 means nothing is drawn yet.
    auto newPage = [&] {
        if (page) {
            footer();
            w.newPage();
        }
        ++page;
        onPage = 0;
        header();
        p.setFont(small);
    };
    double heads = 0, value = 0;
    for (const Row& r : rows) {
        if (page == 0 || onPage == kPerPage) newPage();
        const double y = 42.07 + onPage * 2.91;
        for (int c = 0; c < kColumns; ++c) {
            const Col& col = kLayout[c];
            text(6.35 + col.left, y, col.width, CellText(r[static_cast<size_t>(c)], c), col.right);
        }
        // Text and Null cells hold number 0, so they add nothing here.
        heads += r[10].number;
        value += r[11].number;
        ++onPage;
    }
    // The totals go to a page of their own when the last rows leave no room for them.
    constexpr double kBody = 297 - 6.35 - 5.03 - 42.07, kSummary = 13.23;
    // kBody is 243.55 mm. Totals need onPage × 2.91 + 13.23 ≤ 243.55, that is at most 79 rows, so
    // a last page of 80 to 83 rows sends them to a new page. With no rows at all, a page is opened
    // so that zero totals still print.
    if (page == 0 || onPage * 2.91 + kSummary > kBody) newPage();
    const double y = 42.07 + onPage * 2.91 + 1.2;
    p.setFont(total);
    text(6.35, y - 0.2, 20, "TOTAL", false);
    p.setFont(small);
    text(167.02, y, 18.73, rtl::FloatToStr(heads), true);
    text(182.79, y, 20.31, rtl::FormatFloat("#,0.00;-#,0.00", value), true);
    footer();
    // Ending the painter finishes the PDF file.
    p.end();
}

// The headings go in row 0 and the data from row 1 on. In constant-memory mode libxlsxwriter
// expects rows written in ascending order, which this loop keeps.
void HandXlsx(const std::vector<Row>& rows, const std::string& path) {
    const HandSheet h = OpenHandSheet(path);
    lxw_workbook* wb = h.workbook;
    lxw_worksheet* ws = h.sheet;
    lxw_format* date = h.date;
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), kLayout[c].heading, nullptr);
    lxw_row_t n = 1;
    for (const Row& r : rows) {
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = r[static_cast<size_t>(c)];
            const auto col = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
            case Cell::Number:
                worksheet_write_number(ws, n, col, cell.number, nullptr);
                break;
            case Cell::Date:
                worksheet_write_number(ws, n, col, cell.number, date);
                break;
            case Cell::Text:
                worksheet_write_string(ws, n, col, cell.text.c_str(), nullptr);
                break;
            // Null cells are left out, so the sheet cell stays empty.
            case Cell::Null:
                break;
            }
        }
        ++n;
    }
    workbook_close(wb);
}

namespace {

// The report window after the host's hand-over, filled as a user fills it: company (the window's own),
// the period, all ranchers; the report's header captions set as its handler sets them.
ui::TFormPtr<reports::TF_RRelacaoCompraGadoPeriodo> FilledWindow(host::HostConnection& host) {
    // Runs before the window is created, so the window is built after the host's hand-over.
    module::DBSync(host.Handle());
    auto f = ui::NewForm<reports::TF_RRelacaoCompraGadoPeriodo>();
    // The show handler is called directly, since the window is never shown.
    f->FormShow(f.get());
    f->edtDataInicio->SetDate(kFrom);
    f->edtDataFim->SetDate(kTo);
    f->edtPecuarista->SetValue(0);
    // When the company query is not open the caption is empty, and Road binds company 0.
    f->txtEmpresaRpt->Caption =
        f->Q_Empresa.Active() ? f->Q_Empresa.FieldByName("razao_social").AsString() : "";
    f->txtPecuaristaRpt->Caption = ui::S(f->txtPecuarista->text());
    f->txtPeriodoRpt->Caption = f->edtDataInicio->Text() + " a " + f->edtDataFim->Text();
    return f;
}

// printed is taken at the moment of the call, so two calls give different emission times.
HandTexts TextsOf(const reports::TF_RRelacaoCompraGadoPeriodo& f) {
    HandTexts t;
    t.company = f.txtEmpresaRpt->Caption;
    t.period = f.txtPeriodoRpt->Caption;
    t.rancher = f.txtPecuaristaRpt->Caption;
    t.user = frame::UsuarioBanco();
    t.printed = rtl::Now();
    return t;
}

} // namespace

RoadTimes Road(host::HostConnection& host, const std::string& pdf, const std::string& xlsx, HandTexts* texts) {
    using clock = std::chrono::steady_clock;
    RoadTimes t;
    // The open figure, from t0 to t1, covers creating and filling the window as well as opening
    // the query.
    const auto t0 = clock::now();
    auto f = FilledWindow(host);
    // Bound and opened as the window's own handler does before it writes.
    db::TQuery& q = f->Query1;
    // The query is closed before binding so that the new parameters take effect on Open.
    q.Close();
    const double company = f->Q_Empresa.Active() ? f->Q_Empresa.FieldByName("codigo_empresa").AsFloat() : 0;
    q.ParamByName("p_data_inicio").SetAsDate(f->edtDataInicio->Date());
    // FimDoDia stretches the end date over the whole last day, as the baseline's 23:59:59 bound
    // does.
    q.ParamByName("p_data_fim").SetAsDateTime(reports::FimDoDia(f->edtDataFim->Date()));
    q.ParamByName("p_codigo_empresa").SetAsFloat(company);
    q.ParamByName("p_id_entidade").SetAsFloat(f->edtPecuarista->Value());
    q.Open();
    const auto t1 = clock::now();
    f->exportar_pdf(&f->ppReport, pdf);
    const auto t2 = clock::now();
    // The xlsx is written from the same open query. An empty path skips it, and t.xlsx then
    // measures only the check.
    if (!xlsx.empty()) forms::EscrevePlanilha(q, xlsx);
    const auto t3 = clock::now();
    t.rows = q.RecordCount();
    t.open = std::chrono::duration<double>(t1 - t0).count();
    t.pdf = std::chrono::duration<double>(t2 - t1).count();
    t.xlsx = std::chrono::duration<double>(t3 - t2).count();
    // The texts are read after both exports, so their emission time is later than the one printed
    // in the PDF.
    if (texts) *texts = TextsOf(*f);
    return t;
}

HandTexts ReportTexts(host::HostConnection& host) {
    // The window is a temporary here and is freed once its texts have been copied.
    return TextsOf(*FilledWindow(host));
}

} // namespace zp_bench::road
