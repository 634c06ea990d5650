/*
 * Drives the search dialog `TF_PesquisaGlobal5Report` from scripted steps against a six-row
 * `FILTRO_ITEM` table and checks what `Open` returns. The fixture's `open` writes the statement
 * and any further fields into `parametrosPesquisa`. It then arms a zero-delay timer whose steps
 * run once the dialog is the active window, and calls `Open`, which yields a string list, or null
 * on cancel or failure. Every finished `Open` resets the parameters, so each call sets them again;
 * the search field's text, by contrast, survives between calls. `boxes` answers and counts message
 * boxes, so a box is something the tests can assert.
 */
#include "forms/C_PesquisaGlobal5Report.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"
#include "tests/forms/StandInDatabase.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTimer>

#include <functional>

using namespace forms;

namespace {

// Built on first use and shared by every test in the process. Rows 2 and 5 have `ATIVO` 0, and row
// 4 has a null name, so it drops out of any name filter but still shows in an unfiltered active
// listing.
struct StandInDb {
    static forms_test::StandInDatabase& Get() {
        static forms_test::StandInDatabase db(
            "FILTRO_T", {"CREATE TABLE ZEPRA.FILTRO_ITEM(CODIGO NUMBER, NOME VARCHAR2(60), ATIVO NUMBER)",
                         "INSERT INTO ZEPRA.FILTRO_ITEM VALUES (1,'Ana',1),(2,'Bruno',0),(3,'Carla',1),"
                         "(4,NULL,1),(5,'Davi',0),(6,'Elisa',1)"});
        return db;
    }
};

// Walks the whole dataset from its first row, reading the field as text. Afterwards it returns to
// the record it started on, so steps that positioned the cursor keep their row. When `RecNo` was
// not positive, the cursor is left at end of file.
std::vector<std::string> column(db::TDataSet& q, const std::string& field) {
    const int at = q.RecNo();
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back(q.FieldByName(field).AsString());
    if (at > 0) q.SetRecNo(at);
    return out;
}

std::vector<std::string> items(const std::unique_ptr<rtl::TStringList>& l) {
    return l ? l->Items() : std::vector<std::string>{"<none>"};
}

using Strings = std::vector<std::string>;

// Three columns; the dialog takes `ATIVO` as its active flag, so by default only rows 1, 3, 4 and
// 6 are listed.
const char* kItens = "select codigo, nome, ativo from zepra.filtro_item order by codigo";
// The constant first column `SEL` is the mark column for multiple selection; the tests read each
// mark back as `"0"` or `"1"`.
const char* kMarcas = "select 0 sel, codigo, nome from zepra.filtro_item order by codigo";

class PesquisaReport : public ::testing::Test {
protected:
    // Each test gets a fresh dialog, but within a test the same dialog serves every `open`, so
    // text typed in one call is still there in the next.
    void SetUp() override {
        uitest::EnsureApp();
        StandInDb::Get();
        dlg = ui::NewForm<TF_PesquisaGlobal5Report>();
    }

    // Fills the parameters, opens, runs the steps while the dialog is shown.
    std::unique_ptr<rtl::TStringList> open(const std::string& sql, std::function<void()> steps,
                                           std::function<void(TParametrosPesquisa&)> more = {}) {
        // `more` runs after the statement is set, so a case can still change it or any other
        // field.
        dlg->parametrosPesquisa.Sql = sql;
        if (more) more(dlg->parametrosPesquisa);
        // A timer of this call only: when the dialog is never shown it dies with the call.
        QTimer timer;
        timer.setSingleShot(true);
        // `dlg` is the connection's context, so the slot is dropped if the dialog goes. The slot
        // polls up to 100 × 5 ms for the dialog to become the active window. If the dialog never
        // shows (a failed first search, or a single row confirmed at once), it returns without
        // running the steps. Steps that leave the dialog open are a failure, and the dialog is
        // cancelled so that `Open` returns instead of blocking the test.
        QObject::connect(&timer, &QTimer::timeout, dlg.get(), [this, &steps] {
            for (int i = 0; i < 100 && QApplication::activeWindow() != dlg.get(); ++i)
                QTest::qWait(5);
            QCoreApplication::processEvents();
            if (!dlg->isVisible()) return;
            steps();
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dlg->B_Cancela->Click();
            }
        });
        // Zero delay makes the timer fire on the first event-loop pass, which happens inside
        // `Open` while the dialog is shown.
        timer.start(0);
        return dlg->Open();
    }

