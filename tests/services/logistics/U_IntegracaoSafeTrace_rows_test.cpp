// Meat-traceability export queries run on a small fixture: the period of a shipment and the orders
// that take part. SQLite stands in for the database, with the schemas attached under the ERP's names,
// NVL and TRUNC supplied, and dates held as day numbers (so "minus one day" is arithmetic, as there).
#include "services/logistics/queries/U_IntegracaoSafeTrace.h"

#include <charconv>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// NVL: the second argument when the first is NULL, otherwise the first.
void Nvl(sqlite3_context* c, int, sqlite3_value** v) {
    sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
}
// TRUNC on day numbers: floor drops the time-of-day fraction, so 994.6 becomes 994.0. NULL stays
// NULL.
void Trunc(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    sqlite3_result_double(c, std::floor(sqlite3_value_double(v[0])));
}

// All rows are inserted in SetUp, and only the period test adds SAFETRACE rows. Lists 10 and 11
// belong to company 1; lists 12 and 20 belong to company 2.
class SafeTrace : public ::testing::Test {
protected:
    sqlite3* db = nullptr;
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_create_function(db, "NVL", 2, SQLITE_UTF8, nullptr, Nvl, nullptr, nullptr);
        sqlite3_create_function(db, "TRUNC", 1, SQLITE_UTF8, nullptr, Trunc, nullptr, nullptr);
        // Departures are day numbers with fractions: list 10 leaves at 1000.5. Company 2's
        // INTEGRA_SAFE_TRACE is NULL, so it counts as not integrating.
        Exec("ATTACH ':memory:' AS ZEPRA_VEN; ATTACH ':memory:' AS ZEPRA_FIN; ATTACH ':memory:' AS ZEPRA_FIS;"
             "CREATE TABLE ZEPRA_VEN.ROMANEIO(SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_SAIDA);"
             "CREATE TABLE ZEPRA_VEN.SAFETRACE(SEQUENCIAL_ROMANEIO, SITUACAO, DATA_GERACAO);"
             "CREATE TABLE ZEPRA_VEN.PARAMETROS(CODIGO_EMPRESA, INTEGRA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE);"
             "CREATE TABLE ZEPRA_FIS.EMPRESA(CODIGO_EMPRESA, SIF);"
             "CREATE TABLE ZEPRA_FIN.CLIENTE(CODIGO_CLIENTE, CGC, CGC_MATRIZ, ATIVO_SAFE_TRACE);"
             "CREATE TABLE ZEPRA_VEN.PEDIDO(SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, CODIGO_CLIENTE);"
             "INSERT INTO ZEPRA_VEN.ROMANEIO VALUES (10, 1, 1000.5), (11, 1, 990), (12, 2, 995), (20, 2, 1001);"
             "INSERT INTO ZEPRA_VEN.PARAMETROS VALUES (1, 1, 'DEST1'), (2, NULL, 'DEST2');"
             "INSERT INTO ZEPRA_FIS.EMPRESA VALUES (1, '123'), (2, '456');"
             // 70 and 71 share a head office, 71 takes part; 72 stands alone without the flag;
             // 73 has no head office of its own but is the head office of 74, which takes part
             "INSERT INTO ZEPRA_FIN.CLIENTE VALUES (70, 'A1', 'A0', NULL), (71, 'A2', 'A0', 1), (72, 'B1', NULL, 0),"
             " (73, 'C0', NULL, NULL), (74, 'C1', 'C0', 1);"
             "INSERT INTO ZEPRA_VEN.PEDIDO VALUES (1, 10, 1, 70), (2, 10, 1, 72), (3, 10, 1, 73), (4, 20, 2, 71);");
    }
    void TearDown() override { sqlite3_close(db); }
    void Exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    // Unlike the tracking fixture, the bind index is not checked. A name missing from the text
    // binds index 0, and that error is ignored.
    std::vector<std::map<std::string, std::string>> Run(std::string_view sql, const std::map<std::string, long long>& binds) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, std::string(sql).c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (const auto& [name, value] : binds) sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, (":" + name).c_str()), value);
        std::vector<std::map<std::string, std::string>> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::map<std::string, std::string> r;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* t = sqlite3_column_text(st, c);
                r[sqlite3_column_name(st, c)] = t ? reinterpret_cast<const char*>(t) : "<null>";
            }
            rows.push_back(r);
        }
        sqlite3_finalize(st);
        return rows;
    }
    // Returns the order numbers taking part in a list, sorted. A pedido of 0 means every order of
    // the list.
    std::vector<std::string> Orders(long long romaneio, long long pedido) {
        std::vector<std::string> out;
        for (const auto& r : Run(logistics::SqlPedidosSafeTrace, {{"SEQUENCIAL_ROMANEIO", romaneio}, {"SEQUENCIAL_PEDIDO", pedido}}))
            out.push_back(r.at("SEQUENCIAL_PEDIDO"));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The period ends one day before departure and starts at the latest finished export of another
// list of the same company. With no such export, it starts on that same day.
TEST_F(SafeTrace, PeriodStartsAtTheCompanysLatestOtherExport) {
    auto period = [&] {
        auto rows = Run(logistics::SqlPeriodoSafeTrace, {{"SEQUENCIAL_ROMANEIO", 10}});
        EXPECT_EQ(rows.size(), 1u);
        // SQLite's text of a REAL always has a '.', whatever the process locale.
        auto number = [](const std::string& t) {
            double d = 0;
            EXPECT_EQ(std::from_chars(t.data(), t.data() + t.size(), d).ptr, t.data() + t.size()) << t;
            return d;
        };
        return std::pair{number(rows.at(0).at("DATA_INICIAL")), number(rows.at(0).at("DATA_FINAL"))};
    };
    // 1000.5 − 1 = 999.5 for both ends, since no export exists yet.
    EXPECT_EQ(period(), (std::pair{999.5, 999.5})) << "first export: the one day before departure";
    // All three are excluded: list 10 is the list itself, list 12 belongs to company 2, and list
    // 11's row has status 'P' rather than 'E'.
    Exec("INSERT INTO ZEPRA_VEN.SAFETRACE VALUES (10, 'E', 998.7), (12, 'E', 997.2), (11, 'P', 996.1);");
    EXPECT_EQ(period().first, 999.5) << "the list's own export, other companies' and unfinished ones never count";
    Exec("INSERT INTO ZEPRA_VEN.SAFETRACE VALUES (11, 'E', 993.8), (11, 'E', 994.6);");
    // List 11's finished exports are 993.8 and 994.6. The latest, 994.6, is cut to 994.0, and the
    // end stays at 999.5.
    EXPECT_EQ(period(), (std::pair{994.0, 999.5})) << "latest generation day, date part only";
}

TEST_F(SafeTrace, OrdersTakePartThroughTheirCustomersGroup) {
    // Customer 70 takes part through 71, which shares head office A0 and has the flag. Customer
    // 73's own CGC C0 is the head office of flagged 74. Customer 72 is alone with flag 0.
    EXPECT_EQ(Orders(10, 0), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Orders(10, 3), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Orders(10, 2), (std::vector<std::string>{})) << "a customer alone without the flag";
    // Customer 71 has the flag, but company 2's NULL integration flag becomes 0 through NVL, so
    // list 20 yields nothing.
    EXPECT_EQ(Orders(20, 0), (std::vector<std::string>{})) << "company without the integration flag";
    const auto rows = Run(logistics::SqlPedidosSafeTrace, {{"SEQUENCIAL_ROMANEIO", 10}, {"SEQUENCIAL_PEDIDO", 0}});
    ASSERT_EQ(rows.size(), 2u);
    // QTDE_REG is the number of orders returned. SIF and the recipient come from company 1's
    // EMPRESA and PARAMETROS rows.
    EXPECT_EQ(rows[0].at("QTDE_REG"), "2");
    EXPECT_EQ(rows[0].at("SIF"), "123");
    EXPECT_EQ(rows[0].at("DESTINATARIO_SAFE_TRACE"), "DEST1");
}

} // namespace
