/*
 * Tests the search module at three levels: the pure text functions that wrap a caller's statement
 * and build filter and sort lines, those same lines run against a shared test database, and the
 * three search dialogs driven while they are shown. The SQL tests build a line with MontaFiltro,
 * insert it with AplicaFiltro into EnvolveComando's output and bind ValorPesquisa only when
 * Vincula is set. The dialog tests run their steps inside uitest::WhileShown while Open blocks,
 * then check the returned Variant and the query's state. Each fixture SetUp makes sure the
 * application and StandInDb exist before any widget or query is built.
 */
#include "forms/C_PesquisaGlobal.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/C_PesquisaGlobal5.h"
#include "forms/PesquisaCore.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"
#include "tests/forms/StandInDatabase.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>

#include <QComboBox>
#include <QLayout>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <regex>

using namespace forms;
using namespace forms::pesquisa;

namespace {

// ---------------------------------------------------------------------------------------------
// Pure text functions
// ---------------------------------------------------------------------------------------------

TEST(PesquisaTexto, WrapsTheCallersStatementBetweenTheMarkers) {
    // EnvolveComando splits the caller's text on CRLF and puts its lines between "SELECT * FROM ("
    // and ")". It then appends the WHERE marker and the ORDER BY marker. With no sort field,
    // nothing follows the ORDER BY marker.
    EXPECT_EQ(EnvolveComando("select a,\r\n b from t").Items(),
              (std::vector<std::string>{"SELECT * FROM (", "select a,", " b from t", ")", kMarcadorWhere,
                                        kMarcadorOrderBy}));
    // The caller's sort field is trimmed and quoted like every other identifier.
    EXPECT_EQ(EnvolveComando("select 1", "  NOME ").Items().back(), "ORDER BY \"NOME\"");
    // The field a" desc, "b has each embedded quote doubled and the whole wrapped in quotes. It
    // therefore stays one identifier and cannot add a second sort term or a direction.
    EXPECT_EQ(EnvolveComando("select 1", "a\" desc, \"b").Items().back(), "ORDER BY \"a\"\" desc, \"\"b\"");
    // Worked example: PESO "KG" becomes "PESO ""KG""", the same quoting that the sort field and
    // the filter column get.
    EXPECT_EQ(QuotedIdentifier("PESO \"KG\""), "\"PESO \"\"KG\"\"\"");
}

// The filter line and the sort line each sit after their own marker, so replacing one never
// touches the other.
TEST(PesquisaTexto, FilterReplacesTheOldFilterAndKeepsTheSort) {
    rtl::TStringList s = EnvolveComando("select * from t");
    // OrdenaPorTitulo writes ORDER BY "NOME" after the ORDER BY marker, before any filter exists.
    s = OrdenaPorTitulo(s, "NOME");
    s = AplicaFiltro(s, "WHERE \"A\" = :ValorPesquisa");
    // The second filter replaces the first rather than adding a second WHERE line, as the expected
    // list shows only the B line.
    s = AplicaFiltro(s, "WHERE \"B\" LIKE :ValorPesquisa");
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"SELECT * FROM (", "select * from t", ")", kMarcadorWhere,
                                                   "WHERE \"B\" LIKE :ValorPesquisa", kMarcadorOrderBy,
                                                   "ORDER BY \"NOME\""}));
    // No filter line: the marker alone; a sort afterwards replaces only the sort.
    s = AplicaFiltro(s, "");
    // After an empty filter only the WHERE marker remains. The new sort replaces the old one and
    // quotes CO"D as "CO""D".
    s = OrdenaPorTitulo(s, "CO\"D");
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"SELECT * FROM (", "select * from t", ")", kMarcadorWhere,
                                                   kMarcadorOrderBy, "ORDER BY \"CO\"\"D\""}));
    // The last marker lines count: markers inside the caller's statement stay untouched.
    rtl::TStringList inner =
        EnvolveComando(std::string("select 1 from t\r\n") + kMarcadorWhere + "\r\nwhere 1 = 1");
    // Index trace: 0 is "SELECT * FROM (", 1 is the caller's first line, 2 is the caller's own
    // marker, 3 is "where 1 = 1", 4 is ")", 5 is the real marker and 6 is the new filter.
    // AplicaFiltro must use the last marker, or the filter would land inside the caller's
    // statement.
    rtl::TStringList f = AplicaFiltro(inner, "WHERE \"X\" = :ValorPesquisa");
    EXPECT_EQ(f[2], kMarcadorWhere);
    EXPECT_EQ(f[3], "where 1 = 1");
    EXPECT_EQ(f[6], "WHERE \"X\" = :ValorPesquisa");
}

