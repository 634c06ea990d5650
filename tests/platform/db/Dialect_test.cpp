// The Oracle dialect on SQLite, judged by what statements return on small fixtures.
#include "platform/db/DBTables.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/SqliteDriver.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <limits>

#include <clocale>

namespace {

using namespace db;

// One row per line, columns joined by '|', NULL as "~".
std::string rowsOf(TQuery& q) {
    std::string out;
    // First() rewinds before reading, so rowsOf can follow any earlier walk of the same query.
    // Each row ends in "\n", so an empty result gives "" and one row with two columns gives
    // "a|b\n".
    for (q.First(); !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            if (i) out += "|";
            // Writing NULL as "~" keeps it apart from an empty text; in the first dialect case, id
            // 3 has no B rows and no city, so it reads "3|~|~".
            out += q.Fields(i).IsNull() ? "~" : q.Fields(i).AsString();
        }
        out += "\n";
    }
    return out;
}

// All tests of the suite share the schemas and fixture rows built once in SetUpTestSuite. Each
// test gets a fresh TDatabase and TQuery through SetUp.
class Dialect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // ZS and ZT become the in-memory schemas reached by the alias path "memory:dialect". Every
        // table the tests name lives in one of them.
        sqlite::AddMemorySchemas("dialect", {"ZS", "ZT"});
        AliasInfo a;
        a.name = "DIALECT";
        a.driver = "SQLITE";
        a.path = "memory:dialect";
        EngineConfig::Instance().SetAlias(a);
        // The setup runs for each connection it is given. The three routines capture a reference
        // to that connection's own "calls" value. This is why the second database at the end of
        // BlocksDeleteAndRedirectedTables reads 0, not the 9 left by q_'s connection.
        sqlite::AddConnectionSetup("dialect-test", [](sqlite::SqliteConnection& c) {
            auto& calls = c.State<int>("calls");
            // SET_X takes exactly one argument and stores it as an integer. GET_X returns it, and
            // BUMP adds one. So SET_X(7) followed by two BUMPs reads 9.
            c.RegisterRoutine("ZS.PKG.SET_X", 1, [&calls](sqlite::SqliteConnection&, std::span<const rtl::Variant> a) {
                calls = static_cast<int>(a[0].AsInt64());
                return rtl::Variant();
            });
            c.RegisterRoutine("ZS.PKG.GET_X", 0, [&calls](sqlite::SqliteConnection&, std::span<const rtl::Variant>) {
                return rtl::Variant(static_cast<int64_t>(calls));
            });
            c.RegisterRoutine("ZS.BUMP", 0, [&calls](sqlite::SqliteConnection&, std::span<const rtl::Variant>) {
                ++calls;
                return rtl::Variant();
            });
            // PRIV is a TEMP table, so each connection has its own. RedirectTable lets statements
            // name it as ZS.PRIV.
            c.ExecNative("CREATE TEMP TABLE PRIV(N NUMBER)");
            c.RedirectTable("ZS.PRIV", "temp.PRIV");
            // Any role but R1, or R1 with any other password, raises the ORA-01979 error.
            // SetRoleChecksThePassword expects exactly these two outcomes.
            c.SetRoleHandler([](const std::string& role, const std::string& pwd) {
                if (role != "R1" || pwd != "s3cr3t") throw EDatabaseError("ORA-01979: missing or invalid password for role '" + role + "'");
            });
        });
        // keeper_ stays open from here until TearDownTestSuite. Its connection creates and fills
        // the fixture tables that every test queries.
        keeper_ = new TDatabase();
        keeper_->SetDatabaseName("dialect_keeper");
        keeper_->SetDriverName("ORACLE");
        keeper_->Params().SetText("SERVER NAME=DIALECT\nUSER NAME=scott");
        keeper_->Open();
        // ExecNative runs the script as it is written. The dialect path would refuse it, because
        // it takes one statement only.
        auto* c = dynamic_cast<sqlite::SqliteConnection*>(keeper_->CurrentConnection().get());
        // Fixture summary: A ids 1–3 differ only in name case, and rows 3 and 4 have no CEP. Row 4
        // has no date either. B gives A 1 two rows (5+7=12) and A 2 one row. C matches only CEP
        // '100'.
        c->ExecNative(R"(
          CREATE TABLE ZS.A(ID NUMBER, NOME VARCHAR2(40), CEP VARCHAR2(8), D DATE);
          CREATE TABLE ZS.B(ID NUMBER, A_ID NUMBER, QTD NUMBER);
          CREATE TABLE ZT.C(CEP VARCHAR2(8), CIDADE VARCHAR2(40));
          INSERT INTO ZS.A VALUES (1,'Silva','100','2024-01-31 00:00:00'),(2,'SILVA','200','2024-01-31 10:00:00'),
                                  (3,'silva',NULL,'2024-02-01 00:00:00'),(4,'João',NULL,NULL);
          INSERT INTO ZS.B VALUES (1,1,5),(2,1,7),(3,2,1);
          INSERT INTO ZT.C VALUES ('100','Campo Grande');
        )");
    }
    // Removing the setup means connections opened after this suite get none of its routines,
    // redirect or role handler.
    static void TearDownTestSuite() {
        delete keeper_;
        sqlite::RemoveConnectionSetup("dialect-test");
    }
    // db_ is not opened here; the first Open of q_ connects through it. The query names
    // "DIALECT_DB" while the database is "dialect_db", and the match relies on names ignoring
    // case.
    void SetUp() override {
        db_ = std::make_unique<TDatabase>();
        db_->SetDatabaseName("dialect_db");
        db_->SetDriverName("ORACLE");
        db_->Params().SetText("SERVER NAME=DIALECT\nUSER NAME=scott");
        q_ = std::make_unique<TQuery>();
        q_->SetDatabaseName("DIALECT_DB");
    }
    // Setting new text closes an open query, so run can be called back to back without Close.
    std::string run(const std::string& sql) {
        q_->SQL().SetText(sql);
        q_->Open();
        return rowsOf(*q_);
    }
    // The suite owns this raw pointer: it is created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static TDatabase* keeper_;
    std::unique_ptr<TDatabase> db_;
    std::unique_ptr<TQuery> q_;
};
TDatabase* Dialect::keeper_ = nullptr;