    // The column names the filter combo offers, in combo order.
    Strings offered() const {
        Strings out;
        for (int i = 0; i < dlg->ComboBox1->count(); ++i)
            out.push_back(ui::S(dlg->ComboBox1->itemText(i)));
        return out;
    }
    // `FieldName` of each grid column that is not hidden, left to right; a hidden flag column does
    // not appear.
    Strings shownColumns() const {
        Strings out;
        for (int i = 0; i < dlg->cxGrid1->ColumnCount(); ++i)
            if (!dlg->cxGrid1->isColumnHidden(i)) out.push_back(dlg->cxGrid1->Columns(i).FieldName);
        return out;
    }

    // Answers every box, so that a box nobody expects fails a test instead of blocking it.
    ui::TScriptedResponder boxes;
    ui::TFormPtr<TF_PesquisaGlobal5Report> dlg;
};

// Every character typed reaches the search text through the dialog's key handling and the search
// field's own key handler; a pasted text of several lines gives its first.
TEST_F(PesquisaReport, SearchTextTakesEveryTypedCharacterAndOneLine) {
    // All printable ASCII plus accented Latin letters, so multi-byte input must survive the key
    // path as well.
    const QString all = uitest::PrintableAscii() + QString::fromUtf8("çãéÇÃÉ");
    QString typed, pasted;
    open(kItens, [&] {
        dlg->Word_Search->setFocus();
        QCoreApplication::processEvents();
        uitest::TypeText(all);
        typed = dlg->Word_Search->text();
        dlg->Word_Search->selectAll();
        // The whole field is selected first, so the paste replaces the typed text rather than
        // appending to it.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("Ana\nBruno"));
        uitest::Key(Qt::Key_V, Qt::ControlModifier);
        pasted = dlg->Word_Search->text();
        dlg->B_Cancela->Click();
    });
    EXPECT_EQ(typed, all);
    EXPECT_EQ(pasted, "Ana");
}

// Traced: "a" under "Contendo" is matched in upper case, so ANA, CARLA and ELISA qualify. BRUNO
// has no A, and DAVI is inactive. The grid then holds codes 1, 3 and 6, and the cursor sits on
// Ana.
TEST_F(PesquisaReport, SingleSelectionReturnsEveryColumnOfTheChosenRow) {
    Strings codigos, combo, grade;
    std::string campo, operador;
    auto r = open(kItens, [&] {
        // The first listing has no text: no filter, so the row without a name is listed; only the
        // active rows show.
        codigos = column(dlg->Query, "CODIGO");
        combo = offered();
        grade = shownColumns();
        campo = ui::S(dlg->ComboBox1->currentText());
        operador = ui::S(dlg->ComboBox2->currentText());
        EXPECT_EQ(uitest::Focused(), dlg->Word_Search);
        uitest::Type("a");
        uitest::Key(Qt::Key_Return); // "Contendo" in upper case: Ana, Carla, Elisa; the grid next
        EXPECT_EQ(column(dlg->Query, "CODIGO"), (Strings{"1", "3", "6"}));
        EXPECT_EQ(uitest::Focused(), dlg->cxGrid1);
        // Moves from Ana to Carla; the following Return confirms the current row, giving every
        // selected column: `"3"`, `"Carla"`, `"1"`.
        dlg->Query.Next();
        uitest::Key(Qt::Key_Return); // OK
    });
    EXPECT_EQ(codigos, (Strings{"1", "3", "4", "6"}));
    EXPECT_EQ(combo, (Strings{"CODIGO", "NOME"})); // the active flag is no filter column
    EXPECT_EQ(grade, (Strings{"CODIGO", "NOME"}));
    EXPECT_EQ(campo, "NOME");
    EXPECT_EQ(operador, "Contendo");
    EXPECT_EQ(items(r), (Strings{"3", "Carla", "1"}));
    EXPECT_FALSE(dlg->Query.Active());
    // Confirmed: the parameters are back at their defaults.
    EXPECT_TRUE(dlg->parametrosPesquisa.Sql.empty());
    EXPECT_EQ(dlg->parametrosPesquisa.ResultField.AsInteger(), 1);
    EXPECT_EQ(dlg->parametrosPesquisa.DefaultField.AsInteger(), 2);
    EXPECT_EQ(dlg->parametrosPesquisa.DefaultOperator.AsInteger(), 3);
}