// Each operator name maps to a comparison against :ValorPesquisa and a bound value. Contendo,
// Iniciado and Finalizado add % on both sides, on the end or on the start. The comparison
// operators keep the text as typed.
TEST(PesquisaTexto, PredicadoPerOperator) {
    struct Case {
        const char* op;
        const char* comparacao;
        const char* valor;
    };
    const Case cases[] = {
        {"Contendo", "LIKE :ValorPesquisa", "%ab c%"},
        {"Iniciado", "LIKE :ValorPesquisa", "ab c%"},
        {"Finalizado", "LIKE :ValorPesquisa", "%ab c"},
        {"=", "= :ValorPesquisa", "ab c"},
        {"<", "< :ValorPesquisa", "ab c"},
        {"<=", "<= :ValorPesquisa", "ab c"},
        {">", "> :ValorPesquisa", "ab c"},
        {">=", ">= :ValorPesquisa", "ab c"},
        {"<>", "<> :ValorPesquisa", "ab c"},
    };
    for (const auto& c : cases) {
        // The value "  ab c " is trimmed at its ends to "ab c", but its inner space is kept.
        const TPredicado p = Predicado(c.op, "  ab c ");
        EXPECT_EQ(p.Comparacao, c.comparacao) << c.op;
        EXPECT_EQ(p.Valor, c.valor) << c.op;
    }
    // Both an empty operator and one carrying SQL throw EInvalidArgument, so operator text is
    // never written into the statement as given.
    EXPECT_THROW(Predicado("", "x"), rtl::EInvalidArgument);
    EXPECT_THROW(Predicado("LIKE 'a' OR 1=1 --", "x"), rtl::EInvalidArgument);
}

// MontaFiltro takes the column, whether it holds text, the case mode, the operator and the typed
// value. The case mode wraps the column in UPPER or LOWER and changes the value to match, but only
// for text columns.
TEST(PesquisaTexto, CaseModesApplyToTextColumnsOnly) {
    struct Case {
        bool texto;
        TModoCaixa modo;
        const char* linha;
        const char* valor;
    };
    // The upper-case row expects JOãO SILVA: only a..z change case, so the accented ã stays as
    // typed. Non-text columns ignore the mode and keep the trimmed value.
    const Case cases[] = {
        {true, TModoCaixa::Maiusculas, "WHERE UPPER(\"NOME\") = :ValorPesquisa", "JOãO SILVA"},
        {true, TModoCaixa::Minusculas, "WHERE LOWER(\"NOME\") = :ValorPesquisa", "joão silva"},
        {true, TModoCaixa::Identico, "WHERE \"NOME\" = :ValorPesquisa", "joão Silva"},
        {false, TModoCaixa::Maiusculas, "WHERE \"NOME\" = :ValorPesquisa", "joão Silva"},
        {false, TModoCaixa::Minusculas, "WHERE \"NOME\" = :ValorPesquisa", "joão Silva"},
    };
    for (const auto& c : cases) {
        const TLinhaFiltro l = MontaFiltro({"NOME", c.texto, c.modo, "=", " joão Silva "});
        EXPECT_EQ(l.Linha, c.linha);
        EXPECT_EQ(l.Valor, c.valor);
        // Every row here binds, because each has a column, a known operator and a non-empty value.
        EXPECT_TRUE(l.Vincula);
    }
    // An empty text compared with a comparison operator filters nothing; LIKE keeps its wildcards.
    for (const char* op : {"=", "<", "<=", ">", ">=", "<>"})
        EXPECT_FALSE(MontaFiltro({"NOME", true, {}, op, "  "}).Vincula);
    // LIKE with an empty value still binds "%%", which matches every row rather than skipping the
    // filter.
    EXPECT_EQ(MontaFiltro({"NOME", true, TModoCaixa::Identico, "Contendo", ""}).Valor, "%%");
    // With an empty column name there is nothing to filter on, so no parameter is bound.
    EXPECT_FALSE(MontaFiltro({"", true, {}, "=", "x"}).Vincula);
}

TEST(PesquisaTexto, OrdenaTextoPorColunaCyclesAscDescAsc) {
    const std::string base = "select a, b\r\nfrom t\r\nwhere a > :p\r\n";
    const std::string asc = OrdenaTextoPorColuna(base, "A");
    EXPECT_EQ(asc, "select a, b\r\nfrom t\r\n where a > :p order by \"A\" ASC /* ORDER ASC */");
    // The text does not grow from click to click.
    const std::string desc = OrdenaTextoPorColuna(asc + "\r\n", "A");
    EXPECT_EQ(desc, "select a, b\r\nfrom t\r\n where a > :p order by \"A\" DESC /* ORDER DESC */");
    EXPECT_EQ(OrdenaTextoPorColuna(desc + "\r\n", "A"), asc);
    // Another column starts ascending; a statement sorted by exactly the clicked field loses its sort.
    EXPECT_EQ(OrdenaTextoPorColuna(desc + "\r\n", "B"),
              "select a, b\r\nfrom t\r\n where a > :p order by \"B\" ASC /* ORDER ASC */");
    // A plain ORDER BY on exactly the clicked field, with no tag, is treated as already sorted by
    // it. Clicking removes the sort.
    EXPECT_EQ(OrdenaTextoPorColuna("select a from t ORDER BY \"A\"\r\n", "A"), "select a from t");
    // A statement with no sort gets an ascending one on the first click.
    EXPECT_EQ(OrdenaTextoPorColuna("select a from t\r\n", "A"),
              "select a from t order by \"A\" ASC /* ORDER ASC */");
    // "where(" keeps its parenthesis.
    EXPECT_EQ(OrdenaTextoPorColuna("select a from t where(a>1)\r\n", "A"),
              "select a from t where (a>1) order by \"A\" ASC /* ORDER ASC */");
}