// Each case compares the whole row text. An exception is recorded per case, so one failing
// statement does not hide the others.
TEST_F(Dialect, ConstructsReturnOracleResults) {
    // For the first case: A 1 joins B's 5 and 7 into 12 and finds Campo Grande. A 2 sums 1 and has
    // no city. A 3 keeps its row with both NULL. The filter id < 4 drops A 4.
    struct Case {
        const char* sql;
        const char* rows;
    } cases[] = {
        // (+) outer joins, two levels, with an inner filter kept in WHERE
        {"select a.id, sum(b.qtd) q, c.cidade from zs.a a, zs.b b, zt.c c where a.id = b.a_id (+) and a.cep = c.cep (+) "
         "and a.id < 4 group by a.id, c.cidade order by a.id",
         "1|12|Campo Grande\n2|1|~\n3|~|~\n"},
        {"select decode(a.id, 1, 'um', 2, 'dois', 'outro') x from zs.a a order by a.id", "um\ndois\noutro\noutro\n"},
        {"select decode(a.cep, null, 'sem', 'com') from zs.a a order by a.id", "com\ncom\nsem\nsem\n"},
        {"select nvl(a.cep, '-') from zs.a a order by a.id", "100\n200\n-\n-\n"},
        // '' is NULL; || treats NULL as empty
        {"select 'a' || null || a.cep || '' from zs.a a where a.id in (1,3) order by a.id", "a100\na\n"},
        {"select count(*) from zs.a where '' is null", "4\n"},
        {"select to_char(7,'09'), trim(to_char(7,'09')||' - '||'X'), to_char(1234.5,'9,999.99'), to_char(0.5) from dual",
         " 07|07 - X| 1,234.50|.5\n"},
        {"select to_char(a.d, 'dd/mm/yyyy hh24:mi') from zs.a a where a.id = 2", "31/01/2024 10:00\n"},
        {"select substr('abcdef', 2, 3), substr('abcdef', -2), substr('ação', 2, 2), substr('abc', 5) from dual", "bcd|ef|çã|~\n"},
        {"select upper('joão'), lower('ÁÉÎ') from dual", "JOÃO|áéî\n"},
        // one character for one, by Unicode's case mapping: beyond Latin-1 too, and "ß" kept
        {"select upper('ƀ ǆ ſ ß ı ǳ'), lower('Ƀ Ǆ İ Ǳ') from dual", "Ƀ Ǆ S ß I Ǳ|ƀ ǆ i ǳ\n"},
        {"select trim('  x  '), length(trim('   ')) from dual", "x|~\n"},
        // LIKE is case-sensitive
        {"select count(*) from zs.a a where a.nome like 'S%'", "2\n"},
        {"select a.id from zs.a a where upper(a.nome) like '%ILV%' order by 1", "1\n2\n3\n"},
        // routines with and without parentheses; package state
        {"select zs.pkg.get_x, ZS.PKG.GET_X() from dual", "0|0\n"},
        {"select * from (select 1 n from dual union all select 2 from dual) minus select 2 from dual", "1\n"},
        {"select user \"USER\" from dual", "SCOTT\n"},
        // date arithmetic on SYSDATE and the date functions
        {"select count(*) from dual where sysdate - 1 < sysdate and trunc(sysdate) + 1 > sysdate and sysdate - sysdate = 0", "1\n"},
        {"select to_char(to_date('31/01/2024','dd/mm/yyyy') + 1, 'dd/mm/yyyy'), to_date('02/02/2024','dd/mm/yyyy') - to_date('31/01/2024','dd/mm/yyyy') from dual",
         "01/02/2024|2\n"},
        {"select a.rowid, a.id from zs.a a where a.id = 2", "2|2\n"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE attaches the statement to any failure inside the loop body.
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(run(c.sql), c.rows);
        } catch (const std::exception& e) {
            // The failure is recorded with the driver's text, and the loop goes on to the next
            // case.
            ADD_FAILURE() << e.what();
        }
    }
}

