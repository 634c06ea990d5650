// Vehicle-tracking export queries run on a small fixture: delivery stops and the invoices of a stop.
// The fixture database is SQLite with the schemas attached under the ERP's names and the few Oracle
// functions these two texts use (NVL, TO_CHAR) supplied; what it checks is the texts' own logic.
#include "services/logistics/queries/U_IntegracaoMonitoramento.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Row = std::map<std::string, std::string>;

// NVL for the fixture: hands back the second argument when the first is SQL NULL, otherwise the
// first, keeping the chosen value's own storage type.
void Nvl(sqlite3_context* c, int, sqlite3_value** v) {
    sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
}
// One-argument TO_CHAR: NULL stays NULL, anything else becomes its text. Dates are stored here as
// ISO text, so '2026-12-14' comes back unchanged and the ESTIMATIVA columns compare as plain
// strings. SQLITE_TRANSIENT makes SQLite copy the text, because the buffer belongs to the argument
// value.
void ToChar(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    sqlite3_result_text(c, reinterpret_cast<const char*>(sqlite3_value_text(v[0])), -1, SQLITE_TRANSIENT);
}

// Each test gets a fresh in-memory database. SetUp provides the schemas, customers, the place and
// the representative. Fixture() adds the shipping list, orders and invoices, so a test can change
// the list row before the rest goes in.
class Stops : public ::testing::Test {
protected:
    sqlite3* db = nullptr;
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        // The functions must be registered before any query text is prepared, since names such as
        // NVL are resolved at prepare time.
        sqlite3_create_function(db, "NVL", 2, SQLITE_UTF8, nullptr, Nvl, nullptr, nullptr);
        sqlite3_create_function(db, "TO_CHAR", 1, SQLITE_UTF8, nullptr, ToChar, nullptr, nullptr);
        // Each ATTACH opens its own in-memory database under a schema name, so qualified names
        // such as zepra_ven.pedido resolve. Columns are untyped, so '10' stays text and -27.1
        // stays a number.
        Exec("ATTACH ':memory:' AS zepra_ven; ATTACH ':memory:' AS zepra_mat; ATTACH ':memory:' AS zepra_fin;"
             "CREATE TABLE zepra_ven.romaneio(sequencial_romaneio, possui_romaneio_transbordo,"
             " sequencial_romaneio_mestre, transbordo_carga);"
             "CREATE TABLE zepra_ven.pedido(sequencial_pedido, codigo_cliente, sequencial_local_entrega,"
             " ordem_carregamento, data_entrega, sequencial_romaneio, codigo_representante);"
             "CREATE TABLE zepra_mat.nota_saida(sequencial_nota_saida, sequencial_pedido, situacao, data_saida,"
             " sequencial_romaneio, numero_nota, observacao_corpo, observacao_adicional, peso_bruto, valor_total,"
             " peso_liquido, serie);"
             "CREATE TABLE zepra_fin.cliente(codigo_cliente, bairro, cidade, cgc, endereco, numero, latitude,"
             " longitude, razao_social);"
             "CREATE TABLE zepra_fin.local_entrega(sequencial_local_entrega, bairro, cidade, codigo, endereco,"
             " numero, latitude, longitude);"
             "CREATE TABLE zepra_fin.representante(codigo_representante, email, telefone, razao_social);"
             "INSERT INTO zepra_fin.cliente VALUES (7, 'Centro', 'Lages', '11222333000144', 'Rua A', '10', NULL,"
             " NULL, 'Mercado Sete'), (8, 'Sul', 'Tubarao', '55666777000188', 'Rua B', '20', -27.1, -49.2,"
             " 'Mercado Oito');"
             "INSERT INTO zepra_fin.local_entrega VALUES (501, 'Norte', 'Joinville', 'LJ501', 'Av C', '30', -26.3,"
             " -48.8);"
             "INSERT INTO zepra_fin.representante VALUES (3, 'rep@example.invalid', '4899', 'Rep Tres');");
    }
    void TearDown() override { sqlite3_close(db); }
    // Runs one or more semicolon-separated statements. A failing ASSERT returns only from this
    // helper, so the calling test goes on with a partly built fixture.
    void Exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    // Prepares the text and binds each value as ":name". It then steps through every row and turns
    // each one into a column-name-to-text map. SQL NULL becomes "<null>", so a missing value can
    // be told apart from an empty one.
    std::vector<Row> Run(std::string_view sql, const std::map<std::string, long long>& binds) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, std::string(sql).c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (const auto& [name, value] : binds) {
            // SQLite keeps the colon in parameter names, so the lookup needs it. An index of 0
            // means the text has no such parameter.
            const int i = sqlite3_bind_parameter_index(st, (":" + name).c_str());
            EXPECT_GT(i, 0) << name;
            sqlite3_bind_int64(st, i, value);
        }
        std::vector<Row> rows;
        // The loop ends on SQLITE_DONE or on any error alike, so an error partway through shows up
        // only as fewer rows.
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* t = sqlite3_column_text(st, c);
                // Keys are the column aliases the query gives. Two columns with the same alias
                // would leave only the last one in the map.
                r[sqlite3_column_name(st, c)] = t ? reinterpret_cast<const char*>(t) : "<null>";
            }
            rows.push_back(r);
        }
        sqlite3_finalize(st);
        return rows;
    }
    // Shipping list 100; orders: 1 and 2 of customer 7 without a place, 3 of customer 7 at place 501,
    // 4 of customer 8; order 5 of customer 8 has only a cancelled invoice.
    void Fixture(const std::string& romaneio = "(100, 0, NULL, 0)") {
        // The list tuple is (sequencial_romaneio, possui_romaneio_transbordo,
        // sequencial_romaneio_mestre, transbordo_carga). The default is a plain list with no
        // transshipment.
        Exec("INSERT INTO zepra_ven.romaneio VALUES " + romaneio + ";"
             "INSERT INTO zepra_ven.pedido VALUES (1, 7, NULL, 2, '2026-12-10', 100, 3), (2, 7, NULL, 5, NULL, 100, 3),"
             " (3, 7, 501, 1, '2026-12-12', 100, 3), (4, 8, NULL, 3, '2026-12-11', 100, 3),"
             " (5, 8, NULL, 9, '2026-12-30', 100, 3);"
             "INSERT INTO zepra_mat.nota_saida VALUES (11, 1, 'I', '2026-12-09', 100, 1001, 'a', 'b', 10, 100, 9, '1'),"
             " (12, 2, 'I', '2026-12-14', 100, 1002, NULL, NULL, 20, 200, 18, '1'),"
             " (13, 3, 'I', '2026-12-08', 100, 1003, 'c', 'd', 30, 300, 27, '1'),"
             " (14, 4, 'I', '2026-12-07', 100, 1004, 'e', 'f', 40, 400, 36, '1'),"
             " (15, 5, 'C', '2026-12-31', 100, 1005, 'g', 'h', 50, 500, 45, '1');");
    }
};

