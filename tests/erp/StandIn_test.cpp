// The module's statements run unchanged against the stand-in and return what the module expects.
#include "erp/DemoData.h"
#include "erp/Packages.h"
#include "erp/StandIn.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "tests/erp/ModuleStatements.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <map>

namespace {

using namespace db;

// Turns one field value into the text form that handRows also produces, so both row sets can be
// compared as strings. Null becomes "~", a date-time becomes the SQLite date text, and a double
// prints with at most four decimals. For example, 12.0 prints as "12" and 1500.5 prints as
// "1500.5". Any other value prints as its string.
std::string cell(const rtl::Variant& v) {
    if (v.IsNull()) return "~";
    if (v.VarType() == rtl::TVarType::DateTime) return sqlite::DateTimeToText(v.AsDateTime());
    if (v.VarType() == rtl::TVarType::Double) return rtl::FormatFloat("0.####", v.AsFloat());
    return v.AsString();
}

// Walks the dataset from First to Eof and turns each record into one string of cells joined by
// "|". The cursor is left at Eof afterwards.
std::vector<std::string> rowsOf(TQuery& q) {
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next()) {
        std::string r;
        // The separator goes only before the second and later cells, so a record holding 1 and "A"
        // becomes "1|A".
        for (int i = 0; i < q.FieldCount(); ++i) r += (i ? "|" : "") + cell(q.Fields(i).Value());
        out.push_back(r);
    }
    return out;
}

// Replaces the SQL text with the given lines. The Clear and the Adds sit between BeginUpdate and
// EndUpdate, so the list is changed as one batch rather than line by line.
void setLines(TQuery& q, const std::vector<std::string>& lines) {
    q.SQL().BeginUpdate();
    q.SQL().Clear();
    for (const auto& l : lines) q.SQL().Add(l);
    q.SQL().EndUpdate();
}

// Rows of the hand-written SQLite report query, in the same cell form.
std::vector<std::string> handRows(sqlite::SqliteConnection& c, const char* from, const char* to, int company, int rancher) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.Raw(), erp_test::kReportQuerySqlite, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(c.Raw());
    // The dates are bound as "YYYY-MM-DD HH:MM:SS" text for ?1 and ?2. SQLITE_TRANSIENT makes
    // SQLite take its own copy of the text.
    sqlite3_bind_text(st, 1, from, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, to, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, company);
    sqlite3_bind_int(st, 4, rancher);
    std::vector<std::string> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string r;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            std::string v;
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: v = "~"; break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: v = rtl::FormatFloat("0.####", sqlite3_column_double(st, i)); break;
            default: v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            }
            r += (i ? "|" : "") + v;
        }
        out.push_back(r);
    }
    // Finalizing releases the prepared statement after the last row.
    sqlite3_finalize(st);
    return out;
}

// One demo database is built once for the whole suite, and each test gets a fresh TDatabase and
// TQuery pointing at it.
class StandIn : public ::testing::Test {
protected:
    // The role password override "papagaio" is the one the AfterConnect test's SET ROLE uses. The
    // demo holds 40 orders over one month and is read through alias ZEPRA_T, which the per-test
    // database names as its SERVER NAME.
    static void SetUpTestSuite() {
        erp::Install();
        erp::SetRolePasswordOverride(std::string("papagaio"));
        alias_ = erp::RegisterAlias("ZEPRA_T", "memory:erp_t");
        // keeper_ is the direct SQLite connection that handRows reads from. It is held until
        // TearDownTestSuite.
        keeper_ = erp::Create(alias_);
        erp::DemoOptions o;
        o.orders = 40;
        o.months = 1;
        erp::GenerateDemo(*keeper_, o);
    }
    // The connection is released before the password override is cleared with nullopt, so suites
    // that run later see no override.
    static void TearDownTestSuite() {
        keeper_.reset();
        erp::SetRolePasswordOverride(std::nullopt);
    }
    // The database is named "Data_Base" but the query refers to "data_base". The tests rely on
    // database names matching regardless of case; the folder test does the same with folder_db and
    // FOLDER_DB.
    void SetUp() override {
        db_ = std::make_unique<TDatabase>();
        db_->SetName("Database1");
        db_->SetDatabaseName("Data_Base");
        db_->SetDriverName("ORACLE");
        db_->SetLoginPrompt(false);
        db_->Params().SetText("SERVER NAME=ZEPRA_T\nUSER NAME=zepra\nPASSWORD=x");
        q_ = std::make_unique<TQuery>();
        q_->SetName("Query1");
        q_->SetDatabaseName("data_base");
    }
    // The query is destroyed before the database it refers to.
    void TearDown() override {
        q_.reset();
        db_.reset();
    }
    // Closes first so the SQL text can be replaced and all four parameters bound again. A rancher
    // of 0 selects every rancher, matching the ?4 = 0 branch of the hand-written query.
    void openReport(rtl::TDateTime from, rtl::TDateTime to, double company, double rancher) {
        q_->Close();
        setLines(*q_, erp_test::kReportQuery);
        q_->ParamByName("p_data_inicio").SetAsDate(from);
        q_->ParamByName("p_data_fim").SetAsDate(to);
        q_->ParamByName("p_codigo_empresa").SetAsFloat(company);
        q_->ParamByName("p_id_entidade").SetAsFloat(rancher);
        q_->Open();
    }
    static inline AliasInfo alias_;
    static inline std::shared_ptr<sqlite::SqliteConnection> keeper_;
    std::unique_ptr<TDatabase> db_;
    std::unique_ptr<TQuery> q_;
};