// ---------------------------------------------------------------------------------------------
// The stand-in database
// ---------------------------------------------------------------------------------------------

struct StandInDb {
    // The database is built once, as a function-local static, so every test shares the rows
    // created here. The codes run 1 to 8 and then 10, so sorting them as text and as numbers gives
    // different orders. The column PESO "KG" needs doubled-quote quoting. Entity 900 has no
    // PECUARISTA row, so joins through PECUARISTA leave it out.
    static forms_test::StandInDatabase& Get() {
        static forms_test::StandInDatabase db(
            "PESQUISA_T",
            {"CREATE TABLE ZEPRA.PESSOA(CODIGO NUMBER, NOME VARCHAR2(60), NASCIMENTO DATE, "
             "\"PESO \"\"KG\"\"\" NUMBER)",
             "INSERT INTO ZEPRA.PESSOA VALUES (1,'SILVA','2024-01-05 00:00:00',10),(2,'Silva',NULL,20),"
             "(3,'silva',NULL,30),(4,'JOÃO',NULL,NULL),(5,'João',NULL,NULL),(6,'O''Brien',NULL,NULL),"
             "(7,'50% off',NULL,NULL),(8,'Souza',NULL,NULL),(10,'Dez',NULL,NULL)",
             // Ranchers, and one entity that is none.
             "INSERT INTO ZEPRA_VEN.ENTIDADE VALUES (1001,'Ana Souza','1','S'),(1002,'Bruno Lima','2','S'),"
             "(1003,'Carla Souza','3','S'),(1004,'Davi Alves','4','S'),(900,'Transportadora Souza','9','S')",
             "INSERT INTO ZEPRA_PEC.PECUARISTA VALUES (1001),(1002),(1003),(1004)"});
        return db;
    }
};

// The values of one column, top to bottom; the current row stays.
std::vector<std::string> column(db::TDataSet& q, const std::string& field) {
    // Remembers the current record and walks the whole set from First to Eof. It moves back to the
    // remembered record only when RecNo was positive, so the caller's cursor stays where it was.
    const int at = q.RecNo();
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back(q.FieldByName(field).AsString());
    if (at > 0) q.SetRecNo(at);
    return out;
}

// The statement is ordered by codigo and selects the quoted PESO "KG" column, so wrapping it has
// to keep the caller's quoting intact.
const char* kPessoas =
    "select codigo, nome, nascimento, \"PESO \"\"KG\"\"\" from zepra.pessoa order by codigo";

