/*
 * Tests for the base forms. They check that OrdenaPorCampo rewrites SQL text through its marker
 * lines, and that a consult form's title click re-sorts a grid's query against an in-memory SQLite
 * table. They also check the keyboard rules of a single form (Enter, Esc), the record of the last
 * shown window, and that Localizar commits the focused field. StandIn must be built before any
 * query opens, because queries reach the table only through the "Data_Base" name it opens.
 */
#include "forms/C_Consult_Form5.h"
#include "forms/NumEdit.h"
#include "platform/db/DBTables.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/SqliteDriver.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace forms;
using uitest::Key;

namespace {

// A memory stand-in database with one small table, on "Data_Base".
class StandIn {
public:
    // The alias is registered and the ZEPRA schema added before Open, so the connection named by
    // SERVER NAME finds both. The native calls rely on the opened connection casting to a
    // SqliteConnection.
    StandIn() {
        db::AliasInfo a;
        a.name = "UI_BASE";
        a.driver = "SQLITE";
        a.path = "memory:ui_base";
        db::EngineConfig::Instance().SetAlias(a);
        db::sqlite::AddMemorySchemas("ui_base", {"ZEPRA"});
        database.SetName("Database1");
        database.SetDatabaseName("Data_Base");
        database.SetDriverName("ORACLE");
        database.SetLoginPrompt(false);
        database.Params().SetText("SERVER NAME=UI_BASE\nUSER NAME=TESTE");
        database.Open();
        auto* native = dynamic_cast<db::sqlite::SqliteConnection*>(database.CurrentConnection().get());
        // Dropping first gives each test the same three rows, even when the named memory database
        // outlives an earlier test.
        native->ExecNative("DROP TABLE IF EXISTS ZEPRA.gado");
        // The third column's name has a trailing space and embedded quotes, so sorting by it
        // exercises identifier quoting.
        native->ExecNative("CREATE TABLE ZEPRA.gado (codigo INTEGER, nome TEXT, \"PESO \"\"KG\"\"\" REAL)");
        native->ExecNative("INSERT INTO ZEPRA.gado VALUES (1, 'Zebu', 30), (2, 'Angus', 10), (3, 'Nelore', 20)");
    }
    db::TDatabase database;
};

// Walks the query from First to Eof and returns each row's field as a string, in dataset order.
// The cursor is left at the end.
std::vector<std::string> column(db::TQuery& q, const std::string& field) {
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName(field).AsString());
    return out;
}

TEST(OrdenaPorCampo, RewritesThroughTheMarkerLines) {
    struct Case {
        const char* what;
        std::vector<std::string> in;
        std::string field;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        {"no markers", {"select *", "from t"}, "NOME",
         {"select *", "from t", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}},
        {"markers of a search dialog", {"select *", "from t", "/* Clausula WHERE */", "WHERE x = :ValorPesquisa",
                                        "/* Clausula ORDER BY */", "order by 2"}, "CODIGO",
         {"select *", "from t", "/* Clausula WHERE */", "WHERE x = :ValorPesquisa", "/* Clausula ORDER BY */",
          "ORDER BY \"CODIGO\""}},
        {"the last marker counts", {"select 1", "/* Clausula ORDER BY */", "a", "/* Clausula ORDER BY */ b", "c"}, "X",
         {"select 1", "/* Clausula ORDER BY */", "a", "/* Clausula ORDER BY */", "ORDER BY \"X\""}},
        {"marker on the first line is none", {"/* Clausula ORDER BY */", "select 1"}, "X",
         {"/* Clausula ORDER BY */", "select 1", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"X\""}},
        {"quotes in the name are doubled", {"select 1"}, "A\"B",
         {"select 1", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"A\"\"B\""}},
        {"empty text", {}, "X", {"/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"X\""}},
    };
    for (const auto& c : cases) {
        rtl::TStringList in;
        for (const auto& l : c.in) in.Add(l);
        // The case name labels a failure, so one broken case does not hide the others.
        EXPECT_EQ(OrdenaPorCampo(in, c.field).Items(), c.out) << c.what;
    }
}

class BaseForms : public ::testing::Test {
protected:
    // Widgets need the application object, so every test makes sure it exists first.
    void SetUp() override { uitest::EnsureApp(); }
};