// Checks the 12 field names and types, then compares the full row set with the hand-written query.
// Both sides are sorted first because neither query orders its rows.
TEST_F(StandIn, ReportQueryReturnsTheHandQueryRowsWithOracleNamesAndTypes) {
    openReport(rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 1, 31), 1, 0);
    EXPECT_EQ(q_->ParamCount(), 4); // p_id_entidade twice in the text, one parameter
    const char* names[] = {"ID_ORDEM_COMPRA_GADO", "NOTA_ENTRADA", "DATA_COMPRA", "DATA_ABATE", "PECUARISTA_CODIGO",
                           "PECUARISTA_NOME", "PECUARISTA_CPF_CNPJ", "PROPRIEDADE_DESCRICAO", "PROPRIEDADE_CIDADE",
                           "PROPRIEDADE_UF", "QUANTIDADE_CABECAS", "TOTAL_ACERTO_NF"};
    ASSERT_EQ(q_->FieldCount(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(q_->Fields(i).FieldName(), names[i]);
    // Numeric columns, including ids and counts, come back as ftFloat, and dates come back as
    // ftDateTime.
    EXPECT_EQ(q_->FieldByName("data_abate").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q_->FieldByName("id_ordem_compra_gado").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q_->FieldByName("quantidade_cabecas").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q_->FieldByName("total_acerto_nf").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q_->FieldByName("pecuarista_cpf_cnpj").DataType(), TFieldType::ftString);

    auto got = rowsOf(*q_);
    // Both bounds are at midnight: the period runs from 2024-01-01 00:00:00 to 2024-01-31
    // 00:00:00, for company 1 and all ranchers.
    auto want = handRows(*keeper_, "2024-01-01 00:00:00", "2024-01-31 00:00:00", 1, 0);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // the outer-join cases of the demo data (company 1 holds orders 1-10 and 31-40)
    std::map<int, int> rec;
    // Maps each order id to its record number so that at() can jump to that order's row. If an id
    // repeats, the last record number wins. rec.at throws for an absent order, so the ASSERTs
    // below check presence first.
    for (q_->First(); !q_->Eof(); q_->Next()) rec[q_->Fields(0).AsInteger()] = q_->RecNo();
    auto at = [&](int order) {
        q_->SetRecNo(rec.at(order));
        return &*q_;
    };
    EXPECT_FALSE(rec.count(2)) << "invoice not in situation A";
    // Because the end bound is Jan 31 at 00:00, BETWEEN drops an order slaughtered at 10:00 that
    // day but keeps order 3, slaughtered at exactly 00:00.
    EXPECT_FALSE(rec.count(4)) << "slaughter at 10:00 on the last day";
    ASSERT_TRUE(rec.count(3)) << "slaughter at 00:00 on the last day";
    ASSERT_TRUE(rec.count(10) && rec.count(1) && rec.count(5) && rec.count(6) && rec.count(7));
    EXPECT_TRUE(at(10)->FieldByName("QUANTIDADE_CABECAS").IsNull()) << "note without items";
    EXPECT_FALSE(at(1)->FieldByName("PROPRIEDADE_DESCRICAO").IsNull());
    EXPECT_TRUE(at(1)->FieldByName("PROPRIEDADE_CIDADE").IsNull()) << "property without postal code";
    EXPECT_TRUE(at(5)->FieldByName("PROPRIEDADE_CIDADE").IsNull()) << "postal code without city";
    EXPECT_TRUE(at(6)->FieldByName("PROPRIEDADE_DESCRICAO").IsNull()) << "settlement without property";
    // Order 7's owner has 14 digits, so the CNPJ branch applies. That gives 18 characters with "/"
    // at index 10, as in "12.345.678/0001-90".
    std::string cnpj = at(7)->FieldByName("PECUARISTA_CPF_CNPJ").AsString();
    EXPECT_EQ(cnpj.size(), 18u);
    EXPECT_EQ(cnpj.substr(10, 1), "/");
    EXPECT_DOUBLE_EQ(at(3)->FieldByName("DATA_ABATE").AsDateTime(), rtl::EncodeDate(2024, 1, 31));
}

// Takes the rancher of the first row and counts that rancher's rows in the unfiltered result. It
// then expects exactly that many rows, all for that rancher, when filtering by it. Finally it
// reverses the period.
TEST_F(StandIn, ReportQueryFiltersByRancherAndPeriod) {
    openReport(rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 1, 31), 1, 0);
    ASSERT_GT(q_->RecordCount(), 2);
    int rancher = q_->FieldByName("PECUARISTA_CODIGO").AsInteger();
    int expected = 0;
    // The comparison yields a bool, which adds 1 to the count when true and 0 otherwise.
    for (q_->First(); !q_->Eof(); q_->Next()) expected += q_->FieldByName("PECUARISTA_CODIGO").AsInteger() == rancher;
    openReport(rtl::EncodeDate(2024, 1, 1), rtl::EncodeDate(2024, 1, 31), 1, rancher);
    EXPECT_EQ(q_->RecordCount(), expected);
    for (q_->First(); !q_->Eof(); q_->Next()) EXPECT_EQ(q_->FieldByName("PECUARISTA_CODIGO").AsInteger(), rancher);
    // With the start after the end, BETWEEN matches nothing.
    openReport(rtl::EncodeDate(2024, 1, 31), rtl::EncodeDate(2024, 1, 1), 1, 0);
    EXPECT_EQ(q_->RecordCount(), 0) << "end before start";
}