// F3 searches with the typed text bound as `ValorPesquisa`, upper-cased and wrapped in `%` for
// "Contendo". The quote and comment characters only fail to match anything. With no hit the dialog
// stays open; with exactly one hit it confirms immediately, so the steps end with the window
// already closed.
TEST_F(PesquisaReport, OneHitConfirmsAtOnceAndTheTypedTextNeverEntersTheStatement) {
    auto r = open(kItens, [&] {
        dlg->Word_Search->SetText("o'; drop table x --");
        uitest::Key(Qt::Key_F3);
        EXPECT_EQ(dlg->Query.RecordCount(), 0);
        EXPECT_TRUE(dlg->isVisible()); // none: stays
        dlg->Word_Search->SetText("carl");
        uitest::Key(Qt::Key_F3);
    });
    EXPECT_EQ(items(r), (Strings{"3", "Carla", "1"}));
    EXPECT_EQ(dlg->Query.SQL().Text().find("carl"), std::string::npos);
    EXPECT_EQ(dlg->Query.ParamByName("ValorPesquisa").AsString(), "%CARL%");

    // A statement with a single row confirms during the show step, without hanging the window.
    dlg->Word_Search->clear();
    // The field was cleared first because the show step searches with whatever text the field
    // holds; "carl" would otherwise still filter this statement.
    r = open("select codigo, nome from zepra.filtro_item where codigo = 2", [] {});
    EXPECT_EQ(items(r), (Strings{"2", "Bruno"}));
}

