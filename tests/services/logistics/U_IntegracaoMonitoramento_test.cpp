// Vehicle-tracking export queries: shape, bind parameters and the output columns that fill the
// trip, delivery, invoice and item messages.
#include "services/logistics/queries/U_IntegracaoMonitoramento.h"

#include "tests/services/logistics/SqlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace logistics;
using sqltext::ColumnOf;
using Cols = std::vector<std::string>;

// Turns each message member name into its column with ColumnOf (for example IdTransportadora
// becomes ID_TRANSPORTADORA), then appends the key and count columns. Order is kept, because the
// columns are compared position by position.
Cols FromMembers(const std::vector<std::string>& members, const Cols& extra = {}) {
    Cols out;
    for (const auto& m : members) out.push_back(ColumnOf(m));
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// The expected contract of one query text. The name labels failures, params is the exact set of
// bind names, and columns is the outer select list in order.
struct Query {
    const char* name;
    std::string_view sql;
    std::set<std::string> params;
    Cols columns;
};

// This one table drives the shape, bind and column tests. SqlParametrosMonitoramento and
// SqlItensNotaFiscal list their columns literally, because they do not come from message members.
std::vector<Query> Queries() {
    return {
        {"SqlParametrosMonitoramento", SqlParametrosMonitoramento, {"codigo_empresa"},
         {"UTILIZA_MONITORAMENTO_VIAGEM", "WEB_SERVICE_HOST", "WEB_SERVICE_URL", "WEB_SERVICE_USUARIO",
          "WEB_SERVICE_SENHA", "CAMINHO_EXPORTACAO_XML", "CODIGO_CANCELAMENTO", "TIPO_MONITORAMENTO",
          "LAYOUT_INTEGRACAO"}},
        {"SqlViagemRomaneio", SqlViagemRomaneio, {"sequencial_romaneio"},
         FromMembers({"CNPJUnidade", "CodigoDestino", "CodigoOrigem", "Cubagem", "Destino", "EstimativaFim",
                      "EstimativaInicio", "FoneMotorista", "IdCliente", "IdCooperativa", "IdEmbarcador",
                      "Identificador", "IdTransportadora", "IdUnidade", "Motorista", "Observacoes", "Origem",
                      "Peso", "Placa", "Produto", "TemperaturaMaxima", "TemperaturaMinima", "Tipo", "Valor",
                      "ViagemPrioritaria"})},
        {"SqlEntregasRomaneio", SqlEntregasRomaneio, {"sequencial_romaneio"},
         FromMembers({"Bairro", "Cidade", "Codigo", "Cubagem", "Endereco", "EstimativaFim", "EstimativaInicio",
                      "Latitude", "Longitude", "Peso", "Sequencia", "Referencia", "Valor"},
                     {"CODIGO_CLIENTE", "SEQUENCIAL_LOCAL_ENTREGA", "QTDE_REG"})},
        {"SqlNotasFiscaisEntrega", SqlNotasFiscaisEntrega,
         {"sequencial_romaneio", "sequencial_local_entrega", "codigo_cliente"},
         FromMembers({"CodigoPromotor", "CodigoSupervisor", "CodigoVendedor", "Cubagem", "EstimativaFim",
                      "EstimativaInicio", "Numero", "Observacoes", "Peso", "Referencia", "Sequencia", "Valor",
                      "CodigoGerente", "EmailGerente", "EmailPromotor", "EmailVendedor", "EmailSupervisor",
                      "FoneGerente", "FonePromotor", "FoneSupervisor", "FoneVendedor", "NomeGerente",
                      "NomePromotor", "NomeSupervisor", "NomeVendedor", "PesoLiquido", "TipoOperacao", "Serie",
                      "DivisaoEmpresarial"},
                     {"SEQUENCIAL_NOTA_SAIDA", "QTDE_REG"})},
        {"SqlItensNotaFiscal", SqlItensNotaFiscal, {"SEQUENCIAL_NOTA_SAIDA"},
         {"CODIGO", "DESCRICAO", "PESO_UNITARIO", "QUANTIDADE", "SEQUENCIA", "UNIDADE", "VALOR_UNITARIO",
          "CUBAGEM_UNITARIO", "DIAS_VALIDADE", "FABRICADO_EM", "LOTE", "PESO_LIQUIDO_UNITARIO",
          "PESO_TOTAL_BRUTO", "PESO_TOTAL_LIQUIDO", "VALIDO_ATE", "QTDE_REG"}},
    };
}

// Runs every text through ShapeOf and requires all four shape properties to hold for each one.
TEST(IntegracaoMonitoramento, TextsAreOneBalancedLineWithoutSemicolonOrEmptyText) {
    for (const Query& q : Queries()) {
        const auto shape = sqltext::ShapeOf(q.sql);
        EXPECT_TRUE(shape.oneLine) << q.name;
        EXPECT_TRUE(shape.balanced) << q.name;
        EXPECT_FALSE(shape.emptyLiteral) << q.name << ": a missing value is one blank, never an empty text";
        EXPECT_FALSE(shape.endsWithSemicolon) << q.name;
    }
}

// Set equality, so both a missing bind name and an extra one fail.
TEST(IntegracaoMonitoramento, BindParametersAreExactlyTheDocumentedOnes) {
    for (const Query& q : Queries()) EXPECT_EQ(sqltext::BindParams(q.sql), q.params) << q.name;
}

TEST(IntegracaoMonitoramento, OutputColumnsAreTheMessageMembersInOrder) {
    // ColumnOf is checked on its own first, so a broken conversion is clear before the column
    // lists below are compared.
    EXPECT_EQ(ColumnOf("CNPJUnidade"), "CNPJ_UNIDADE");
    EXPECT_EQ(ColumnOf("IdTransportadora"), "ID_TRANSPORTADORA");
    for (const Query& q : Queries()) EXPECT_EQ(sqltext::OuterColumns(q.sql), q.columns) << q.name;
}

// These are exact substring searches. Re-spacing or re-aliasing the SQL fails them even when its
// meaning is unchanged.
TEST(IntegracaoMonitoramento, ReadsOnlyIssuedInvoicesOfTheCoveredShippingLists) {
    // The issued-invoice filter situacao = 'I' must appear in the stop, invoice and item texts.
    for (std::string_view sql : {SqlEntregasRomaneio, SqlNotasFiscaisEntrega, SqlItensNotaFiscal})
        EXPECT_NE(sql.find("situacao = 'I'"), std::string_view::npos);
    for (std::string_view sql : {SqlEntregasRomaneio, SqlNotasFiscaisEntrega}) {
        // The two texts that walk shipping lists must hold both halves of the transshipment rule:
        // skip a master list, and read its flagged child lists.
        EXPECT_NE(sql.find("NVL(rm.possui_romaneio_transbordo, 0) = 0"), std::string_view::npos);
        EXPECT_NE(sql.find("rt.sequencial_romaneio_mestre = :sequencial_romaneio AND rt.transbordo_carga = 1"),
                  std::string_view::npos);
    }
}

TEST(IntegracaoMonitoramento, StopWithPlaceDoesNotTakeTheCustomersPlacelessInvoices) {
    // The customer branch applies only to a stop without a place (bound as 0).
    const std::string s(SqlNotasFiscaisEntrega);
    // The customer condition has to exist before a guard can be searched for in front of it.
    const auto branch = s.find("p.codigo_cliente = :codigo_cliente");
    ASSERT_NE(branch, std::string::npos);
    // rfind from the branch backwards finds the nearest earlier guard. It checks only that one
    // comes before the branch, not that the two are adjacent.
    const auto guard = s.rfind(":sequencial_local_entrega = 0 AND", branch);
    EXPECT_NE(guard, std::string::npos);
}

} // namespace
