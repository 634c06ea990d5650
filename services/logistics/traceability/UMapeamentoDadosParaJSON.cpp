/*
 * Builds eight lookup lists when the module loads and frees them when it unloads. Each list tells
 * the traceability export which dataset column fills which JSON field of one service document.
 * Each list comes from a constexpr table of column, field and type, and Criar turns every row into
 * one mapping object keyed by its column. CriaMapasEcotrace and LiberaMapasEcotrace are the unit's
 * initialization and finalization, bound by RTL_UNIT at the end, so the lists are filled only
 * between those two calls.
 */
#include "services/logistics/traceability/UMapeamentoDadosParaJSON.h"

namespace logistics {

using pix::TJSONTipoCampo;
using pix::tpDate;
using pix::tpInteger;
using pix::tpNumeric;
using pix::tpString;

// These are null until CriaMapasEcotrace fills them, so any reader depends on this unit having
// been initialized first.
std::unique_ptr<pix::TListaMapeamento> MapaLoteAbate;
std::unique_ptr<pix::TListaMapeamento> MapaNotaProdutor;
std::unique_ptr<pix::TListaMapeamento> MapaCarcaca;
std::unique_ptr<pix::TListaMapeamento> MapaCarcacaPesoLote;
std::unique_ptr<pix::TListaMapeamento> MapaCarcacaPeso;
std::unique_ptr<pix::TListaMapeamento> MapaCarcacaLote;
std::unique_ptr<pix::TListaMapeamento> MapaConsultaLote;
std::unique_ptr<pix::TListaMapeamento> MapaLadoCarcaca;

namespace {

// One row of a mapping table: all three members go unchanged to the TDeDadosParaJSON constructor,
// and Coluna is also the key under which the list stores that object.
struct TEntrada {
    const char* Coluna; // dataset column, also the item's key
    const char* Campo;  // JSON field of the service
    TJSONTipoCampo Tipo;
};

// A column of one blank marks a field of the service that no dataset column feeds.
constexpr TEntrada kLoteAbate[] = {
    {"NUMERO_ORDEM_PRODUCAO", "nr_op", tpString},
    {"DATA_ABATE", "dt_abate", tpDate},
    {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", tpString},
    {"PROPRIEDADE_RURAL", "faz_nome", tpString},
    {"NUMERO_CAR", "faz_num_car", tpString},
    {"INCRA", "faz_num_incra", tpString},
    {" ", "faz_num_lar_lau", tpString},
    {" ", "faz_num_licenca_ambiental", tpString},
    {" ", "faz_num_licenca_operacao", tpString},
    {"NIRF", "faz_num_nirf", tpString},
    {" ", "faz_num_sisbov", tpString},
    {"PROPRIEDADE_ENDERECO", "faz_endereco", tpString},
    {"PROPRIEDADE_CIDADE", "faz_cidade", tpString},
    {"PROPRIEDADE_ESTADO", "faz_estado", tpString},
    {"PROPRIEDADE_CEP", "faz_cep", tpString},
    {"ID_LOTE_ECOTRACE", "nr_lote_abate", tpString},
    {"SEQUENCIA", "nr_escala_abate", tpString},
    {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", tpString},
    {"CURRAIS", "nr_currais", tpString},
    {"SIGLA", "mercado", tpString},
    {"QUANTIDADE", "qtde", tpInteger},
    {"ESPECIE", "tipo_animal", tpString},
    {"GTAS", "gtas", tpString},
    {"NOME_PRODUTOR", "prod_nome_razaosocial", tpString},
    {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", tpString},
    {"INSCRICAO_PRODUTOR", "prod_num_ie", tpString},
    {"NUMERO_RG", "prod_rg", tpString},
    {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", tpString},
    {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", tpDate},
    {"ENDERECO", "prod_endereco", tpString},
    {"CIDADE", "prod_cidade", tpString},
    {"UF", "prod_estado", tpString},
    {"CEP", "prod_cep", tpString},
    {"E_MAIL", "prod_email", tpString},
    {" ", "dt_alteracao_escala", tpDate},
    {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", tpString},
};

// Every field here is sent as text, including the invoice number and series.
constexpr TEntrada kNotaProdutor[] = {
    {"CHAVE_ACESSO", "chave", tpString},
    {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", tpString},
    {"SERIE", "serie", tpString},
};

// These column keys are lower case, and most fields are the column with an in_ prefix (nr_banda
// feeds in_nr_banda); data_abate, id_contusao, id_escala_abate and in_dif do not follow that
// pattern.
constexpr TEntrada kCarcaca[] = {
    {"id_acabamento", "in_id_acabamento", tpInteger},
    {"id_conformacao", "in_id_conformacao", tpInteger},
    {"id_contusao", "in_flag_contusao", tpInteger},
    {"data_abate", "in_dt_abate", tpDate},
    {"id_destino_abate", "in_id_destino_abate", tpInteger},
    {"id_destino_mercado", "in_id_destino_mercado", tpNumeric},
    {"st_genero_animal", "in_st_genero_animal", tpString},
    {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", tpString},
    {"id_escala_abate", "in_nr_escala_abate", tpInteger},
    {"id_empresa_abate", "in_id_empresa_abate", tpString},
    {"st_forn_ie", "in_st_forn_ie", tpString},
    {"id_status_integracao", "in_id_status_integracao", tpInteger},
    {"nr_banda", "in_nr_banda", tpInteger},
    {"id_maturidade", "in_id_maturidade", tpInteger},
    {"nr_lote_abate", "in_nr_lote_abate", tpString},
    {"id_raca", "in_id_raca", tpInteger},
    {"nr_sequencial", "in_nr_sequencial", tpInteger},
    {"nr_sequencial_final", "in_nr_sequencial_final", tpInteger},
    {"st_sisbov", "in_st_sisbov", tpString},
    {"st_chip", "in_st_chip", tpString},
    {"peso", "in_peso", tpNumeric},
    {"in_dif", "in_dif", tpString},
    {"cod_barra_ind", "in_cod_barra_ind", tpString},
};

// The three carcass-side tables share the key columns DATA_ABATE, SEQUENCIA and CARCACA. This one
// adds both PESO and ID_LOTE_ECOTRACE, kCarcacaPeso adds only PESO, and kCarcacaLote adds only
// ID_LOTE_ECOTRACE.
constexpr TEntrada kCarcacaPesoLote[] = {
    {"DATA_ABATE", "in_dt_abate", tpDate},
    {"SEQUENCIA", "in_nr_sequencial", tpInteger},
    {"CARCACA", "in_nr_banda", tpInteger},
    {"PESO", "in_peso", tpNumeric},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString},
};

constexpr TEntrada kCarcacaPeso[] = {
    {"DATA_ABATE", "in_dt_abate", tpDate},
    {"SEQUENCIA", "in_nr_sequencial", tpInteger},
    {"CARCACA", "in_nr_banda", tpInteger},
    {"PESO", "in_peso", tpNumeric},
};

constexpr TEntrada kCarcacaLote[] = {
    {"DATA_ABATE", "in_dt_abate", tpDate},
    {"SEQUENCIA", "in_nr_sequencial", tpInteger},
    {"CARCACA", "in_nr_banda", tpInteger},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", tpString},
};

// Fields here take a v_ prefix instead of in_, and the supplier invoices come from column forn_nfs
// into field v_forn_nfes.
constexpr TEntrada kConsultaLote[] = {
    {"data_abate", "v_dt_abate", tpDate},
    {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", tpString},
    {"st_forn_ie", "v_forn_ie", tpString},
    {"forn_nfs", "v_forn_nfes", tpString},
    {"nr_lote_abate", "v_nr_lote_abate", tpString},
    {"nr_sequencial", "v_nr_sequencial", tpInteger},
    {"nr_sequencial_final", "v_nr_sequencial_final", tpInteger},
    {"id_escala_abate", "v_nr_escala_abate", tpInteger},
};

// Its date column is spelled dt_abate, not data_abate as in kCarcaca and kConsultaLote, so the
// dataset must use that name.
constexpr TEntrada kLadoCarcaca[] = {
    {"dt_abate", "in_dt_abate", tpDate},
    {"nr_sequencial", "in_nr_sequencial", tpInteger},
    {"nr_lote_abate", "in_nr_lote_abate", tpString},
    {"nr_lado", "in_nr_lado", tpInteger},
};

// Every mapping is an object of its own: no two lists share one.
template <std::size_t N> void Criar(std::unique_ptr<pix::TListaMapeamento>& lista, const TEntrada (&entradas)[N]) {
    // Assigning a fresh list destroys any list the variable already held, so a second
    // CriaMapasEcotrace rebuilds each list instead of appending to it.
    lista = std::make_unique<pix::TListaMapeamento>();
    // Rows keep table order. In kLoteAbate five rows share the key " ", and each of them still
    // gets its own mapping object.
    for (const TEntrada& e : entradas)
        lista->AddObject(e.Coluna, std::make_unique<pix::TDeDadosParaJSON>(e.Coluna, e.Campo, e.Tipo));
}

} // namespace

void CriaMapasEcotrace() {
    Criar(MapaLoteAbate, kLoteAbate);
    Criar(MapaNotaProdutor, kNotaProdutor);
    Criar(MapaCarcaca, kCarcaca);
    Criar(MapaCarcacaPesoLote, kCarcacaPesoLote);
    Criar(MapaCarcacaPeso, kCarcacaPeso);
    Criar(MapaCarcacaLote, kCarcacaLote);
    Criar(MapaConsultaLote, kConsultaLote);
    Criar(MapaLadoCarcaca, kLadoCarcaca);
}

// The freeing order differs from the building order; each call takes one variable on its own.
void LiberaMapasEcotrace() {
    pix::LiberaListaMapeamento(MapaLoteAbate);
    pix::LiberaListaMapeamento(MapaNotaProdutor);
    pix::LiberaListaMapeamento(MapaCarcacaLote);
    pix::LiberaListaMapeamento(MapaCarcacaPesoLote);
    pix::LiberaListaMapeamento(MapaCarcaca);
    pix::LiberaListaMapeamento(MapaLadoCarcaca);
    pix::LiberaListaMapeamento(MapaConsultaLote);
    pix::LiberaListaMapeamento(MapaCarcacaPeso);
}

} // namespace logistics

RTL_UNIT(UMapeamentoDadosParaJSON, logistics::CriaMapasEcotrace, logistics::LiberaMapasEcotrace);
