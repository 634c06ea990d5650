/*
 * Supplies the cattle-purchase report's statement and the end-of-day value that the period's upper
 * bound is bound to. The statement comes as a string list built once from a table of text lines.
 */
#include "reports/RelacaoCompraGadoSQL.h"

#include <cmath>

namespace reports {
namespace {

const char* const kQuery[] = {
    "select o.id_ordem_compra_gado, e.nota_entrada, o.data_compra, o.data_abate,",
    "       en.id_entidade pecuarista_codigo, en.nome pecuarista_nome,",
    // One line of the query, written on two (the parentheses keep it one element).
    ("       decode(length(zepra.so_numero(en.cpf_cnpj)), 14, zepra.formata_cnpj(en.cpf_cnpj), "
     "zepra.formata_cpf(en.cpf_cnpj)) pecuarista_cpf_cnpj,"),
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

} // namespace

// The list is built on the first call only, by a function-local static that C++ initializes once,
// and it lives until the program ends. Callers may therefore keep the reference, and every call
// returns the same lines in table order.
const rtl::TStringList& ReportQueryLines() {
    static const rtl::TStringList lines = [] {
        rtl::TStringList l;
        for (const char* s : kQuery) l.Add(s);
        return l;
    }();
    return lines;
}

// floor drops the time of day, so every time on a day gives the same end: 10.75 (day 10 at 18:00)
// becomes 10 plus 86399/86400, about 10.99999.
rtl::TDateTime FimDoDia(rtl::TDateTime dia) {
    // Whole seconds: the database keeps dates to the second, so 23:59:59 is the day's last instant.
    return std::floor(dia) + rtl::EncodeTime(23, 59, 59, 0);
}

} // namespace reports