// In Oracle, to_char(1,'09') yields " 01" with a leading sign position, and TRIM removes that
// space. The labels therefore start "01 - " and "02 - ", which also sets the order. Locate then
// positions the cursor on company 1.
TEST_F(StandIn, CompanyListShowsThePermittedCompaniesInLabelOrder) {
    setLines(*q_, erp_test::kEmpresaQuery);
    q_->Open();
    EXPECT_EQ(rowsOf(*q_), (std::vector<std::string>{"1|01 - FRIGORÍFICO BOM BOI LTDA", "2|02 - Carnes do Pantanal S/A"}));
    EXPECT_EQ(q_->Fields(0).FieldName(), "CODIGO_EMPRESA");
    EXPECT_EQ(q_->Fields(1).FieldName(), "RAZAO_SOCIAL");
    EXPECT_TRUE(q_->Locate("CODIGO_EMPRESA", rtl::Variant(1)));
    EXPECT_EQ(q_->FieldByName("razao_social").AsString(), "01 - FRIGORÍFICO BOM BOI LTDA");
}

TEST_F(StandIn, HelperRoutineStatements) {
    auto one = [&](const std::vector<std::string>& lines) {
        setLines(*q_, lines);
        q_->Open();
        return q_->RecordCount() ? cell(q_->Fields(0).Value()) : std::string("<none>");
    };
    q_->SQL().SetText("select RAZAO_SOCIAL NOME from ZEPRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q_->ParamByName("empresa").SetAsFloat(2);
    q_->Open();
    EXPECT_EQ(q_->FieldByName("NOME").AsString(), "Carnes do Pantanal S/A");
    // Changing the parameter and then closing and reopening runs the statement again. There is no
    // company 99, so the result is empty.
    q_->ParamByName("empresa").SetAsFloat(99);
    q_->Close();
    q_->Open();
    EXPECT_TRUE(q_->IsEmpty());

    EXPECT_EQ(one({"select user \"USER\" from dual"}), "ZEPRA");
    // Get_Empresa is null before any SET_EMPRESA on this connection. After SET_EMPRESA(2) it
    // returns 2, so the session company persists between statements on the same connection.
    EXPECT_EQ(one({"select ZEPRA.PKG_ZEPRA.Get_Empresa EMPRESA from dual"}), "~");
    q_->SQL().SetText("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;");
    q_->ParamByName("empresa").SetAsFloat(2);
    q_->ExecSQL();
    EXPECT_EQ(one({"select ZEPRA.PKG_ZEPRA.Get_Empresa EMPRESA from dual"}), "2");
    // The logo is chosen through the session company. A BMP file starts with "BM", and 54 bytes is
    // the size of its two headers (14 + 40), so a real image must be larger.
    setLines(*q_, {"SELECT LOGOTIPO FROM ZEPRA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = ZEPRA.PKG_ZEPRA.GET_EMPRESA"});
    q_->Open();
    ASSERT_EQ(q_->RecordCount(), 1);
    EXPECT_EQ(q_->Fields(0).DataType(), TFieldType::ftBlob);
    auto bmp = q_->Fields(0).AsBytes();
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Company 3 has no logo, so the same statement returns a null blob.
    q_->SQL().SetText("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;");
    q_->ParamByName("empresa").SetAsFloat(3);
    q_->ExecSQL();
    setLines(*q_, {"SELECT LOGOTIPO FROM ZEPRA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = ZEPRA.PKG_ZEPRA.GET_EMPRESA"});
    q_->Open();
    EXPECT_TRUE(q_->Fields(0).IsNull()) << "company without logo";

    // BuscaValor: the key bound as text; the condition on a second line
    auto busca = [&](const std::string& key) {
        // The key is bound as text against a numeric id, and the rancher check sits on the second
        // line. "1000" is a rancher and "900" is an entity without a pecuarista row. A key
        // containing quotes is compared as a plain value and matches nothing.
        setLines(*q_, {"SELECT e.nome FROM zepra_ven.v_entidade e, zepra_pec.pecuarista p WHERE e.id_entidade = :1",
                       "AND (e.id_entidade = p.id_entidade)"});
        q_->Params()[0].SetAsString(key);
        q_->Open();
        return q_->RecordCount() ? q_->Fields(0).AsString() : std::string("<none>");
    };
    EXPECT_NE(busca("1000"), "<none>");
    EXPECT_EQ(busca("900"), "<none>") << "an entity that is not a rancher";
    EXPECT_EQ(busca("1' or '1'='1"), "<none>");
}

// The offset is in seconds: 86400 + 900 is one day and fifteen minutes. A TDateTime difference is
// in days, so multiplying by 86400 gives seconds, checked within 5 seconds. The offset is reset
// before the check runs.
TEST_F(StandIn, ServerDateFollowsTheClockPlusTheAliasOffset) {
    // the server clock is moved by the alias's offset (one day and a quarter of an hour ahead)
    EngineConfig::Instance().SetSysdateOffset("ZEPRA_T", 86400 + 900);
    q_->SQL().SetText("SELECT SYSDATE \"Data\" FROM DUAL");
    q_->Open();
    EXPECT_EQ(q_->FieldByName("Data").DataType(), TFieldType::ftDateTime);
    double ahead = (q_->FieldByName("Data").AsDateTime() - rtl::SystemNow()) * 86400.0;
    EngineConfig::Instance().SetSysdateOffset("ZEPRA_T", 0);
    EXPECT_NEAR(ahead, 86400 + 900, 5);
    q_->Close();
    // Reopening evaluates SYSDATE again, now with a zero offset.
    q_->Open();
    EXPECT_NEAR((q_->FieldByName("Data").AsDateTime() - rtl::SystemNow()) * 86400.0, 0, 5);
}

// The host opens a raw handle and writes rows through a TDatabase bound to it. The fixture's
// database then attaches to the same handle and sees those rows. Sorting by n_value puts LANGUAGE
// (1) before SERVER NAME (2), and 'OTHER' is excluded by the name filter.
TEST_F(StandIn, SessionRowsAreHandedOverAndPrivateToTheirConnection) {
    // the host writes on its connection; the module attaches to it by handle
    rtl::TStringList hostParams;
    hostParams.SetText("SERVER NAME=ZEPRA_T\nUSER NAME=zepra");
    TDBHandle h = OpenConnection(hostParams);
    {
        TDatabase host;
        host.SetDatabaseName("host_db");
        host.SetHandle(h);
        host.Execute("insert into zepra.zepra_session (name, c_value, n_value) values ('*BDE*SERVER NAME', 'ZEPRA_T', 2)");
        host.Execute("insert into zepra.zepra_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)");
        host.Execute("insert into zepra.zepra_session (name, c_value, n_value) values ('OTHER', 'x', 0)");
    }
    db_->SetHandle(h);
    q_->SQL().SetText("select * from zepra.zepra_session where name like '*BDE*%' order by n_value");
    q_->Open();
    std::vector<std::string> lines;
    for (q_->First(); !q_->Eof(); q_->Next())
        lines.push_back(rtl::StringReplace(q_->FieldByName("name").AsString(), "*BDE*", "", 1) + "=" + q_->FieldByName("c_value").AsString());
    EXPECT_EQ(lines, (std::vector<std::string>{"LANGUAGE=2", "SERVER NAME=ZEPRA_T"}));

    // another connection sees none of these rows
    TDatabase other;
    other.SetDatabaseName("other_db");
    other.SetDriverName("ORACLE");
    other.Params().Assign(hostParams);
    TQuery q2;
    q2.SetDatabaseName("other_db");
    q2.SQL().SetText("select count(*) n from zepra.zepra_session");
    q2.Open();
    EXPECT_EQ(q2.Fields(0).AsInteger(), 0);

    // In LIKE only % and _ are wildcards, so the two "*BDE*" rows are deleted and "OTHER" remains.
    q_->SQL().SetText("delete zepra.zepra_session where name like '*BDE*%'");
    q_->ExecSQL();
    EXPECT_EQ(q_->RowsAffected(), 2);
    q_->SQL().SetText("select name from zepra.zepra_session");
    q_->Open();
    EXPECT_EQ(rowsOf(*q_), std::vector<std::string>{"OTHER"}) << "only *BDE* rows go; the asterisks are plain characters";
    // The database is detached from the handle before the handle is closed.
    db_->SetHandle(0);
    CloseConnection(h);
}

// The hook runs when q_->Open first connects db_. The hook's own query names the same database, so
// its statements run on that connection. That is why the company 7 set there is what q_ reads
// back.
TEST_F(StandIn, AfterConnectStatementsRunOnAnOwnConnection) {
    db_->AfterConnect = [](TDatabase& d) {
        TQuery q;
        q.SetDatabaseName(d.DatabaseName());
        q.SQL().SetText("SET ROLE ZEPRA_USER IDENTIFIED BY papagaio");
        q.ExecSQL();
        q.SQL().SetText("BEGIN ZEPRA.SET_NLS_PARAMETERS; END;");
        q.ExecSQL();
        q.SQL().SetText("BEGIN ZEPRA.PKG_ZEPRA.SET_EMPRESA(:empresa); END;");
        q.ParamByName("empresa").SetAsFloat(7);
        q.ExecSQL();
    };
    q_->SQL().SetText("select ZEPRA.PKG_ZEPRA.Get_Empresa EMPRESA from dual");
    q_->Open(); // opens the database's own connection
    EXPECT_EQ(q_->FieldByName("EMPRESA").AsInteger(), 7);
    auto* c = dynamic_cast<sqlite::SqliteConnection*>(db_->CurrentConnection().get());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(erp::StateOf(*c).nlsSet);
    EXPECT_TRUE(erp::StateOf(*c).roleEnabled);
    // The session's formats: a date text as the ERP writes dates, a decimal comma.
    ASSERT_TRUE(c->Formats().has_value());
    EXPECT_EQ(c->Formats()->dateFormat, "DD/MM/YYYY");
    EXPECT_EQ(c->Formats()->decimal, ',');
    EXPECT_EQ(c->Formats()->group, '.');

    // a wrong role password makes the connection attempt fail
    db_->Close();
    db_->AfterConnect = [](TDatabase& d) { d.Execute("SET ROLE ZEPRA_USER IDENTIFIED BY errada"); };
    try {
        db_->Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.find("ORA-01979"), std::string::npos);
        EXPECT_EQ(e.Message.find("errada"), std::string::npos) << "the password never appears in the message";
    }
    EXPECT_FALSE(db_->Connected());
}