// Customer 7's orders 1 and 2 have no place, so they merge into one stop whose sequence is the
// larger loading order, max(2,5)=5. Order 5 is dropped because its only invoice is cancelled.
// Customer 8 keeps order 4 (3), and place 501 has order 3 (1), which gives the order 501, 8, 7.
TEST_F(Stops, OneStopPerPlaceOrPerCustomerWithoutPlaceInLoadingOrder) {
    Fixture();
    const auto rows = Run(logistics::SqlEntregasRomaneio, {{"sequencial_romaneio", 100}});
    ASSERT_EQ(rows.size(), 3u);
    // place 501 (loading order 1), customer 8 (3), customer 7's two orders without a place (max 5)
    EXPECT_EQ(rows[0].at("CODIGO"), "LJ501");
    // The address is the street and the number joined by one space.
    EXPECT_EQ(rows[0].at("ENDERECO"), "Av C 30");
    EXPECT_EQ(rows[0].at("SEQUENCIAL_LOCAL_ENTREGA"), "501");
    EXPECT_EQ(rows[1].at("CODIGO"), "55666777000188");
    EXPECT_EQ(rows[2].at("CODIGO"), "11222333000144");
    EXPECT_EQ(rows[2].at("SEQUENCIA"), "5");
    // A stop without a place reports place 0. That is the same value SqlNotasFiscaisEntrega takes
    // to pick the customer branch.
    EXPECT_EQ(rows[2].at("SEQUENCIAL_LOCAL_ENTREGA"), "0");
    EXPECT_EQ(rows[2].at("LATITUDE"), "0") << "missing coordinates are 0";
    EXPECT_EQ(rows[2].at("ENDERECO"), "Rua A 10");
    for (const Row& r : rows) {
        // QTDE_REG is the total number of stops, repeated on every row.
        EXPECT_EQ(r.at("QTDE_REG"), "3");
        // latest of delivery date, else departure date, over every issued invoice (the cancelled one is not read)
        EXPECT_EQ(r.at("ESTIMATIVA_FIM"), "2026-12-14");
        // Traced: order 2 has no delivery date, so its departure date 2026-12-14 counts. That
        // beats 12-10, 12-12 and 12-11, while order 5's 12-30 and 12-31 are ignored.
        EXPECT_EQ(r.at("ESTIMATIVA_INICIO"), "2026-12-14");
    }
}