// Unquoted aliases come back upper-cased, while quoted ones keep their case. NUMBER arrives as
// ftFloat, a VARCHAR2(40) keeps size 40, and DATE and SYSDATE arrive as ftDateTime.
TEST_F(Dialect, ResultNamesAndTypes) {
    // Each id is its own group, so count(*) is 1 on every row. The test only inspects the count's
    // type.
    run("select a.id, a.nome apelido, a.nome \"Nome\", a.d, sysdate agora, count(*) over_x from zs.a a group by a.id, a.nome, a.d");
    ASSERT_EQ(q_->FieldCount(), 6);
    EXPECT_EQ(q_->Fields(0).FieldName(), "ID");
    EXPECT_EQ(q_->Fields(1).FieldName(), "APELIDO");
    EXPECT_EQ(q_->Fields(2).FieldName(), "Nome");
    EXPECT_EQ(q_->Fields(0).DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q_->Fields(1).DataType(), TFieldType::ftString);
    EXPECT_EQ(q_->Fields(1).Size(), 40);
    EXPECT_EQ(q_->Fields(3).DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q_->Fields(4).DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q_->Fields(5).DataType(), TFieldType::ftFloat);
    // names survive a wrapping select, as the search dialogs wrap statements
    q_->SQL().SetText("SELECT * FROM (\nselect a.id, a.nome apelido from zs.a a\n)\n/* Clausula WHERE */\nWHERE UPPER(\"APELIDO\") LIKE :ValorPesquisa\n/* Clausula ORDER BY */\nORDER BY \"ID\"");
    // UPPER of Silva, SILVA and silva contains ILV, but João does not, so three rows remain.
    q_->ParamByName("ValorPesquisa").SetAsString("%ILV%");
    q_->Open();
    EXPECT_EQ(rowsOf(*q_), "1|Silva\n2|SILVA\n3|silva\n");
    EXPECT_EQ(q_->Fields(1).FieldName(), "APELIDO");
}