TEST_F(StandIn, SearchDialogStatementsFilterAndSort) {
    const std::string base =
        "select distinct e.id_entidade \"Código\", e.nome \"Nome\" from zepra_ven.v_entidade e, zepra_pec.pecuarista p "
        "where e.id_entidade = p.id_entidade order by e.nome";
    // Wraps the base select in an outer SELECT, with marker comments separating the filter line
    // from the order line. ValorPesquisa is bound only when the filter text declares it, since an
    // empty filter has no parameter.
    auto search = [&](const std::string& filter, const std::string& value, const std::string& order) {
        setLines(*q_, {"SELECT * FROM (", base, ")", "/* Clausula WHERE */", filter, "/* Clausula ORDER BY */", order});
        if (q_->Params().FindParam("ValorPesquisa")) q_->ParamByName("ValorPesquisa").SetAsString(value);
        q_->Open();
        return q_->RecordCount();
    };
    int all = search("", "", "");
    EXPECT_GT(all, 3);
    EXPECT_EQ(q_->Fields(0).FieldName(), "Código");
    EXPECT_EQ(q_->Fields(1).FieldName(), "Nome");
    // a surname of the first rancher, searched in upper case
    std::string name = q_->Fields(1).AsString();
    // The search word is the last space-separated word of the first name, in upper case. If the
    // name has no space, rfind returns npos, npos + 1 wraps to 0, and the whole name is used.
    std::string word = rtl::AnsiUpperCase(name.substr(name.rfind(' ') + 1));
    int silva = search("WHERE UPPER(\"Nome\") LIKE :ValorPesquisa", "%" + word + "%", "ORDER BY \"Código\"");
    EXPECT_GT(silva, 0);
    EXPECT_LT(silva, all);
    for (q_->First(); !q_->Eof(); q_->Next()) EXPECT_NE(rtl::AnsiUpperCase(q_->Fields(1).AsString()).find(word), std::string::npos);
    EXPECT_EQ(search("WHERE \"Nome\" LIKE :ValorPesquisa", "%" + word + "%", ""), 0) << "LIKE is case-sensitive";
    EXPECT_EQ(search("WHERE UPPER(\"Nome\") LIKE :ValorPesquisa", "%'%", ""), 0) << "a quote is searched as itself";
    // The value "1000" is bound as text against the id column and selects exactly one rancher.
    EXPECT_EQ(search("WHERE \"Código\" = :ValorPesquisa", "1000", ""), 1);
    // the grid's title-click sort
    search("", "", "ORDER BY \"Nome\" DESC /* ORDER DESC */");
    std::string first = q_->Fields(1).AsString();
    q_->Last();
    EXPECT_GE(first, q_->Fields(1).AsString());
}