TEST_F(BaseForms, CliqueTituloSortsTheGridsQuery) {
    StandIn base;
    TF_Consult_Form5 form;
    db::TQuery query;
    query.SetName("Query1");
    query.SetDatabaseName("Data_Base");
    query.SQL().SetText("select codigo, nome, \"PESO \"\"KG\"\"\"\nfrom zepra.gado");
    ui::TDataSource source("DataSource1", &query);
    auto* grid = new ui::TDBGrid(&form, "DBGrid1");
    grid->SetDataSource(&source);
    // The handler is wired as a form would wire it, but the test calls CliqueTitulo directly.
    grid->OnTitleClick = [&](ui::TColumn& c) { form.CliqueTitulo(c); };
    query.Open();
    ASSERT_EQ(grid->ColumnCount(), 3);

    // Column 1 is nome. Sorting by it gives Angus, Nelore, Zebu.
    form.CliqueTitulo(grid->Columns(1));
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(column(query, "NOME"), (std::vector<std::string>{"Angus", "Nelore", "Zebu"}));
    // A second column: still exactly one ORDER BY line, the last one.
    form.CliqueTitulo(grid->Columns(2));
    // Weights 10, 20 and 30 belong to Angus, Nelore and Zebu, so sorting by weight keeps the name
    // order.
    EXPECT_EQ(column(query, "NOME"), (std::vector<std::string>{"Angus", "Nelore", "Zebu"}));
    form.CliqueTitulo(grid->Columns(0));
    // By codigo the rows come back as 1, 2, 3 (Zebu, Angus, Nelore).
    EXPECT_EQ(column(query, "CODIGO"), (std::vector<std::string>{"1", "2", "3"}));
    int orderLines = 0;
    // rfind from position 0 is a prefix test, so only lines that begin with ORDER BY are counted.
    for (const auto& l : query.SQL()) orderLines += l.rfind("ORDER BY", 0) == 0;
    EXPECT_EQ(orderLines, 1);
    EXPECT_EQ(query.SQL()[query.SQL().Count() - 1], "ORDER BY \"CODIGO\"");
    // Reopening the query does not add or drop grid columns.
    EXPECT_EQ(grid->ColumnCount(), 3);

    // A failing reopen raises the database error, restores the cursor and leaves the query closed.
    ui::TColumn bad{grid, 0, "NAO_EXISTE", "", true};
    // The reopen fails because no such column exists.
    EXPECT_THROW(form.CliqueTitulo(bad), rtl::EDatabaseError);
    EXPECT_FALSE(query.Active());
    // The SQL keeps the failing ORDER BY line even though the query stays closed.
    EXPECT_EQ(query.SQL()[query.SQL().Count() - 1], "ORDER BY \"NAO_EXISTE\"");
    EXPECT_EQ(ui::Application().Cursor(), ui::TCursor::crDefault);
}

// A single window with two edits, a memo, a numeric field and a grid, in that tab order.
struct Janela : TF_Single_Form5 {
    ui::TEdit* edt1 = new ui::TEdit(this, "edt1");
    ui::TEdit* edt2 = new ui::TEdit(this, "edt2");
    ui::TMemo* memo = new ui::TMemo(this, "Memo1");
    TNumEdit* num = new TNumEdit(this, "edtPecuarista");
    ui::TDBGrid* grid = new ui::TDBGrid(this, "DBGrid1");
    int sairClicks = 0;
    // The explicit tab order is the path Enter follows: edt1, edt2, memo, num, grid.
    Janela() {
        SetName("F_Janela");
        resize(420, 300);
        edt1->setGeometry(10, 50, 100, 22);
        edt2->setGeometry(10, 80, 100, 22);
        memo->setGeometry(10, 110, 200, 50);
        num->setGeometry(10, 170, 100, 22);
        grid->setGeometry(220, 50, 190, 150);
        setTabOrder(edt1, edt2);
        setTabOrder(edt2, memo);
        setTabOrder(memo, num);
        setTabOrder(num, grid);
    }
    // Counts the click, then calls the base so the window still closes.
    void B_SairClick(QObject* s) override {
        ++sairClicks;
        TF_Single_Form5::B_SairClick(s);
    }
};

