#pragma once
// The module's statements, line by line as the module sends them, and the report query written
// by hand for SQLite (the baseline the benchmark and the tests compare with).
#include "reports/RelacaoCompraGadoSQL.h"

#include <string>
#include <vector>

namespace erp_test {

// The report query exactly as the report window sends it.
inline const std::vector<std::string> kReportQuery(reports::ReportQueryLines().begin(),
                                                   reports::ReportQueryLines().end());

// Parameters ?1 start, ?2 end (date texts), ?3 company, ?4 rancher (0: all).
inline const char* kReportQuerySqlite =
    "SELECT o.ID_ORDEM_COMPRA_GADO, e.NOTA_ENTRADA, o.DATA_COMPRA, o.DATA_ABATE,"
    " en.ID_ENTIDADE AS PECUARISTA_CODIGO, en.NOME AS PECUARISTA_NOME,"
    " CASE WHEN length(ZEPRA__SO_NUMERO(en.CPF_CNPJ)) = 14 THEN ZEPRA__FORMATA_CNPJ(en.CPF_CNPJ)"
    " ELSE ZEPRA__FORMATA_CPF(en.CPF_CNPJ) END AS PECUARISTA_CPF_CNPJ,"
    " pr.DESCRICAO AS PROPRIEDADE_DESCRICAO, ci.DESCRICAO AS PROPRIEDADE_CIDADE, ci.UF AS PROPRIEDADE_UF,"
    " SUM(i.QUANTIDADE) AS QUANTIDADE_CABECAS, anf.VALOR AS TOTAL_ACERTO_NF"
    " FROM ZEPRA_PEC.ORDEM_COMPRA_GADO o"
    " JOIN ZEPRA_PEC.ACERTO a ON a.ID_ORDEM_COMPRA_GADO = o.ID_ORDEM_COMPRA_GADO"
    " JOIN ZEPRA_PEC.ACERTO_NOTA_FISCAL anf ON anf.ID_ACERTO = a.ID_ACERTO"
    " JOIN ZEPRA_MAT.NOTA_ENTRADA e ON e.SEQUENCIAL_NOTA_ENTRADA = anf.SEQUENCIAL_NOTA_ENTRADA"
    " JOIN ZEPRA_NFE.NOTA_FISCAL nf ON nf.ID_NOTA_FISCAL = e.ID_NOTA_FISCAL"
    " JOIN ZEPRA_VEN.ENTIDADE en ON en.ID_ENTIDADE = o.ID_ENTIDADE_PROPRIETARIO"
    " LEFT JOIN ZEPRA_PEC.ITEM_ESPECIE_NOTA i ON i.SEQUENCIAL_NOTA_ENTRADA = e.SEQUENCIAL_NOTA_ENTRADA"
    " LEFT JOIN ZEPRA_PEC.PROPRIEDADE_RURAL pr ON pr.ID_PROPRIEDADE_RURAL = a.ID_PROPRIEDADE_RURAL"
    " LEFT JOIN ZEPRA_FIN.CEP cep ON cep.CEP = pr.CEP"
    " LEFT JOIN ZEPRA_FIN.CIDADE ci ON ci.ID_CIDADE = cep.CODIGO_CIDADE"
    " WHERE o.DATA_ABATE BETWEEN ?1 AND ?2 AND o.CODIGO_EMPRESA = ?3"
    " AND (?4 = 0 OR en.ID_ENTIDADE = ?4) AND nf.SITUACAO = 'A'"
    " GROUP BY o.ID_ORDEM_COMPRA_GADO, e.NOTA_ENTRADA, o.DATA_COMPRA, o.DATA_ABATE, en.ID_ENTIDADE, en.NOME,"
    " en.CPF_CNPJ, pr.DESCRICAO, ci.DESCRICAO, ci.UF, anf.VALOR";

inline const std::vector<std::string> kEmpresaQuery = {
    "select /*PRG# 3404*/ * from(",
    "select codigo_empresa,",
    "       TRIM(to_char(codigo_empresa,'09')||' - '||razao_social) razao_social",
    "from zepra_fis.empresa",
    " where   ZEPRA.PERMISSAO_EMPRESA(codigo_empresa) = 1",
    "",
    ")order by razao_social",
};

} // namespace erp_test