// Every operator, case mode and awkward value, built into the wrapped statement and run.
TEST(PesquisaSql, FiltersRunOnTheStandIn) {
    StandInDb::Get();
    struct Case {
        const char* coluna;
        bool texto;
        TModoCaixa modo;
        const char* op;
        const char* valor;
        std::vector<std::string> codigos;
    };
    using M = TModoCaixa;
    const std::vector<std::string> todos = {"1", "2", "3", "4", "5", "6", "7", "8", "10"};
    // The injection-shaped values find nothing because they are bound as values and never enter
    // the SQL. A typed % stays a wildcard, so "%" matches all rows and "50%" with Iniciado finds
    // only row 7. "=" or "<" with an empty value binds nothing and returns every row.
    const std::vector<Case> cases = {
        {"NOME", true, M::Maiusculas, "Contendo", "silva", {"1", "2", "3"}},
        {"NOME", true, M::Minusculas, "Contendo", "SILVA", {"1", "2", "3"}},
        {"NOME", true, M::Identico, "Contendo", "silva", {"3"}},
        // a..z only: an accented letter typed in lower case stays and finds nothing.
        {"NOME", true, M::Maiusculas, "Contendo", "joão", {}},
        {"NOME", true, M::Maiusculas, "Contendo", "JOÃO", {"4", "5"}},
        {"NOME", true, M::Maiusculas, "Iniciado", "s", {"1", "2", "3", "8"}},
        {"NOME", true, M::Identico, "Finalizado", "a", {"2", "3", "8"}},
        {"NOME", true, M::Identico, "=", "Silva", {"2"}},
        {"NOME", true, M::Identico, "<>", "Silva", {"1", "3", "4", "5", "6", "7", "8", "10"}},
        {"NOME", true, M::Maiusculas, "=", "o'brien", {"6"}},
        {"NOME", true, M::Identico, "Contendo", "'", {"6"}},
        {"NOME", true, M::Identico, "Contendo", "' OR 1=1--", {}},
        {"NOME", true, M::Identico, "=", "' OR '1'='1", {}},
        {"NOME", true, M::Identico, "Contendo", "%", todos},
        {"NOME", true, M::Identico, "Iniciado", "50%", {"7"}},
        {"NOME", true, M::Identico, "Contendo", "", todos},
        {"NOME", true, M::Identico, "=", "", todos},
        {"NOME", true, M::Maiusculas, "<", "", todos},
        {"CODIGO", false, M::Maiusculas, "=", "10", {"10"}},
        {"CODIGO", false, M::Identico, ">=", "8", {"8", "10"}},
        {"CODIGO", false, M::Minusculas, "<", "3", {"1", "2"}},
        {"PESO \"KG\"", false, M::Identico, ">", "15", {"2", "3"}},
    };
    // Every bound line must be WHERE, an optional UPPER( or LOWER(, one quoted identifier whose
    // only quotes are doubled ones, one of the operators, and then the parameter. No typed text
    // may appear in the line.
    const std::regex safeLine(
        R"(WHERE (UPPER\(|LOWER\()?"([^"]|"")+"\)? (LIKE|=|<|<=|>|>=|<>) :ValorPesquisa)");
    for (const auto& c : cases) {
        const std::string what = std::string(c.coluna) + " " + c.op + " [" + c.valor + "]";
        const TLinhaFiltro f = MontaFiltro({c.coluna, c.texto, c.modo, c.op, c.valor});
        if (f.Vincula) {
            EXPECT_TRUE(std::regex_match(f.Linha, safeLine)) << what << ": " << f.Linha;
        }
        db::TQuery q;
        q.SetDatabaseName("Data_Base");
        // Wraps the statement, inserts this case's filter and binds the value only when the line
        // has a parameter. ParamCount then confirms that a skipped filter leaves no parameter
        // behind.
        q.SQL().Assign(AplicaFiltro(EnvolveComando(kPessoas), f.Linha));
        if (f.Vincula) q.ParamByName(kValorPesquisa).SetAsString(f.Valor);
        EXPECT_EQ(q.ParamCount(), f.Vincula ? 1 : 0) << what;
        ASSERT_NO_THROW(q.Open()) << what << "\n" << q.SQL().Text();
        std::vector<std::string> got = column(q, "CODIGO");
        // The codes are sorted numerically because, as strings, "10" would sort before "8".
        std::sort(got.begin(), got.end(),
                  [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
        EXPECT_EQ(got, c.codigos) << what;
    }
}

// ---------------------------------------------------------------------------------------------
// OrdenaGridPorColuna
// ---------------------------------------------------------------------------------------------

class PesquisaJanelas : public ::testing::Test {
protected:
    // The application must exist before any grid or form is built. The database is touched here so
    // the first test does not pay for its creation inside its steps.
    void SetUp() override {
        uitest::EnsureApp();
        StandInDb::Get();
    }
};

TEST_F(PesquisaJanelas, OrdenaGridPorColunaCyclesAndRestoresOnFailure) {
    db::TQuery q;
    q.SetDatabaseName("Data_Base");
    // The statement spans two lines and carries a parameter, so the rewrite has to keep both the
    // line break handling and the bound value.
    q.SQL().SetText("select codigo, nome from zepra.pessoa\r\nwhere codigo <= :limite");
    q.ParamByName("limite").SetAsInteger(3);
    ui::TDataSource ds("ds", &q);
    ui::TDBGrid grid(nullptr, "grid");
    grid.SetDataSource(&ds);
    q.Open();
    ASSERT_EQ(grid.ColumnCount(), 2);

    ui::TColumn nome = grid.Columns(1);
    // Clicking the NOME column three times cycles ascending, descending and ascending again. In
    // ascending order SILVA comes before Silva, which comes before silva.
    OrdenaGridPorColuna(&grid, nome);
    EXPECT_EQ(column(q, "NOME"), (std::vector<std::string>{"SILVA", "Silva", "silva"}));
    OrdenaGridPorColuna(&grid, nome);
    EXPECT_EQ(column(q, "NOME"), (std::vector<std::string>{"silva", "Silva", "SILVA"}));
    // The limite parameter still holds 3 after the statement text has been rewritten twice.
    EXPECT_EQ(q.ParamByName("limite").AsInteger(), 3); // the parameter survives every rewrite
    OrdenaGridPorColuna(&grid, nome);
    EXPECT_EQ(column(q, "NOME"), (std::vector<std::string>{"SILVA", "Silva", "silva"}));

    // A text whose "order by" sits in a literal cannot be re-sorted: the old text opens again.
    q.Close();
    // Here "order by" appears inside a string literal, so the rewritten text fails when it is
    // opened.
    q.SQL().SetText(
        "select codigo, nome from zepra.pessoa where nome <> 'x order by y' and codigo <= :limite");
    q.ParamByName("limite").SetAsInteger(2);
    q.Open();
    const std::string before = q.SQL().Text();
    // Captures the message boxes raised while it exists, so the error box can be checked without a
    // user.
    ui::TScriptedResponder boxes;
    ui::TColumn codigo = grid.Columns(0);
    // The failed rewrite shows one error box, "Erro no filtro!", with only OK. It then reopens the
    // old text, so the query is active again with the two rows that match limite 2.
    OrdenaGridPorColuna(&grid, codigo);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().Text, "Erro no filtro!");
    EXPECT_EQ(boxes.Last().Type, ui::TMsgDlgType::mtError);
    EXPECT_EQ(boxes.Last().Buttons, static_cast<ui::TMsgDlgButtons>(ui::mbOK));
    EXPECT_EQ(q.SQL().Text(), before);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 2);
    grid.SetDataSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The dialogs, driven while they are shown
// ---------------------------------------------------------------------------------------------

const char* kRanchers = "select distinct e.id_entidade \"Código\", e.nome \"Nome\"\r\n"
                        "from zepra_ven.v_entidade e, zepra_pec.pecuarista p\r\n"
                        "where e.id_entidade = p.id_entidade\r\n"
                        "order by e.nome";

// Builds a fresh TF_PesquisaGlobal5 for each test. openRanchers runs the steps while Open shows
// the dialog and returns the Variant that Open gives back. The second argument picks the returned
// column: 1 returns the code, 2 the name.
class PesquisaDialogo5 : public PesquisaJanelas {
protected:
    void SetUp() override {
        PesquisaJanelas::SetUp();
        dlg = ui::NewForm<TF_PesquisaGlobal5>();
    }
    rtl::Variant openRanchers(std::function<void()> steps) {
        return uitest::WhileShown(dlg.get(), std::move(steps), [&] {
            return dlg->Open(kRanchers, 1, 2, 3, TF_PesquisaGlobal5::pgWordSearch, "");
        });
    }
    ui::TFormPtr<TF_PesquisaGlobal5> dlg;
};

// The rancher statement joins the entity view with PECUARISTA, so only the four ranchers are
// listed. Entity 900 is left out.
TEST_F(PesquisaDialogo5, RancherSearchManyRowsThenOk) {
    int rowsShown = 0, rowsFiltered = 0;
    std::string operador;
    rtl::Variant v = openRanchers([&] {
        rowsShown = dlg->Query.RecordCount();
        operador = ui::S(dlg->ComboBox2->currentText());
        EXPECT_EQ(uitest::Focused(), dlg->Word_Search);
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        // F3 with empty text searches with Contendo, which binds %%. All four rows stay and the
        // filter line appears in the SQL.
        uitest::Key(Qt::Key_F3); // searches also while the button is disabled
        EXPECT_NE(dlg->Query.SQL().Text().find("WHERE UPPER(\"Nome\") LIKE :ValorPesquisa"),
                  std::string::npos);
        EXPECT_EQ(dlg->Query.RecordCount(), 4);
        uitest::Type("souza");
        EXPECT_TRUE(dlg->B_Localiza->isEnabled());
        // souza matches Ana Souza and Carla Souza. Next moves to Carla, so the Return on the grid
        // confirms 1003.
        uitest::Key(Qt::Key_Return); // filters, two rows stay, the grid takes the focus
        rowsFiltered = dlg->Query.RecordCount();
        EXPECT_EQ(uitest::Focused(), dlg->DBGrid1);
        dlg->Query.Next();
        uitest::Key(Qt::Key_Return); // OK
    });
    EXPECT_EQ(rowsShown, 4);
    EXPECT_EQ(operador, "Contendo");
    EXPECT_EQ(rowsFiltered, 2);
    EXPECT_EQ(v.AsInteger(), 1003);
    // The dialog closes its query once Open returns.
    EXPECT_FALSE(dlg->Query.Active());
}

// A search text the database refuses (longer than LIKE takes) is told in the user's language and
// loses nothing: the list stays as it was and a shorter text searches again.
TEST_F(PesquisaDialogo5, SearchTextTooLongIsToldAndTheListStays) {
    std::string shown;
    // Catches the message of the exception raised inside the dialog's key handling, so the test
    // can read what the user would be told.
    ui::Application().SetOnException([&](QObject*, const std::exception& e) { shown = e.what(); });
    std::vector<std::string> before, after;
    int found = 0;
    openRanchers([&] {
        uitest::Type("souza");
        uitest::Key(Qt::Key_Return);
        before = column(dlg->Query, "Nome");
        dlg->Word_Search->setFocus();
        // The field takes 32767 characters: accented ones make the text longer in bytes than LIKE takes.
        std::string longo;
        // Each ã takes two bytes in UTF-8, so 30000 of them make 60000 bytes. That is more than
        // the 50,000 bytes the message gives as the limit, though the field accepts the
        // characters.
        for (int i = 0; i < 30000; ++i)
            longo += "ã";
        dlg->Word_Search->SetText(longo);
        EXPECT_EQ(dlg->Word_Search->Text(), longo);
        uitest::Key(Qt::Key_F3);
        // After the refused search the query is still open on the two Souza rows it had before.
        EXPECT_TRUE(dlg->Query.Active());
        after = column(dlg->Query, "Nome");
        dlg->Word_Search->SetText("lima");
        // lima matches only Bruno Lima, and a single match confirms and closes the dialog. Setting
        // found shows that the steps went on after the error.
        uitest::Key(Qt::Key_F3); // one row: confirmed at once
        found = 1;
    });
    // Clears the handler so later tests see exceptions the normal way.
    ui::Application().SetOnException(nullptr);
    EXPECT_EQ(shown,
              "O texto de pesquisa é longo demais: a pesquisa aceita até 50.000 bytes. Informe um texto de "
              "pesquisa mais curto.");
    EXPECT_EQ(before, (std::vector<std::string>{"Ana Souza", "Carla Souza"}));
    EXPECT_EQ(after, before);
    EXPECT_EQ(found, 1);
}

TEST_F(PesquisaDialogo5, ColumnsFitTheirValuesAndTheSearchTextIsReadable) {
    std::vector<int> widths;
    int room = 0, longest = 0, searchWidth = 0;
    openRanchers([&] {
        ui::TDBGrid* g = dlg->DBGrid1;
        room = g->viewport()->width();
        for (int c = 0; c < g->model()->columnCount(); ++c)
            widths.push_back(g->columnWidth(c));
        for (int r = 0; r < g->model()->rowCount(); ++r)
            longest = std::max(longest,
                               g->fontMetrics().horizontalAdvance(g->model()->index(r, 1).data().toString()));
        searchWidth = dlg->Word_Search->width();
        dlg->B_Cancela->Click();
    });
    ASSERT_EQ(widths.size(), 2u);
    // The code column fits its short codes. The name column is wider than the longest name, and
    // the two together fill the viewport exactly.
    EXPECT_LT(widths[0], 100) << "the code column fits its codes";
    EXPECT_GT(widths[1], longest) << "every name reads whole";
    EXPECT_EQ(widths[0] + widths[1], room) << "the names take the rest of the grid";
    // The search box must be at least 30 average characters wide.
    EXPECT_GE(searchWidth, dlg->Word_Search->fontMetrics().averageCharWidth() * 30);
}

TEST_F(PesquisaJanelas, EverySearchDialogLeavesRoomForTheSearchText) {
    auto check = [](ui::TForm& f, QWidget* text) {
        // Activating the layout sets the widget geometry without showing the form, so the width
        // can be measured.
        f.layout()->activate();
        EXPECT_GE(text->width(), text->fontMetrics().averageCharWidth() * 30) << f.ClassName();
    };
    auto d1 = ui::NewForm<TF_PesquisaGlobal>();
    check(*d1, d1->Word_Search);
    auto d2 = ui::NewForm<TF_PesquisaGlobal2>();
    check(*d2, d2->Word_Search);
    auto d5 = ui::NewForm<TF_PesquisaGlobal5>();
    check(*d5, d5->Word_Search);
}

// With the default Contendo operator and upper-case mode, bruno becomes %BRUNO%. A single match
// returns 1002 at once.
TEST_F(PesquisaDialogo5, RancherSearchOneRowConfirmsAtOnce) {
    rtl::Variant v = openRanchers([&] {
        uitest::Type("bruno");
        uitest::Key(Qt::Key_F3);
    });
    EXPECT_EQ(v.AsInteger(), 1002);
    // The statement kept its filter line with the typed text bound, never written into it.
    EXPECT_EQ(dlg->Query.ParamByName("ValorPesquisa").AsString(), "%BRUNO%");
    // The typed text appears only in the bound parameter and never in the statement text.
    EXPECT_EQ(dlg->Query.SQL().Text().find("BRUNO"), std::string::npos);
}

// Every character typed reaches the search text, through the dialog's key handling; a pasted text
// of several lines gives its first.
TEST_F(PesquisaDialogo5, SearchTextTakesEveryTypedCharacterAndOneLine) {
    // All printable ASCII characters plus accented letters, typed one key at a time through the
    // dialog.
    const QString all = uitest::PrintableAscii() + QString::fromUtf8("çãéÇÃÉ");
    QString typed, pasted;
    openRanchers([&] {
        EXPECT_EQ(uitest::Focused(), dlg->Word_Search);
        uitest::TypeText(all);
        typed = dlg->Word_Search->text();
        dlg->Word_Search->selectAll();
        // Select-all followed by a paste of two lines leaves only the first line, João, in the
        // box.
        QGuiApplication::clipboard()->setText(QString::fromUtf8("João\nSouza"));
        uitest::Key(Qt::Key_V, Qt::ControlModifier);
        pasted = dlg->Word_Search->text();
        dlg->B_Cancela->Click();
    });
    EXPECT_EQ(typed, all);
    EXPECT_EQ(pasted, QString::fromUtf8("João"));
}

// zzz matches nothing. The dialog stays open with an empty grid, and Escape returns Null.
TEST_F(PesquisaDialogo5, CancelReturnsNullAndNoRowStays) {
    rtl::Variant v = openRanchers([&] {
        uitest::Type("zzz");
        uitest::Key(Qt::Key_Return);
        EXPECT_EQ(dlg->Query.RecordCount(), 0);
        EXPECT_TRUE(dlg->isVisible());
        uitest::Key(Qt::Key_Escape);
    });
    EXPECT_TRUE(v.IsNull());
    // OK on an empty grid gives the empty row's value.
    v = openRanchers([&] {
        // The same dialog object keeps its search text between opens, so Return searches zzz again
        // before OK.
        uitest::Key(Qt::Key_Return); // "zzz" is still there
        dlg->B_OK->Click();
    });
    EXPECT_TRUE(v.IsNull());
}

TEST_F(PesquisaDialogo5, RowIdColumnsHiddenAndNeverTheFilterColumn) {
    // A row address column as a table gives it (any case).
    const char* sql = "select codigo * 100 \"RowId\", codigo, nome from zepra.pessoa";
    std::vector<std::string> offered, visible;
    std::string chosen;
    auto v = uitest::WhileShown(
        dlg.get(),
        [&] {
            for (int i = 0; i < dlg->ComboBox1->count(); ++i)
                offered.push_back(ui::S(dlg->ComboBox1->itemText(i)));
            chosen = ui::S(dlg->ComboBox1->currentText());
            for (int i = 0; i < dlg->DBGrid1->ColumnCount(); ++i)
                if (dlg->DBGrid1->Columns(i).Visible && !dlg->DBGrid1->isColumnHidden(i))
                    visible.push_back(dlg->DBGrid1->Columns(i).FieldName);
            dlg->B_Cancela->Click();
        },
        [&] { return dlg->Open(sql, 2, 1, 4, TF_PesquisaGlobal5::pgWordSearch, ""); });
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(offered, (std::vector<std::string>{"CODIGO", "NOME"}));
    // The third Open argument counts the statement's own columns. Column 1 is the hidden RowId, so
    // the first offered column, CODIGO, is chosen instead.
    EXPECT_EQ(chosen, "CODIGO"); // the default was ROWID: the first column offered instead
    EXPECT_EQ(visible, (std::vector<std::string>{"CODIGO", "NOME"}));

    // The default column survives the removal of ROWID before it; out of range falls back too.
    uitest::WhileShown(
        dlg.get(),
        [&] {
            chosen = ui::S(dlg->ComboBox1->currentText());
            dlg->B_Cancela->Click();
        },
        [&] { return dlg->Open(sql, 2, 3, 4, TF_PesquisaGlobal5::pgWordSearch, ""); });
    // Column 3 still means NOME after RowId has been removed from the list before it. The
    // out-of-range 9 falls back to the first offered column.
    EXPECT_EQ(chosen, "NOME");
    uitest::WhileShown(
        dlg.get(),
        [&] {
            chosen = ui::S(dlg->ComboBox1->currentText());
            dlg->B_Cancela->Click();
        },
        [&] { return dlg->Open(sql, 2, 9, 4, TF_PesquisaGlobal5::pgWordSearch, ""); });
    EXPECT_EQ(chosen, "CODIGO");
}

TEST_F(PesquisaDialogo5, SortFieldTitleClickAndSingleStyle) {
    std::vector<std::string> first, sorted, filteredSorted;
    auto v = uitest::WhileShown(
        dlg.get(),
        [&] {
            first = column(dlg->Query, "NOME");
            // In pgSingle mode the search panel is hidden and the search action disabled, so focus
            // starts on the grid.
            EXPECT_FALSE(dlg->Panel1->isVisible());
            EXPECT_FALSE(dlg->Pesquisar1->isEnabled());
            EXPECT_EQ(uitest::Focused(), dlg->DBGrid1);
            dlg->DBGrid1TitleClick(dlg->DBGrid1->Columns(0));
            sorted = column(dlg->Query, "CODIGO");
            dlg->Query.Last();
            dlg->B_OK->Click();
        },
        [&] { return dlg->Open(kPessoas, 2, 1, 1, TF_PesquisaGlobal5::pgSingle, " NOME "); });
    // The sort field " NOME " is trimmed. Sorting as text puts "50% off" first, since digits come
    // before letters.
    EXPECT_EQ(first.front(), "50% off");
    // A title click on the code column sorts the rows by number, ending at 10.
    EXPECT_EQ(sorted, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "10"}));
    // The last row is code 10, and result column 2 returns its name, Dez.
    EXPECT_EQ(v.AsString(), "Dez");

    // A filter after a title sort keeps the sort; a sort after a filter keeps the filter.
    uitest::WhileShown(
        dlg.get(),
        [&] {
            // The names are sorted first, then an exact-case Iniciado search for S keeps SILVA,
            // Silva and Souza in name order. A later click on the code title keeps those 3 rows.
            dlg->DBGrid1TitleClick(dlg->DBGrid1->Columns(1));
            dlg->RadioIdentico->setChecked(true);
            dlg->ComboBox2->setCurrentIndex(0); // Iniciado
            dlg->Word_Search->SetText("S");
            dlg->B_LocalizaClick(nullptr);
            filteredSorted = column(dlg->Query, "NOME");
            dlg->DBGrid1TitleClick(dlg->DBGrid1->Columns(0));
            filteredSorted.push_back(std::to_string(dlg->Query.RecordCount()));
            dlg->B_Cancela->Click();
        },
        [&] { return dlg->Open(kPessoas, 2, 2, 1, TF_PesquisaGlobal5::pgWordSearch, ""); });
    EXPECT_EQ(filteredSorted, (std::vector<std::string>{"SILVA", "Silva", "Souza", "3"}));
}