TEST_F(BaseForms, EnterMovesToTheNextFieldButNotInMemosAndMovesGridColumns) {
    StandIn base;
    db::TQuery query;
    query.SetDatabaseName("Data_Base");
    query.SQL().SetText("select codigo, nome, 1 as um from zepra.gado");
    ui::TDataSource source("DataSource1", &query);

    Janela* w = ui::CreateForm<Janela>();
    w->grid->SetDataSource(&source);
    query.Open();
    int exits = 0;
    ui::Events(w->edt1).OnExit = [&](QObject*) { ++exits; };
    uitest::ShowActive(w);
    w->edt1->setFocus();
    uitest::Type("abc");
    Key(Qt::Key_Return);
    EXPECT_EQ(uitest::Focused(), w->edt2);
    EXPECT_EQ(w->edt1->Text(), "abc");
    EXPECT_EQ(exits, 1);
    // Keypad Enter counts as Return.
    Key(Qt::Key_Enter); // keypad Enter too
    EXPECT_EQ(uitest::Focused(), w->memo);
    uitest::Type("a");
    // Inside a memo Return types a line break, so the text becomes "a\nb" and the focus stays.
    Key(Qt::Key_Return);
    uitest::Type("b");
    EXPECT_EQ(uitest::Focused(), w->memo);
    EXPECT_EQ(w->memo->Text(), "a\nb");

    w->grid->setFocus();
    QCoreApplication::processEvents();
    w->grid->SetSelectedIndex(0);
    std::vector<int> cols;
    // The grid shows codigo, nome and um, so Enter from column 0 steps to 1 and 2, then wraps to 0
    // and 1.
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Return);
        cols.push_back(w->grid->SelectedIndex());
    }
    EXPECT_EQ(cols, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(uitest::Focused(), w->grid);
    // With column 2 hidden, Enter from column 1 skips it and wraps to 0.
    w->grid->SetColumnVisible(2, false);
    w->grid->SetSelectedIndex(1);
    Key(Qt::Key_Return);
    EXPECT_EQ(w->grid->SelectedIndex(), 0);
    // The grid stops referring to the local data source before the form is freed.
    w->grid->SetDataSource(nullptr);
    w->Free();
}

TEST_F(BaseForms, EnterOnANumericFieldOutOfRangeKeepsTheFocus) {
    Janela w;
    w.num->MinValue = 1;
    w.num->MaxValue = 99;
    int outOfRange = 0;
    w.num->OnOutOfRange = [&](QObject*) { ++outOfRange; };
    uitest::ShowActive(&w);
    w.num->setFocus();
    uitest::Type("100");
    // 100 is above MaxValue 99, so the out-of-range handler runs once and the field keeps the
    // focus.
    Key(Qt::Key_Return);
    EXPECT_EQ(uitest::Focused(), w.num);
    EXPECT_EQ(outOfRange, 1);
    uitest::Type("5");
    Key(Qt::Key_Return);
    // With 5 typed, Enter is allowed to leave the field.
    EXPECT_NE(uitest::Focused(), w.num);
}

TEST_F(BaseForms, EscClosesThroughSair) {
    Janela w;
    uitest::ShowActive(&w);
    w.edt2->setFocus();
    // Esc goes through B_SairClick, so the counter rises and the window hides.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.sairClicks, 1);

    // Modal: the showing ends with mrCancel.
    int result = -1;
    // ShowModal blocks, so the Esc key is posted to run inside its event loop.
    QTimer::singleShot(0, &w, [&] {
        w.edt1->setFocus();
        Key(Qt::Key_Escape);
    });
    result = w.ShowModal();
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_EQ(w.sairClicks, 2);
}

TEST_F(BaseForms, ShownWindowIsRecordedUntilDestroyed) {
    auto* w = ui::CreateForm<Janela>();
    w->Show();
    // The name is kept until the window is destroyed, then cleared.
    EXPECT_EQ(TF_Single_Form5::LastShownForm(), "F_Janela");
    w->Free();
    EXPECT_EQ(TF_Single_Form5::LastShownForm(), "");
}

TEST_F(BaseForms, LocalizarCommitsTheFocusedField) {
    TF_Consult_Form5 form;
    auto* num = new TNumEdit(&form, "edtCodigo");
    num->setGeometry(10, 50, 100, 22);
    std::vector<double> committed;
    num->OnExit = [&](QObject*) { committed.push_back(num->Value()); };
    uitest::ShowActive(&form);
    num->setFocus();
    uitest::Type("42");
    // The button is disabled, yet Click still commits the focused field: its exit handler sees 42
    // and the active control is cleared.
    form.B_Localiza->setEnabled(false);
    form.B_Localiza->Click();
    EXPECT_EQ(committed, (std::vector<double>{42}));
    EXPECT_EQ(form.ActiveControl(), nullptr);

    // The remaining checks cover the consult form's default caption, hint, button visibility and
    // lookup by component name.
    EXPECT_EQ(form.Caption(), "F_Consult_Form5");
    EXPECT_EQ(ui::Hint(form.B_Sair), "Fechar a janela");
    EXPECT_FALSE(form.b_grafico->isVisibleTo(&form));
    EXPECT_TRUE(form.b_imprime->isVisibleTo(&form));
    EXPECT_EQ(&form.Component<ui::TSpeedButton>("b_detalhe"), form.b_detalhe);
}

} // namespace