TEST_F(StandIn, ErrorMessagesAndAccountingInconsistencies) {
    // Runs pkg_erro.mensagem_erro on a message. A known ORA code is mapped to a friendly text, and
    // an unknown text comes back unchanged.
    auto mensagem = [&](const std::string& m) {
        q_->SQL().SetText("select zepra.pkg_erro.mensagem_erro(:1) mensagem from dual");
        q_->Params()[0].SetAsString(m);
        q_->Open();
        return q_->FieldByName("mensagem").AsString();
    };
    EXPECT_EQ(mensagem("ORA-00001: unique constraint (ZEPRA.PK) violated"), "Registro já cadastrado. Verifique os dados informados.");
    EXPECT_EQ(mensagem("Algo inesperado"), "Algo inesperado");

    // The pending row is inserted first; grava_inconsistencia then produces the row that is read
    // from inconsistencia_contabilizacao.
    db_->Execute("insert into zepra_fis.inconsistencia_pendente values (1, '2024-01-05 00:00:00', 10, 'NF', '123', 'Conta contábil não informada')");
    q_->SQL().SetText(std::string("BEGIN") + "  ZEPRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;");
    q_->ExecSQL();
    setLines(*q_, {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao", "  from zepra_fis.inconsistencia_contabilizacao i",
                   "order by i.data,", "         i.especie"});
    q_->Open();
    ASSERT_EQ(q_->RecordCount(), 1);
    EXPECT_EQ(q_->FieldByName("DESCRICAO").AsString(), "Conta contábil não informada");
    EXPECT_EQ(q_->FieldByName("DATA").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q_->FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
    // A separate connection from erp::Connect counts zero rows, so these rows belong only to db_'s
    // connection.
    auto other = erp::Connect(alias_);
    auto cur = other->Execute("select count(*) from zepra_fis.inconsistencia_contabilizacao", {});
    std::vector<rtl::Variant> row;
    ASSERT_TRUE(cur->Fetch(row));
    EXPECT_EQ(row[0].AsInteger(), 0) << "another connection reads none of these rows";
    // Calls zera_inconsistencia and then the DELETE inside one block, so the table ends up empty.
    q_->SQL().SetText(std::string("BEGIN") + "  ZEPRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;" +
                      "  DELETE ZEPRA_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;");
    q_->ExecSQL();
    q_->SQL().SetText("select count(*) n from zepra_fis.inconsistencia_contabilizacao");
    q_->Open();
    EXPECT_EQ(q_->Fields(0).AsInteger(), 0);
}

// SoNumero keeps only the digits. FormataCpf pads to 11 digits with a leading zero, so
// "1234567890" becomes "012.345.678-90". An empty input stays empty.
TEST(StandInFormats, DocumentsAndDigits) {
    EXPECT_EQ(erp::SoNumero("12.345.678/0001-90"), "12345678000190");
    EXPECT_EQ(erp::FormataCnpj("12345678000190"), "12.345.678/0001-90");
    EXPECT_EQ(erp::FormataCpf("1234567890"), "012.345.678-90");
    EXPECT_EQ(erp::FormataCpf(""), "");
}

// Two separate in-memory aliases are filled with the default demo options. The dump concatenates
// each order's id, slaughter date and owner, so equal dumps show that generation is deterministic.
// The callback keeps the single result cell and uses an empty string for null.
TEST(StandInDemo, SameSeedSameData) {
    auto a1 = erp::RegisterAlias("DEMO_A", "memory:demo_a");
    auto a2 = erp::RegisterAlias("DEMO_B", "memory:demo_b");
    auto c1 = erp::Create(a1);
    auto c2 = erp::Create(a2);
    erp::GenerateDemo(*c1);
    erp::GenerateDemo(*c2);
    auto dump = [](sqlite::SqliteConnection& c) {
        std::string out;
        sqlite3_exec(c.Raw(), "SELECT group_concat(ID_ORDEM_COMPRA_GADO||DATA_ABATE||ID_ENTIDADE_PROPRIETARIO) FROM ZEPRA_PEC.ORDEM_COMPRA_GADO",
                     [](void* p, int, char** v, char**) { *static_cast<std::string*>(p) = v[0] ? v[0] : ""; return 0; }, &out, nullptr);
        return out;
    };
    EXPECT_FALSE(dump(*c1).empty());
    EXPECT_EQ(dump(*c1), dump(*c2));
}

} // namespace