// Open on a missing table throws EDatabaseError to the caller before the dialog is ever shown.
TEST_F(PesquisaJanelas, RefusedStatementRaisesToTheCallerWithoutShowing) {
    auto dlg = ui::NewForm<TF_PesquisaGlobal2>();
    EXPECT_THROW(dlg->Open("select * from zepra.nao_existe", 1, 1, 1, TF_PesquisaGlobal2::pgWordSearch),
                 rtl::EDatabaseError);
    EXPECT_FALSE(dlg->isVisible());
}

// TF_PesquisaGlobal2 orders its operators differently: the same index 3 selects Finalizado here,
// where the fifth-variant dialog got Contendo.
TEST_F(PesquisaJanelas, PesquisaGlobal2FiltersWithItsOwnOperatorOrder) {
    auto dlg = ui::NewForm<TF_PesquisaGlobal2>();
    std::string operador;
    std::vector<std::string> found;
    auto v = uitest::WhileShown(
        dlg.get(),
        [&] {
            operador = ui::S(dlg->ComboBox2->currentText());
            EXPECT_EQ(uitest::Focused(), dlg->Word_Search);
            uitest::Type("a");
            // a matches names ending in A in any case, so SILVA, Silva, silva and Souza, in code
            // order. Return on the first row gives code 1.
            uitest::Key(Qt::Key_Return); // "Finalizado": rows ending in A, in any case
            found = column(dlg->Query, "NOME");
            EXPECT_EQ(uitest::Focused(), dlg->DBGrid1);
            uitest::Key(Qt::Key_Return); // OK on the first row
        },
        [&] { return dlg->Open(kPessoas, 1, 2, 3, TF_PesquisaGlobal2::pgWordSearch); });
    EXPECT_EQ(operador, "Finalizado");
    EXPECT_EQ(found, (std::vector<std::string>{"SILVA", "Silva", "silva", "Souza"}));
    EXPECT_EQ(v.AsInteger(), 1);

    // One row does not confirm here; Esc cancels.
    v = uitest::WhileShown(
        dlg.get(),
        [&] {
            // o'brien finds one row, but this dialog stays open instead of confirming. Escape then
            // returns Null.
            dlg->Word_Search->SetText("o'brien");
            dlg->B_Pesquisa->Click();
            EXPECT_EQ(dlg->Query.RecordCount(), 1);
            EXPECT_TRUE(dlg->isVisible());
            uitest::Key(Qt::Key_Escape);
        },
        [&] { return dlg->Open(kPessoas, 1, 2, 1, TF_PesquisaGlobal2::pgWordSearch); });
    EXPECT_TRUE(v.IsNull());
}

