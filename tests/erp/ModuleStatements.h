#pragma once
// The module's statements, line by line as the module sends them, and the report query written
// by hand for SQLite (the baseline the benchmark and the tests compare with).
#include <string>
#include <vector>

namespace erp_test {

inline const std::vector<std::string> kReportQuery = {
    "select o.id_ordem_compra_gado, e.nota_entrada, o.data_compra, o.data_abate,",
    "       en.id_entidade pecuarista_codigo, en.nome pecuarista_nome,",
    "       decode(length(zepra.so_numero(en.cpf_cnpj)), 14, zepra.formata_cnpj(en.cpf_cnpj), zepra.formata_cpf(en.cpf_cnpj)) pecuarista_cpf_cnpj,",
    "       pr.descricao propriedade_descricao,",
    "       ci.descricao propriedade_cidade, ci.uf propriedade_uf,",
    "       SUM(i.quantidade) quantidade_cabecas,",
    "       anf.valor total_acerto_NF",
    "from zepra_pec.ordem_compra_gado o,",
    "     zepra_pec.acerto a,",
    "     zepra_pec.acerto_nota_fiscal anf,",
    "     zepra_mat.nota_entrada e,",
    "     zepra_pec.item_especie_nota i,",
    "     zepra_nfe.nota_fiscal nf,",
    "     zepra_ven.entidade en,",
    "     zepra_pec.propriedade_rural pr,",
    "     zepra_fin.cep cep,",
    "     zepra_fin.cidade ci",
    "WHERE o.id_ordem_compra_gado = a.id_ordem_compra_gado",
    "  AND anf.sequencial_nota_entrada = e.sequencial_nota_entrada",
    "  AND e.sequencial_nota_entrada = i.sequencial_nota_entrada (+)",
    "  AND e.id_nota_fiscal = nf.id_nota_fiscal",
    "  AND o.id_entidade_proprietario = en.id_entidade",
    "  AND a.id_propriedade_rural = pr.id_propriedade_rural (+)",
    "  AND anf.id_acerto = a.id_acerto",
    "  AND pr.cep = cep.cep (+)",
    "  AND cep.codigo_cidade = ci.id_cidade (+)",
    "  AND o.data_abate BETWEEN :p_data_inicio AND :p_data_fim",
    "  AND o.codigo_empresa  = :p_codigo_empresa",
    "  AND en.id_entidade = DECODE(:p_id_entidade, 0 , en.id_entidade, :p_id_entidade)",
    "  and nf.situacao = 'A'",
    "GROUP BY o.id_ordem_compra_gado, e.nota_entrada, o.data_compra, o.data_abate,",
    "en.id_entidade, en.nome, en.cpf_cnpj, pr.descricao, ci.descricao, ci.uf, anf.valor",
};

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