// `utilizaMultiplasSelecao` is set only to show that cancelling also restores it to false.
TEST_F(PesquisaReport, CancelReturnsNoneAndResetsTheParameters) {
    auto r = open(
        kItens, [&] { uitest::Key(Qt::Key_Escape); },
        [](TParametrosPesquisa& p) { p.utilizaMultiplasSelecao = true; });
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(dlg->parametrosPesquisa.Sql.empty());
    EXPECT_FALSE(dlg->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_FALSE(dlg->Query.Active());
}

// `AlternaMarca` takes a record number: toggling 2 and 5 marks the second and fifth rows. The
// final result is the `NOME` of each marked row in order, here Bruno, Davi and Elisa.
TEST_F(PesquisaReport, MarksSelectAllNoneInvert) {
    struct Step {
        const char* what;
        std::function<void()> act;
        Strings sel;
    };
    Strings combo, grade, sel;
    std::string caption;
    bool painel = false;
    auto r = open(
        kMarcas,
        [&] {
            combo = offered();
            grade = shownColumns();
            caption = dlg->cxGrid1->Columns(0).DisplayTitle();
            painel = dlg->pnlMultiplasSelecao->isVisible();
            const std::vector<Step> steps = {
                {"all", [&] { dlg->b_SelecionarTodos->Click(); }, {"1", "1", "1", "1", "1", "1"}},
                {"none", [&] { dlg->b_DesmarcarTodos->Click(); }, {"0", "0", "0", "0", "0", "0"}},
                {"toggle 2 and 5",
                 [&] {
                     dlg->AlternaMarca(2);
                     dlg->AlternaMarca(5);
                 },
                 {"0", "1", "0", "0", "1", "0"}},
                {"invert", [&] { dlg->b_InverterSelecao->Click(); }, {"1", "0", "1", "1", "0", "1"}},
                {"invert back", [&] { dlg->b_InverterSelecao->Click(); }, {"0", "1", "0", "0", "1", "0"}},
            };
            for (const auto& s : steps) {
                // Each step starts on row 3, so the check after it shows whether the mark-wide
                // buttons leave the cursor where it was.
                dlg->Query.SetRecNo(3);
                s.act();
                EXPECT_EQ(column(dlg->Query, "SEL"), s.sel) << s.what;
                // The toggle step is left out of the position check.
                if (std::string(s.what) != "toggle 2 and 5") {
                    EXPECT_EQ(dlg->Query.RecNo(), 3) << s.what; // back on the row it was on
                }
            }
            // Double click marks the current row too, then confirms.
            dlg->Query.SetRecNo(6);
            // Rows 2 and 5 are marked after "invert back"; the double click adds row 6 and
            // confirms, so three names come back.
            dlg->cxGrid1DBTableView1DblClick(dlg->cxGrid1);
        },
        [](TParametrosPesquisa& p) {
            p.utilizaMultiplasSelecao = true;
            p.ResultField = 2; // NOME
        });
    EXPECT_TRUE(painel);
    EXPECT_EQ(combo, (Strings{"CODIGO", "NOME"}));
    EXPECT_EQ(grade, (Strings{"SEL", "CODIGO", "NOME"}));
    EXPECT_EQ(caption, " ");
    EXPECT_EQ(items(r), (Strings{"Bruno", "Davi", "Elisa"}));
}

// Model rows are 0-based: clicking row 1 marks code 2, and two clicks on row 3 mark and unmark
// code 4. The click on column 2 of row 4 lands on a data column and changes nothing. `ResultField`
// is left at its default 1, so the result is `CODIGO` `"2"`.
TEST_F(PesquisaReport, ClickOnTheCheckBoxTogglesOnlyThatRow) {
    Strings afterClicks;
    bool autoWidth = false;
    auto r = open(
        kMarcas,
        [&] {
            autoWidth = dlg->cxGrid1DBTableView1.ColumnAutoWidth; // SEL, CODIGO, NOME: three entries
            QAbstractItemModel* m = dlg->cxGrid1->model();
            // Clicks the centre of the cell on the viewport, then processes events so each toggle
            // lands before the next click.
            auto click = [&](int row, int col) {
                const QRect cell = dlg->cxGrid1->visualRect(m->index(row, col));
                QTest::mouseClick(dlg->cxGrid1->viewport(), Qt::LeftButton, {}, cell.center());
                QCoreApplication::processEvents();
            };
            click(1, 0);
            click(3, 0);
            click(3, 0);
            click(4, 2); // a data column is read-only: no mark
            afterClicks = column(dlg->Query, "SEL");
            dlg->B_OK->Click();
        },
        [](TParametrosPesquisa& p) { p.utilizaMultiplasSelecao = true; });
    EXPECT_TRUE(autoWidth);
    EXPECT_EQ(afterClicks, (Strings{"0", "1", "0", "0", "0", "0"}));
    EXPECT_EQ(items(r), (Strings{"2"}));
}

// Records the check boxes the grid's cells hand to the style.
class CheckRecorder : public QProxyStyle {
public:
    // Builds on Fusion so the drawing does not depend on the platform's default style. Each
    // item-view check indicator painted records whether it is drawn on, in paint order, and is
    // then drawn normally. `ticked` is mutable because `drawPrimitive` is const.
    CheckRecorder() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override {
        if (pe == PE_IndicatorItemViewItemCheck) ticked.push_back(opt->state & State_On);
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }
    mutable std::vector<bool> ticked;
};

TEST_F(PesquisaReport, MarkedRowsAreDrawnTicked) {
    std::vector<bool> ticked;
    bool sameImages = true, differentImages = false;
    int markWidth = 0;
    auto r = open(
        kMarcas,
        [&] {
            // Marks codes 2 and 4, model rows 1 and 3, which gives the expected pattern false,
            // true, false, true, false, false.
            dlg->AlternaMarca(2);
            dlg->AlternaMarca(4);
            dlg->Query.SetRecNo(6); // the current row is drawn in the selection's colours
            ui::TDBGrid* g = dlg->cxGrid1;
            markWidth = g->columnWidth(0);
            CheckRecorder style;
            // The style lives on the stack inside this step, so it is taken off the grid again
            // before it is destroyed at the step's end.
            g->setStyle(&style);
            const QImage shot = g->viewport()->grab().toImage();
            ticked = style.ticked;
            g->setStyle(nullptr);
            auto cell = [&](int row) { return shot.copy(g->visualRect(g->model()->index(row, 0))); };
            // Unmarked rows look alike, a marked one does not.
            sameImages = cell(0) == cell(2);
            differentImages = cell(0) != cell(1) && cell(3) != cell(2);
            dlg->B_Cancela->Click();
        },
        [](TParametrosPesquisa& p) { p.utilizaMultiplasSelecao = true; });
    EXPECT_EQ(ticked, (std::vector<bool>{false, true, false, true, false, false}));
    EXPECT_TRUE(sameImages);
    EXPECT_TRUE(differentImages);
    // The mark column must fit at least the style's indicator and stay under 50 pixels.
    EXPECT_GE(markWidth, QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth));
    EXPECT_LT(markWidth, 50) << "the mark column holds its box, no more";
}