TEST_F(Dialect, BlocksDeleteAndRedirectedTables) {
    // The value is bound as a float, and SET_X stores it through AsInt64, so GET_X reads 7.
    q_->SQL().SetText("BEGIN ZS.PKG.SET_X(:x); END;");
    q_->ParamByName("x").SetAsFloat(7);
    q_->ExecSQL();
    EXPECT_EQ(run("select zs.pkg.get_x v from dual"), "7\n");
    // Two BUMPs on 7 make 9. The test also covers DELETE without FROM, doubled spaces, and END
    // with no space before it.
    q_->SQL().SetText("BEGIN  ZS.BUMP;  ZS.BUMP;  DELETE ZS.PRIV;END;");
    q_->ExecSQL();
    EXPECT_EQ(run("select zs.pkg.get_x v from dual"), "9\n");
    q_->SQL().SetText("insert into zs.priv values (1)");
    q_->ExecSQL();
    // RowsAffected counts only the row that matched n = 1.
    q_->SQL().SetText("delete zs.priv where n = 1");
    q_->ExecSQL();
    EXPECT_EQ(q_->RowsAffected(), 1);
    // a block takes effect whole or not at all
    q_->SQL().SetText("insert into zs.priv values (5)");
    q_->ExecSQL();
    // The DELETE runs first, then the missing table fails the block. The count of 1 afterwards
    // shows the DELETE was undone with it.
    q_->SQL().SetText("BEGIN DELETE ZS.PRIV; INSERT INTO ZS.NOPE VALUES (1); END;");
    EXPECT_THROW(q_->ExecSQL(), EDatabaseError);
    EXPECT_EQ(run("select count(*) from zs.priv"), "1\n");
    // package state belongs to one connection
    TDatabase other;
    other.SetDatabaseName("dialect_other");
    other.SetDriverName("ORACLE");
    other.Params().SetText("SERVER NAME=DIALECT\nUSER NAME=scott");
    TQuery q2;
    q2.SetDatabaseName("dialect_other");
    q2.SQL().SetText("select zs.pkg.get_x v from dual");
    q2.Open();
    EXPECT_EQ(q2.Fields(0).AsInteger(), 0);
}

TEST_F(Dialect, SetRoleChecksThePassword) {
    q_->SQL().SetText("SET ROLE R1 IDENTIFIED BY s3cr3t");
    EXPECT_NO_THROW(q_->ExecSQL());
    q_->SQL().SetText("SET ROLE R1 IDENTIFIED BY wrong");
    EXPECT_THROW(q_->ExecSQL(), EDatabaseError);
}

