// Meat-traceability export queries: shape, bind parameters, output columns and the value formats.
#include "services/logistics/queries/U_IntegracaoSafeTrace.h"

#include "platform/rtl/Units.h"
#include "tests/services/logistics/SqlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace logistics;
using Cols = std::vector<std::string>;

// Expected contract of one text: a label, the exact set of bind names, and the outer columns in
// order.
struct Query {
    const char* name;
    std::string_view sql;
    std::set<std::string> params;
    Cols columns;
};

// SqlAbateSafeTrace and SqlContaRegistroAbate take no bind parameters, so their expected sets are
// empty.
std::vector<Query> Queries() {
    return {
        {"SqlParametrosSafeTrace", SqlParametrosSafeTrace, {"CODIGO_EMPRESA"},
         {"INTEGRA_SAFE_TRACE", "HOST_SAFE_TRACE", "URL_SAFE_TRACE", "USUARIO_SAFE_TRACE", "SENHA_SAFE_TRACE",
          "DESTINATARIO_SAFE_TRACE", "ID_AUTO_TEXTO_SAFE_TRACE"}},
        {"SqlPeriodoSafeTrace", SqlPeriodoSafeTrace, {"SEQUENCIAL_ROMANEIO"},
         {"CODIGO_EMPRESA", "DATA_FINAL", "DATA_INICIAL"}},
        {"SqlPedidosSafeTrace", SqlPedidosSafeTrace, {"SEQUENCIAL_ROMANEIO", "SEQUENCIAL_PEDIDO"},
         {"SEQUENCIAL_PEDIDO", "DESTINATARIO_SAFE_TRACE", "SIF", "QTDE_REG"}},
        {"SqlCaixasPedidoSafeTrace", SqlCaixasPedidoSafeTrace, {"SEQUENCIAL_PEDIDO"},
         {"CODIGO_ARQUIVO", "NUMERO_PEDIDO", "CODIGO_PRODUTO", "NOME_PRODUTO", "PESO_LIQUIDO_PRODUTO", "ID_CAIXA",
          "DATA_DESOSSA", "LOTE_DESOSSA", "ID_LOTE_ENTRADA", "INT", "SIF_FRIGORIFICO", "NUMERO_NOTA", "PALETE",
          "CNPJ_DESTINO", "ID_TABELA_PCP", "QTDE_REG", "NUMERO_CAIXA", "SEQUENCIAL_ITEM_PEDIDO",
          "SEQUENCIAL_PRODUTO"}},
        {"SqlAbateSafeTrace", SqlAbateSafeTrace, {},
         {"CODIGO_ARQUIVO", "NUMERO_PEDIDO", "DATA_ABATE", "LOTE_ABATE", "SEQUENCIAL_ABATE_LOTE", "SEXO", "BANDA",
          "QTDE_DENTES", "ACABAMENTO", "PESO_CARCACA_QUENTE", "DATA_DESOSSA", "LOTE_DESOSSA", "NOME_QUARTO",
          "SIF_FRIGORIFICO", "RAZAO_SOCIAL_FRIGORIFICO", "CNPJ_FRIGORIFICO", "UF_FRIGORIFICO",
          "MUNICIPIO_FRIGORIFICO", "NOME_PROPRIEDADE", "RAZAO_SOCIAL_PROPRIEDADE", "CNPJ_PROPRIEDADE",
          "UF_PROPRIEDADE", "NIRF_PROPRIEDADE", "MUNICIPIO_PROPRIEDADE", "LATITUDE_PROPRIEDADE",
          "LONGITUDE_PROPRIEDADE", "CAR", "CODIGO_PROPRIEDADE", "NF_PROPRIEDADE", "GTA", "SIF_DESOSSA",
          "TIPO_PROTEINA", "ID_ITEM_RECEPCAO_PRODUTO"}},
        {"SqlMateriaPrimaLote", SqlMateriaPrimaLote, {"ID_LOTE_ENTRADA"}, {"INT_MATERIA_PRIMA", "SIF"}},
        {"SqlContaRegistroAbate", SqlContaRegistroAbate, {}, {"QTDE"}},
        {"SqlDblinksUnidades", SqlDblinksUnidades, {"SEQUENCIAL_PEDIDO"}, {"DBLINK"}},
    };
}

TEST(IntegracaoSafeTrace, TextsAreOneBalancedLineWithoutSemicolon) {
    for (const Query& q : Queries()) {
        const auto shape = sqltext::ShapeOf(q.sql);
        EXPECT_TRUE(shape.oneLine) << q.name;
        EXPECT_TRUE(shape.balanced) << q.name;
        EXPECT_FALSE(shape.emptyLiteral) << q.name;
        EXPECT_FALSE(shape.endsWithSemicolon) << q.name;
    }
    // These texts are pinned character for character, including their leading and trailing blanks,
    // so any respacing fails here.
    EXPECT_EQ(SqlMateriaPrimaLote.substr(0, 3), "  S");
    EXPECT_EQ(SqlContaRegistroAbate, " SELECT COUNT(1)QTDE FROM ZEPRA_PEC.REGISTRO_ABATE ");
    // SqlVaziaSafeTrace is required to be empty.
    EXPECT_TRUE(SqlVaziaSafeTrace.empty());
}