TEST_F(PesquisaJanelas, PesquisaGlobalBindsThePatternAndKeepsResults) {
    auto dlg = ui::NewForm<TF_PesquisaGlobal>();
    // TF_PesquisaGlobal takes its statement, result column and search flag from the caller before
    // Open(). The statement must carry the :WordSearch parameter that the search binds.
    dlg->Query.SQL().SetText(
        "select codigo, nome from zepra.pessoa where upper(nome) like :WordSearch order by codigo");
    dlg->ResultField = 2;
    dlg->WordSearch = true;
    std::vector<std::string> all, started, ended;
    auto v = uitest::WhileShown(
        dlg.get(),
        [&] {
            // With empty text and the default contains mode, all nine rows show.
            all = column(dlg->Query, "CODIGO"); // empty text with "Conteúdo": every row
            EXPECT_EQ(uitest::Focused(), dlg->Word_Search);
            dlg->RadioButton2->setChecked(true);
            // RadioButton2 searches names starting with the typed text. " s " is trimmed to S,
            // giving codes 1, 2, 3 and 8.
            uitest::Type(" s ");
            uitest::Key(Qt::Key_Return); // searches, then the grid
            started = column(dlg->Query, "CODIGO");
            EXPECT_EQ(uitest::Focused(), dlg->DBGrid1);
            // RadioButton3 searches names ending with the text. "va" gives codes 1, 2 and 3, and
            // the last of them, silva, is confirmed.
            dlg->RadioButton3->setChecked(true);
            dlg->Word_Search->SetText("va");
            uitest::Key(Qt::Key_F3);
            ended = column(dlg->Query, "CODIGO");
            dlg->Query.Last();
            uitest::Key(Qt::Key_Return);
        },
        [&] { return dlg->Open(); });
    EXPECT_EQ(all.size(), 9u);
    EXPECT_EQ(started, (std::vector<std::string>{"1", "2", "3", "8"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(v.AsString(), "silva");
    // GetResults reads the confirmed row's fields by 1-based position. Position 3 is past the two
    // selected columns and throws EListError.
    EXPECT_EQ(dlg->GetResults(1).AsInteger(), 3);
    EXPECT_EQ(dlg->GetResults(2).AsString(), "silva");
    EXPECT_THROW(dlg->GetResults(3), rtl::EListError);
    EXPECT_FALSE(dlg->Query.Active());

    // Cancel: Null, and the last confirmed row stays.
    v = uitest::WhileShown(
        dlg.get(),
        [&] {
            // Cancelling returns Null and keeps the results of the last confirmed row.
            dlg->DBGrid1->setFocus();
            uitest::Key(Qt::Key_Escape);
        },
        [&] { return dlg->Open(); });
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(dlg->GetResults(2).AsString(), "silva");

    // Without the search panel the statement needs no parameter and F3 does nothing.
    dlg->Query.SQL().SetText("select codigo, nome from zepra.pessoa order by codigo");
    dlg->WordSearch = false;
    dlg->ResultField = 1;
    bool panel = true;
    v = uitest::WhileShown(
        dlg.get(),
        [&] {
            panel = dlg->Panel1->isVisible();
            dlg->DBGrid1->setFocus();
            dlg->Query.SetRecNo(2);
            // F3 is ignored here, so the cursor stays on record 2 and Return confirms code 2.
            uitest::Key(Qt::Key_F3); // a search would reopen the query on its first row
            uitest::Key(Qt::Key_Return);
        },
        [&] { return dlg->Open(); });
    EXPECT_FALSE(panel);
    EXPECT_EQ(v.AsInteger(), 2);
}

} // namespace