// Messages and names are compared upper-cased, so "nothing here" is found as "NOTHING HERE"
// whatever case the driver uses.
TEST_F(Dialect, UntranslatableSqlFailsNamingTheConstruct) {
    struct Case {
        const char* sql;
        const char* names;
    } cases[] = {
        {"select rownum from zs.a", "ROWNUM"},
        {"select a.id from zs.a a, zs.b b where a.id = b.a_id (+) or b.qtd (+) = 1", "(+)"},
        {"select a.\"NOPE\" from zs.a a", "NOPE"},
        {"select \"nothing here\" from dual", "nothing here"},
        {"BEGIN ZS.PKG.UNKNOWN; END;", "ZS.PKG.UNKNOWN"},
        {"select zs.pkg.unknown(1) from dual", "ZS.PKG.UNKNOWN"},
        {"select trim(both 'x' from 'xax') from dual", "TRIM"},
        {"select 'abc from dual", "string"},
        {"select * from zs.nope", "NOPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        q_->SQL().SetText(c.sql);
        try {
            q_->Open();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            // When Open succeeds, ADD_FAILURE has already recorded it, and this check is skipped.
            EXPECT_NE(rtl::UpperCase(e.Message).find(rtl::UpperCase(c.names)), std::string::npos) << e.Message;
        }
    }
}

// What SQLite would read otherwise than the dialect does is refused; signs never fuse into a
// comment; nesting has a limit far below the stack's.
TEST_F(Dialect, HostileTextIsRefusedOrKeptApart) {
    // The minus signs must stay apart: "- -1" is 1, not the start of a "--" comment. So 2 - -1 is
    // 3, and - - -2 is -2.
    EXPECT_EQ(run("select - -1, 2 - -1, - - -2, -(-3), 4 * -1 from dual"), "1|3|-2|3|-4\n");
    EXPECT_EQ(run("select -\n-1 x from dual -- tail comment"), "1\n");
    // Only B row 3 has qtd 1, and its a_id is 2.
    EXPECT_EQ(run("select x.id from (select id from zs.a) x join zs.b b on b.a_id = x.id where b.qtd = 1"), "2\n");
    EXPECT_EQ(run("select count(*) from zs.a;"), "4\n");
    // sql is a std::string so that one case can hold an embedded NUL (length 19) and others can be
    // built at run time.
    struct Case {
        std::string sql;
        const char* names;
    } cases[] = {
        {"select 1 from dual; delete from zs.a", "one statement only"},
        {"select 1 from dual;;", "one statement only"},
        {"select (1; 2) from dual", "one statement only"},
        {"create table zs.x (a integer); drop table zs.a", "one statement only"},
        {"select [id] from zs.a", "["},
        {"select `id` from zs.a", "`"},
        {"select 1 from (1)", "FROM item"},
        {"select 1 from (zs.a)", "FROM item"},
        {"select 1 from 'zs.a'", "FROM item"},
        {"select 1 from zs.a join 2 on 1 = 1", "FROM item"},
        {"select 1 from zs.a join", "table name"},
        {std::string("select 1\0 from dual", 19), "NUL"},
        {"select " + std::string(20000, '(') + "1" + std::string(20000, ')') + " from dual", "nested deeper"},
        {"select " + std::string(1001, '(') + "1" + std::string(1001, ')') + " from dual", "nested deeper"},
        {"select " + std::string(251, '(') + "1" + std::string(251, ')') + " from dual", "nested deeper"},
        {[] {
             // This builds 1200 CASE expressions, each nested in the one before. It tests the
             // depth limit with something other than parentheses.
             std::string s = "select ";
             for (int i = 0; i < 1200; ++i) s += "case when 1 = 1 then ";
             s += "1";
             for (int i = 0; i < 1200; ++i) s += " end";
             return s + " from dual";
         }(),
         "nested deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.substr(0, 80));
        q_->SQL().SetText(c.sql);
        try {
            q_->Open();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            // Here the phrase is matched with its case as written, unlike the upper-cased check of
            // UntranslatableSqlFailsNamingTheConstruct.
            EXPECT_NE(e.Message.find(c.names), std::string::npos) << e.Message;
        }
    }
    // The first refused text carried a DELETE. All four rows of A are still here, so no part of it
    // ran.
    EXPECT_EQ(run("select count(*) from zs.a"), "4\n") << "nothing was deleted";
    // Nesting within the limit still translates.
    EXPECT_EQ(run("select " + std::string(40, '(') + "7" + std::string(40, ')') + " from dual"), "7\n");
    // Up to the limit the translator keeps within the stack; SQLite may then refuse the depth itself.
    for (const std::string& deep :
         {"select " + std::string(240, '(') + "7" + std::string(240, ')') + " from dual", [] {
              std::string s = "select ";
              for (int i = 0; i < 240; ++i) s += "case when 1 = 1 then ";
              s += "7";
              for (int i = 0; i < 240; ++i) s += " end";
              return s + " from dual";
          }()}) {
        // 240 levels lie below the 251 parentheses refused above. Any error here may come from
        // SQLite but must not be the translator's "nested deeper". Close readies q_ for the next
        // text even after a failed Open.
        q_->SQL().SetText(deep);
        try {
            q_->Open();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message.find("nested deeper"), std::string::npos) << e.Message;
        }
        q_->Close();
    }
}

// A text bound where a SELECT's WHERE compares it with a DATE or NUMBER column reads by the session's
// formats once they are set, and LIKE sees such a column written by them; before, texts compare as
// SQLite compares them.
TEST_F(Dialect, TextsMeetingDatesAndNumbersReadBySessionFormats) {
    // The ids found with the parameters bound as texts, or the code of the error.
    auto ids = [this](const std::string& sql, std::vector<std::pair<const char*, const char*>> texts) {
        // Close comes before the new text and parameters, so the query is closed before they are
        // bound.
        q_->Close();
        q_->SQL().SetText(sql);
        for (auto [name, text] : texts) q_->ParamByName(name).SetAsString(text);
        try {
            q_->Open();
        } catch (const EDatabaseError& e) {
            // Nine characters hold an "ORA-" code such as ORA-01858, so a case compares the code
            // only.
            return e.Message.substr(0, 9);
        }
        std::string out;
        for (q_->First(); !q_->Eof(); q_->Next()) out += (out.empty() ? "" : ",") + q_->Fields(0).AsString();
        return out;
    };
    const std::string byDate = "select a.id from zs.a a where a.d = :v order by 1";
    const std::string likeDate = "select a.id from zs.a a where a.d like :v order by 1";
    // Without session formats, the text is compared with the stored '2024-01-31 00:00:00' as text.
    // '31/01/2024' matches nothing, while the stored form matches id 1.
    EXPECT_EQ(ids(byDate, {{"v", "31/01/2024"}}), "");
    EXPECT_EQ(ids(byDate, {{"v", "2024-01-31 00:00:00"}}), "1");
    EXPECT_EQ(ids(likeDate, {{"v", "31/01%"}}), "");
    // "2,5" reads as no number, so it compares as a text with every id, and all four ids pass.
    EXPECT_EQ(ids("select a.id from zs.a a where a.id < :v order by 1", {{"v", "2,5"}}), "1,2,3,4");

    db_->Open();
    auto* c = dynamic_cast<sqlite::SqliteConnection*>(db_->CurrentConnection().get());
    ASSERT_NE(c, nullptr);
    // From here on, db_'s connection reads dates by DD/MM/YYYY and uses ',' as the decimal
    // character. q_ runs on that same connection.
    c->SetSessionFormats(sqlite::SessionFormats{"DD/MM/YYYY", ',', '.'});
    struct Case {
        std::string sql;
        std::vector<std::pair<const char*, const char*>> texts;
        const char* found;
    };
    // Traces: '31/01/2024' reads as midnight, so only id 1 is equal and id 2 (10:00) is later.
    // "5,5" keeps B row 2 (qtd 7). The empty text is NULL and finds nothing. 'not like' leaves id
    // 3, because id 4's NULL date fails both LIKE and NOT LIKE.
    const Case cases[] = {
        {byDate, {{"v", "31/01/2024"}}, "1"},
        {byDate, {{"v", "31/1/2024"}}, "1"},
        {byDate, {{"v", "31-01-2024"}}, "1"},
        {byDate, {{"v", "31012024"}}, "1"},
        {byDate, {{"v", ""}}, ""},
        {"select a.id from zs.a a where :v < a.d order by 1", {{"v", "31/01/2024"}}, "2,3"},
        {"select a.id from zs.a a where a.d between :a and :b order by 1", {{"a", "31/01/2024"}, {"b", "01/02/2024"}}, "1,2,3"},
        {"select a.id from zs.a a where a.d in (:a, :b) order by 1", {{"a", "31/01/2024"}, {"b", "01/02/2024"}}, "1,3"},
        {likeDate, {{"v", "31/01%"}}, "1,2"},
        {"select a.id from zs.a a where a.d not like :v order by 1", {{"v", "31/01%"}}, "3"},
        {"select a.id from zs.a a where a.d like '%/02/%' order by 1", {}, "3"},
        // through the sub-query the search dialogs wrap a statement in, the condition after others
        {"SELECT * FROM (\nselect a.id, a.d quando, a.nome from zs.a a\n)\nWHERE \"NOME\" IS NOT NULL AND \"QUANDO\" > :v",
         {{"v", "31/01/2024"}},
         "2,3"},
        {"select b.id from zs.a a join zs.b b on b.a_id = a.id where b.qtd >= :v order by 1", {{"v", "5,5"}}, "2"},
        {"select a.id from zs.a a, zs.b b where a.id = b.a_id (+) and a.d = :v", {{"v", "01/02/2024"}}, "3"},
        // a column of the enclosing statement in a correlated sub-query
        {"select a.id from zs.a a where exists (select 1 from zs.b b where b.a_id = a.id and a.d < :v) order by 1",
         {{"v", "01/02/2024"}},
         "1,2"},
        {"select a.id from zs.a a where a.id = :v", {{"v", " 2 "}}, "2"},
        {"select a.id from zs.a a where a.id < :v order by 1", {{"v", "2,5"}}, "1,2"},
        {"select b.id from zs.b b where b.qtd like :v", {{"v", "7"}}, "2"},
        // a column in parentheses is that column
        {"select a.id from zs.a a where (a.d) = :v order by 1", {{"v", "31/01/2024"}}, "1"},
        {"select a.id from zs.a a where :v > ((a.id)) order by 1", {{"v", "2,5"}}, "1,2"},
        {"select b.id from zs.b b where (b.qtd) like :v", {{"v", "7"}}, "2"},
        // TO_NUMBER without a model reads the session's decimal character, every digit kept; TO_CHAR
        // writes every digit
        {"select a.id from zs.a a where to_number('1,5') < a.id order by 1", {}, "2,3,4"},
        {"select a.id from zs.a a where to_number('12345678901234567') - 12345678901234566 = a.id", {}, "1"},
        {"select a.id from zs.a a where to_char(a.id * 12345678901234567) = '24691357802469134'", {}, "2"},
        {"select a.id from zs.a a where to_number('10.5') > a.id", {}, "ORA-01722"},
        // texts and text columns as they were
        {"select a.id from zs.a a where a.nome = :v", {{"v", "Silva"}}, "1"},
        {"select a.id from zs.a a where a.cep < :v order by 1", {{"v", "2"}}, "1"},
        // what does not read is the statement's error
        {byDate, {{"v", "abc"}}, "ORA-01858"},
        {byDate, {{"v", "30/02/2024"}}, "ORA-01839"},
        {byDate, {{"v", "32/01/2024"}}, "ORA-01847"},
        {byDate, {{"v", "31/13/2024"}}, "ORA-01843"},
        {byDate, {{"v", "31/01"}}, "ORA-01840"},
        {byDate, {{"v", "31/01/2024 10:00"}}, "ORA-01830"},
        {"select a.id from zs.a a where a.id = :v", {{"v", "1.5"}}, "ORA-01722"},
        {"select a.id from zs.a a where a.id in (:v)", {{"v", "1.234,5"}}, "ORA-01722"},
    };
    for (const auto& k : cases) {
        // The trace adds the first bound text, because several cases share one statement.
        SCOPED_TRACE(k.sql + (k.texts.empty() ? "" : std::string(" [") + k.texts[0].second + "]"));
        EXPECT_EQ(ids(k.sql, k.texts), k.found);
    }
    // A date bound as a date is no text.
    q_->Close();
    q_->SQL().SetText(byDate);
    // A value bound with SetAsDateTime is a date, not text, so it matches id 1 whatever the
    // session's date model.
    q_->ParamByName("v").SetAsDateTime(rtl::EncodeDate(2024, 1, 31));
    q_->Open();
    EXPECT_EQ(rowsOf(*q_), "1\n");
}

// The formats match those set in TextsMeetingDatesAndNumbersReadBySessionFormats, with ',' as the
// decimal character.
TEST(SessionFormats, NumbersReadAndWrittenWithTheSessionsCharacters) {
    const sqlite::SessionFormats f{"DD/MM/YYYY", ',', '.'};
    // Read, then written back: every digit kept, never an exponent.
    const std::pair<const char*, const char*> read[] = {
        {"10,5", "10,5"},           {" -10,25 ", "-10,25"},   {",5", ",5"},
        {"5,", "5"},                {"+1,5e2", "150"},        {"1234,56", "1234,56"},
        {"12345678901234567", "12345678901234567"},           {"9007199254740993,000", "9007199254740993"},
        {"1000000000000000", "1000000000000000"},             {"1e15", "1000000000000000"},
        {"-0,000012345678901234567", "-,000012345678901234567"}, {"-0", "0"},
        {"1e70", "1E+70"},
    };
    // Traces: "5," writes back as "5", "+1,5e2" as "150", "-0" as "0". A zero before the decimal
    // character is dropped, as in ",5".
    for (auto [text, back] : read)
        EXPECT_EQ(sqlite::WriteSessionNumber(sqlite::ReadSessionNumber(text, f), f), back) << text;
    // These texts are refused: the '.' separators, a second comma, an exponent lacking digits, a
    // lone sign or comma, "inf", and 1e400, which is out of range.
    for (const char* bad : {"1.234,56", "10.5", "1,2,3", "abc", "e5", "1e", "-", ",", "inf", "1e400"})
        EXPECT_THROW(sqlite::ReadSessionNumber(bad, f), EDatabaseError) << bad;
    // What binds: an integer while it is whole and fits 64 bits, else a double.
    const auto bound = [&](const char* text) { return sqlite::SessionNumberValue(sqlite::ReadSessionNumber(text, f)); };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so only an int64 binding keeps it.
    // One past the int64 maximum becomes a Double, as does "1,5".
    EXPECT_EQ(bound("9007199254740993").AsInt64(), 9007199254740993);
    EXPECT_EQ(bound("-9223372036854775808").AsInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(bound("9223372036854775808").VarType(), rtl::TVarType::Double);
    EXPECT_EQ(bound("1,5").VarType(), rtl::TVarType::Double);
    // A stored double is written by its shortest exact digits.
    EXPECT_EQ(sqlite::WriteSessionNumber(rtl::DecimalFromFloat(10.5), f), "10,5");
    EXPECT_EQ(sqlite::WriteSessionNumber(rtl::DecimalFromFloat(0.5), f), ",5");
    // 1234.56 is written by its shortest digits, not by the longer expansion of the nearest
    // double. 1.5e-7 comes out in positional form.
    EXPECT_EQ(sqlite::WriteSessionNumber(rtl::DecimalFromFloat(1234.56), f), "1234,56");
    EXPECT_EQ(sqlite::WriteSessionNumber(rtl::DecimalFromFloat(20), f), "20");
    EXPECT_EQ(sqlite::WriteSessionNumber(rtl::DecimalFromFloat(1e20), f), "100000000000000000000");
    EXPECT_EQ(sqlite::WriteSessionNumber(rtl::DecimalFromFloat(1.5e-7), f), ",00000015");
}

// The models reserve one leading place for the sign. That is why "09" gives " 05" (three
// characters) and "999" gives "  -5".
TEST(OracleFormats, NumberModels) {
    using oracle_functions::FormatNumber;
    // The sign place holds a space for a positive value.
    EXPECT_EQ(FormatNumber(5, "09"), " 05");
    EXPECT_EQ(FormatNumber(12, "09"), " 12");
    // 123 needs three digits where the model allows two, so the whole width becomes '#'.
    EXPECT_EQ(FormatNumber(123, "09"), "###");
    EXPECT_EQ(FormatNumber(-5, "999"), "  -5");
    EXPECT_EQ(FormatNumber(0, "99"), "  0");
    EXPECT_EQ(FormatNumber(0.5, "9.99"), "  .50");
    // The FM prefix removes the leading padding.
    EXPECT_EQ(FormatNumber(1234567.891, "FM9,999,999.00"), "1,234,567.89");
    EXPECT_THROW(FormatNumber(1, "X9"), EDatabaseError);
}

// The stand-in's numbers as texts are Oracle's whatever the process locale (the host's Qt application
// takes pt_BR, with a comma before the decimals, from LANG).
TEST(OracleFormats, NumberTextsDoNotFollowTheProcessLocale) {
    struct Restore {
        // The locale name is copied into a std::string, because a later setlocale call may
        // overwrite the text setlocale returned. The destructor restores it on skip and on failure
        // alike.
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore;
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8")) GTEST_SKIP() << "pt_BR.UTF-8 is not installed";
    using namespace oracle_functions;
    // The decimal character is '.', whatever the process locale, and a zero before the decimals is
    // dropped, as in "-.25".
    EXPECT_EQ(NumberText(1234.5), "1234.5");
    EXPECT_EQ(NumberText(-0.25), "-.25");
    EXPECT_EQ(FormatNumber(1234567.891, "FM9,999,999.00"), "1,234,567.89");
    EXPECT_EQ(FormatNumber(-0.5, "9.99"), " -.50");
}

} // namespace