// "bru" leaves only Bruno, so the search confirms at once and returns `CODIGO` `"2"` even in
// multiple-selection mode.
TEST_F(PesquisaReport, MultipleSelectionWithOneRowReturnsItsResultField) {
    auto r = open(
        kMarcas,
        [&] {
            dlg->Word_Search->SetText("bru");
            dlg->B_Localiza->Click();
        },
        [](TParametrosPesquisa& p) {
            p.utilizaMultiplasSelecao = true;
            p.ResultField = 1; // CODIGO
        });
    EXPECT_EQ(items(r), (Strings{"2"}));
    dlg->Word_Search->clear();
    // OK with several rows and no mark: an empty list, not none.
    r = open(
        kMarcas, [&] { dlg->B_OK->Click(); },
        [](TParametrosPesquisa& p) { p.utilizaMultiplasSelecao = true; });
    // OK with no marks yields a non-null, empty list; only cancel or failure yields null.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Count(), 0);
}

// By default only Ativos is ticked. Each case changes the boxes, and every change searches again.
TEST_F(PesquisaReport, ActiveFilterAndItsInformationBox) {
    struct Case {
        bool ativos, inativos;
        Strings codigos;
    };
    const std::vector<Case> cases = {
        {true, true, {"1", "2", "3", "4", "5", "6"}},
        {false, true, {"2", "5"}},
        {true, false, {"1", "3", "4", "6"}},
    };
    auto r = open(kItens, [&] {
        EXPECT_TRUE(dlg->pnlAtivo->isVisible());
        EXPECT_TRUE(dlg->chkAtivos->isChecked());
        EXPECT_FALSE(dlg->chkInativos->isChecked());
        for (const auto& c : cases) {
            // Each change of a box searches again.
            dlg->chkAtivos->setChecked(c.ativos);
            dlg->chkInativos->setChecked(c.inativos);
            EXPECT_EQ(column(dlg->Query, "CODIGO"), c.codigos) << c.ativos << c.inativos;
        }
        // The flag also combines with a typed filter.
        dlg->chkInativos->setChecked(true);
        // With both boxes ticked, "i" under "Contendo" matches DAVI (5) and ELISA (6); the null
        // name never matches. Clearing Ativos then leaves only the inactive Davi.
        dlg->Word_Search->SetText("i");
        dlg->B_Localiza->Click();
        EXPECT_EQ(column(dlg->Query, "CODIGO"), (Strings{"5", "6"}));
        dlg->chkAtivos->setChecked(false);
        EXPECT_EQ(column(dlg->Query, "CODIGO"), (Strings{"5"}));
        EXPECT_EQ(boxes.Count(), 0);
        // Unticking the last box raises the information box and skips the search, so the listing
        // still shows code 5.
        dlg->chkInativos->setChecked(false); // neither: the box, and no search
        EXPECT_EQ(column(dlg->Query, "CODIGO"), (Strings{"5"}));
        dlg->B_Cancela->Click();
    });
    EXPECT_EQ(r, nullptr);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtInformation);
    EXPECT_EQ(boxes.Last().Buttons, static_cast<ui::TMsgDlgButtons>(ui::mbOK));
}