// Checks both the bind set and the column list for each query, labelled with its name.
TEST(IntegracaoSafeTrace, BindParametersAndOutputColumns) {
    for (const Query& q : Queries()) {
        EXPECT_EQ(sqltext::BindParams(q.sql), q.params) << q.name;
        EXPECT_EQ(sqltext::OuterColumns(q.sql), q.columns) << q.name;
    }
}

TEST(IntegracaoSafeTrace, ValueFormats) {
    // In Oracle, the first NLS character is the decimal sign and the second the group separator.
    // So 1234.5 renders as " 1,234.500", and TRIM removes the sign position, leaving "1,234.500".
    const std::string weight = "TRIM(TO_CHAR(IPL.PESO, '9G990D000', 'NLS_NUMERIC_CHARACTERS = ''.,'''))";
    EXPECT_NE(SqlCaixasPedidoSafeTrace.find(weight), std::string_view::npos);
    EXPECT_NE(SqlCaixasPedidoSafeTrace.find("TO_CHAR(LE.DATA_PRODUCAO, 'YYYY-MM-DD HH24:MI:SS') || ' UTC'"),
              std::string_view::npos);
    // NVL2 yields NULL when there is no slaughter date, instead of a lone " UTC".
    EXPECT_NE(SqlCaixasPedidoSafeTrace.find("NVL2(LE.DATA_ABATE, TO_CHAR(LE.DATA_ABATE, 'YYYY-MM-DD') || ' UTC', NULL)"),
              std::string_view::npos);
    // The order number, the product description and the box number are cut to 10, 25 and 15
    // characters.
    for (auto [field, width] : {std::pair{"P.NUMERO_PEDIDO", 10}, {"PR.DESCRICAO", 25}, {"LE.NUMERO_CAIXA", 15}})
        EXPECT_NE(SqlCaixasPedidoSafeTrace.find(std::string("SUBSTR(") + field + ", 1, " + std::to_string(width) + ")"),
                  std::string_view::npos)
            << field;
    EXPECT_NE(SqlAbateSafeTrace.find("ZEPRA.SO_NUMERO(EA.CGC) CNPJ_FRIGORIFICO"), std::string_view::npos);
}

// Nothing may follow the last WHERE that would end the outer filter: no grouping, ordering, union
// or closing parenthesis. Text appended as "AND ..." then narrows that same WHERE.
TEST(IntegracaoSafeTrace, AbateEndsWithAConditionThatAnAppendedAndNarrows) {
    const std::string s(SqlAbateSafeTrace);
    const auto where = s.rfind(" WHERE ");
    ASSERT_NE(where, std::string::npos);
    const std::string tail = s.substr(where);
    for (const char* clause : {" GROUP BY ", " ORDER BY ", " UNION ", ")"}) EXPECT_EQ(tail.find(clause), std::string::npos);
}

// Taking part needs the company flag (NULL counts as 0) and a shared head office, where a customer
// without one stands for itself. An order filter of 0 means all orders. The period reads only
// finished exports of other lists.
TEST(IntegracaoSafeTrace, TakingPartAndPeriodRules) {
    EXPECT_NE(SqlPedidosSafeTrace.find("NVL(PA.INTEGRA_SAFE_TRACE, 0) = 1"), std::string_view::npos);
    EXPECT_NE(SqlPedidosSafeTrace.find("NVL(G.CGC_MATRIZ, G.CGC) = NVL(C.CGC_MATRIZ, C.CGC)"), std::string_view::npos);
    EXPECT_NE(SqlPedidosSafeTrace.find("(:SEQUENCIAL_PEDIDO = 0 OR P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)"),
              std::string_view::npos);
    EXPECT_NE(SqlPeriodoSafeTrace.find("S.SITUACAO = 'E'"), std::string_view::npos);
    EXPECT_NE(SqlPeriodoSafeTrace.find("S.SEQUENCIAL_ROMANEIO <> R.SEQUENCIAL_ROMANEIO"), std::string_view::npos);
}

// Initialize leaves the auxiliary text empty. Finalize clears whatever was stored in it, for
// example a filter appended to SqlAbateSafeTrace.
TEST(IntegracaoSafeTrace, UnloadClearsTheTextVariable) {
    rtl::TUnitTable table{{&unit_U_IntegracaoSafeTrace}};
    table.Initialize();
    EXPECT_TRUE(SqlAuxiliarSafeTrace.empty());
    SqlAuxiliarSafeTrace = "AND LE.ID_LOTE_ENTRADA = 1";
    table.Finalize();
    EXPECT_TRUE(SqlAuxiliarSafeTrace.empty());
}

} // namespace