namespace {

TEST(StandInFolder, DemoFolderServesTheModuleThroughItsAlias) {
    // The process id in the directory name keeps concurrent runs from sharing the folder. Any
    // leftover directory is removed first.
    auto dir = std::filesystem::temp_directory_path() / ("zepra_folder_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    {
        auto alias = erp::RegisterAlias("ZEPRA_FOLDER", dir.string());
        auto c = erp::Create(alias);
        erp::DemoOptions o;
        o.orders = 20;
        erp::GenerateDemo(*c, o);
    }
    // Each schema must have its own .db file in the folder.
    for (const auto& s : erp::Schemas()) EXPECT_TRUE(std::filesystem::exists(dir / (s + ".db"))) << s;
    {
        // Creating over an existing folder keeps its data. The lower-case SERVER NAME zepra_folder
        // reaches the alias registered as ZEPRA_FOLDER, and the count of 20 is the one generated
        // above.
        auto again = erp::Create(erp::RegisterAlias("ZEPRA_FOLDER", dir.string())); // keeps what is there
        TDatabase d;
        d.SetDatabaseName("folder_db");
        d.SetDriverName("ORACLE");
        d.Params().SetText("SERVER NAME=zepra_folder\nUSER NAME=ZEPRA");
        TQuery q;
        q.SetDatabaseName("FOLDER_DB");
        q.SQL().SetText("select count(*) n from zepra_pec.ordem_compra_gado");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 20);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