// The flag is recognised by column name only. In the alias case, `nome <> 'ATIVO'` drops the
// null-name row 4, because a comparison with null is not true, which leaves codes 1, 2, 3, 5 and 6
// with no filter. In the named case the caller's lower-case "situacao" finds `SITUACAO`; its boxes
// are hidden but the panel shows and the active-only filter still applies.
TEST_F(PesquisaReport, ActiveFlagOnlyFromAColumnOfThatName) {
    struct Case {
        const char* what;
        std::string sql;
        std::string campo; // nomeCampoAtivo
        bool esconde;
        std::string ativo; // the flag column found ("" none)
        Strings grade;
        Strings codigos;
        bool caixas;
    };
    const std::vector<Case> cases = {
        // The letters in a text or an alias are no flag.
        {"alias",
         "select codigo, nome \"INATIVO_DESDE\" from zepra.filtro_item where nome <> 'ATIVO' order by codigo",
         "",
         false,
         "",
         {"CODIGO", "INATIVO_DESDE"},
         {"1", "2", "3", "5", "6"},
         false},
        // A flag column anywhere in the result is the one hidden.
        {"first",
         "select ativo, codigo, nome from zepra.filtro_item order by codigo",
         "",
         false,
         "ATIVO",
         {"CODIGO", "NOME"},
         {"1", "3", "4", "6"},
         true},
        // The caller's column name, in any case; hidden boxes still filter.
        {"named",
         "select codigo, nome, ativo situacao from zepra.filtro_item order by codigo",
         "situacao",
         true,
         "SITUACAO",
         {"CODIGO", "NOME"},
         {"1", "3", "4", "6"},
         false},
    };
    // Each `open` resets the parameters, so every case sets the flag column name and the box
    // visibility anew through `more`.
    for (const auto& c : cases) {
        Strings grade, codigos;
        bool painel = false, caixas = false;
        std::string ativo;
        auto r = open(
            c.sql,
            [&] {
                grade = shownColumns();
                codigos = column(dlg->Query, "CODIGO");
                painel = dlg->pnlAtivo->isVisible();
                caixas = dlg->chkAtivos->isVisible() && dlg->chkInativos->isVisible();
                ativo = dlg->CampoAtivo();
                dlg->B_Cancela->Click();
            },
            [&](TParametrosPesquisa& p) {
                p.nomeCampoAtivo = c.campo;
                p.EscondeCheckAtivoInativo = c.esconde;
            });
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(ativo, c.ativo) << c.what;
        EXPECT_EQ(painel, !c.ativo.empty()) << c.what;
        EXPECT_EQ(caixas, c.caixas) << c.what;
        EXPECT_EQ(grade, c.grade) << c.what;
        EXPECT_EQ(codigos, c.codigos) << c.what;
    }
}

TEST_F(PesquisaReport, ShowStepSearchesOnce) {
    int opens = 0;
    // Counts every opening of the query; the counter is zeroed after the first dialog, so only the
    // second dialog's opens are counted.
    dlg->Query.AfterOpen = [&](db::TDataSet&) { ++opens; };
    // The user leaves the boxes the other way round.
    open(kItens, [&] {
        // Inativos is ticked before Ativos is cleared, so both boxes are never unticked together,
        // which would raise the information box.
        dlg->chkInativos->setChecked(true);
        dlg->chkAtivos->setChecked(false);
        dlg->B_Cancela->Click();
    });
    opens = 0;
    bool ativos = false, inativos = true;
    open(kItens, [&] {
        ativos = dlg->chkAtivos->isChecked();
        inativos = dlg->chkInativos->isChecked();
        dlg->B_Cancela->Click();
    });
    // The boxes come back at their defaults even though the previous dialog left them the other
    // way round.
    EXPECT_TRUE(ativos);
    EXPECT_FALSE(inativos);
    // The base statement for the columns, then one search (base statement and filtered statement).
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(boxes.Count(), 0);
}