// A list marked as having transshipment lists is not read itself. Its stops come from the lists
// whose master is the bound list and whose transbordo_carga is 1.
TEST_F(Stops, TransshipmentListsReplaceTheirMaster) {
    // Marks list 100 as a master with possui_romaneio_transbordo = 1.
    Fixture("(100, 1, NULL, 0)");
    EXPECT_TRUE(Run(logistics::SqlEntregasRomaneio, {{"sequencial_romaneio", 100}}).empty())
        << "a master list without transshipment lists marked 1 yields no stops";
    // List 200 is flagged as a load transshipment and takes order 4 with its invoice. List 201 is
    // not flagged and takes order 3. Orders 1 and 2 stay on the master, which is no longer read,
    // so only customer 8's stop remains.
    Exec("INSERT INTO zepra_ven.romaneio VALUES (200, 0, 100, 1), (201, 0, 100, 0);"
         "UPDATE zepra_ven.pedido SET sequencial_romaneio = 200 WHERE sequencial_pedido = 4;"
         "UPDATE zepra_mat.nota_saida SET sequencial_romaneio = 200 WHERE sequencial_pedido = 4;"
         "UPDATE zepra_ven.pedido SET sequencial_romaneio = 201 WHERE sequencial_pedido = 3;");
    const auto rows = Run(logistics::SqlEntregasRomaneio, {{"sequencial_romaneio", 100}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("CODIGO"), "55666777000188");
}

TEST_F(Stops, InvoicesOfAStop) {
    Fixture();
    // Returns the stop's invoice numbers sorted, so the checks do not depend on the query's row
    // order.
    auto numbers = [&](long long place, long long customer) {
        std::vector<std::string> out;
        for (const Row& r : Run(logistics::SqlNotasFiscaisEntrega, {{"sequencial_romaneio", 100},
                                                                    {"sequencial_local_entrega", place},
                                                                    {"codigo_cliente", customer}}))
            out.push_back(r.at("NUMERO"));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Place 0 selects customer 7's invoices that have no place: 1001 and 1002, but not 1003, which
    // belongs to place 501.
    EXPECT_EQ(numbers(0, 7), (std::vector<std::string>{"1001", "1002"}));
    EXPECT_EQ(numbers(501, 7), (std::vector<std::string>{"1003"})) << "the place's invoices only, never twice";
    EXPECT_EQ(numbers(0, 8), (std::vector<std::string>{"1004"})) << "cancelled invoices are not read";
    const auto rows = Run(logistics::SqlNotasFiscaisEntrega,
                          {{"sequencial_romaneio", 100}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 7}});
    // QTDE_REG here counts the invoices of this one stop, which is 2.
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        EXPECT_EQ(r.at("QTDE_REG"), "2");
        EXPECT_EQ(r.at("ESTIMATIVA_FIM"), "2026-12-14");
        // Constant and empty values as the query emits them: operation type 'E' and a single blank
        // for a missing manager e-mail. The seller name comes from representative 3.
        EXPECT_EQ(r.at("TIPO_OPERACAO"), "E");
        EXPECT_EQ(r.at("EMAIL_GERENTE"), " ");
        EXPECT_EQ(r.at("NOME_VENDEDOR"), "Rep Tres");
    }
}

} // namespace