// The draw handler is called directly with row, column and selection. The canvas starts with a
// blue font on white, so each expected colour proves the handler set it.
TEST_F(PesquisaReport, CellColours) {
    open(kItens, [&] {
        // Ticking Inativos lists every row, so model row n holds code n+1 and row 1 is the
        // inactive code 2.
        dlg->chkInativos->setChecked(true); // every row
        dlg->Query.SetRecNo(1);
        struct Case {
            int row;
            bool selected;
            QColor font, brush;
        };
        const QColor white(Qt::white);
        const std::vector<Case> cases = {
            {0, true, Qt::white, QColor(10, 36, 106)}, // selected, whatever its flag
            {1, true, Qt::white, QColor(10, 36, 106)},
            {0, false, Qt::black, white},
            {1, false, Qt::red, white}, // inactive
            {3, false, Qt::black, white},
        };
        for (const auto& c : cases) {
            TcxCanvas canvas{Qt::blue, white};
            bool done = false;
            dlg->cxGrid1DBTableView1CustomDrawCell(dlg->cxGrid1, canvas, {c.row, 2, c.selected}, done);
            EXPECT_EQ(canvas.FontColor, c.font) << c.row << c.selected;
            EXPECT_EQ(canvas.BrushColor, c.brush) << c.row << c.selected;
        }
        dlg->B_Cancela->Click();
    });
    // Without the active filter every row is black.
    open("select codigo, nome from zepra.filtro_item order by codigo", [&] {
        TcxCanvas canvas{Qt::blue, Qt::white};
        bool done = false;
        dlg->cxGrid1DBTableView1CustomDrawCell(dlg->cxGrid1, canvas, {1, 1, false}, done);
        EXPECT_EQ(canvas.FontColor, QColor(Qt::black));
        (void)dlg->cxGrid1->grab(); // paints every visible cell through the handler
        dlg->B_Cancela->Click();
    });
}

// Each case must end with exactly one box, a null result, reset parameters, a hidden dialog and a
// closed query. Only the last case fails after confirming, because `ResultField` 7 points past the
// three columns.
TEST_F(PesquisaReport, FailuresShowTheErrorAndReturnNone) {
    struct Case {
        const char* what;
        std::string sql;
        std::function<void(TParametrosPesquisa&)> more;
        std::function<void()> steps;
    };
    const std::vector<Case> cases = {
        {"refused statement", "select * from zepra.nao_existe", {}, [] {}},
        // The parameters were reset by the previous Open: an empty statement.
        {"empty statement", "", {}, [] {}},
        {"more columns than the grid",
         "select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j, 11 k from dual",
         {},
         [] {}},
        {"unknown flag column", kItens, [](TParametrosPesquisa& p) { p.nomeCampoAtivo = "SITUACAO"; }, [] {}},
        // Confirmed, but the result column does not exist.
        {"result column out of range", kMarcas,
         [](TParametrosPesquisa& p) {
             p.utilizaMultiplasSelecao = true;
             p.ResultField = 7;
         },
         [this] {
             dlg->b_SelecionarTodos->Click();
             dlg->B_OK->Click();
         }},
    };
    for (const auto& c : cases) {
        // Cleared per case so that each case's single box is counted alone.
        boxes.Clear();
        auto r = open(c.sql, c.steps, c.more);
        EXPECT_EQ(r, nullptr) << c.what;
        EXPECT_EQ(boxes.Count(), 1) << c.what;
        EXPECT_TRUE(dlg->parametrosPesquisa.Sql.empty()) << c.what;
        EXPECT_FALSE(dlg->isVisible()) << c.what;
        EXPECT_FALSE(dlg->Query.Active()) << c.what;
    }

    // The first search fails inside the show step (a text left from before, no operator): the
    // window closes and the error is shown once.
    boxes.Clear();
    // The show step's first search uses this leftover text; with `DefaultOperator` 0 it fails
    // before any step runs, and the error names the operator.
    dlg->Word_Search->SetText("x");
    auto r = open(
        kItens, [] {}, [](TParametrosPesquisa& p) { p.DefaultOperator = 0; });
    EXPECT_EQ(r, nullptr);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_NE(boxes.Last().Text.find("Operador"), std::string::npos);
    EXPECT_FALSE(dlg->isVisible());
}

} // namespace
