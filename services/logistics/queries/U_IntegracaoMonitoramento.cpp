/*
 * Holds the statements of the trip-monitoring integration as constant texts: a company's
 * monitoring parameters, a shipping list's trip header, its delivery stops, each stop's invoices
 * and each invoice's items. Each stop row gives CODIGO_CLIENTE and SEQUENCIAL_LOCAL_ENTREGA, which
 * the invoice query takes as :codigo_cliente and :sequencial_local_entrega. Each invoice row's
 * SEQUENCIAL_NOTA_SAIDA is what the item query takes. Stops and invoices read the same shipping
 * lists through one shared fragment, and only invoices in situation 'I' count. "extern const"
 * gives each text the external linkage a namespace-scope const would otherwise lack, so other
 * files can name it.
 */
#include "services/logistics/queries/U_IntegracaoMonitoramento.h"

namespace logistics {

// The texts are constant data, ready when the library is mapped; nothing is built or freed at run time.

extern const std::string_view SqlParametrosMonitoramento =
    "SELECT utiliza_monitoramento_viagem,  web_service_host,  web_service_url,  web_service_usuario,  "
    "web_service_senha,  caminho_exportacao_xml,  codigo_cancelamento,  tipo_monitoramento,  layout_integracao  "
    "  FROM zepra_ven.parametros    WHERE codigo_empresa = :codigo_empresa";

// Each fragment ends in spaces because adjacent literals join with nothing between them: "romaneio
// r" and the next fragment's "JOIN" would otherwise fuse into "rJOIN". The header rests on inner
// joins to the company, its postcode, city, sales region and parameters, so a shipping list
// missing any of these yields no row. The left joins let the weight, driver name and driver phone
// come back null. The zeros, blanks and both SYSDATE estimates are fixed fields, and the estimates
// are taken when the statement runs.
extern const std::string_view SqlViagemRomaneio =
    "SELECT e.cgc CNPJ_UNIDADE,  rv.numero CODIGO_DESTINO,  ci.codigo_ibge CODIGO_ORIGEM,  0 CUBAGEM,  "
    "rv.nome DESTINO,  SYSDATE ESTIMATIVA_FIM,  SYSDATE ESTIMATIVA_INICIO,  en.telefone FONE_MOTORISTA,  "
    "0 ID_CLIENTE,  0 ID_COOPERATIVA,  0 ID_EMBARCADOR,  r.numero IDENTIFICADOR,  "
    "r.codigo_transportadora ID_TRANSPORTADORA,  0 ID_UNIDADE,  f.nome MOTORISTA,  ' ' OBSERVACOES,  "
    "' ' ORIGEM,  pe.peso_bruto PESO,  r.placa PLACA,  ' ' PRODUTO,  pa.temperatura_maxima TEMPERATURA_MAXIMA,  "
    "pa.temperatura_minima TEMPERATURA_MINIMA,  pa.tipo_monitoramento TIPO,  0 VALOR,  0 VIAGEM_PRIORITARIA  "
    "  FROM zepra_ven.romaneio r  "
    "  JOIN zepra_fis.empresa e ON e.codigo_empresa = r.codigo_empresa  "
    "  JOIN zepra_fin.cep c ON c.cep = e.cep  "
    "  JOIN zepra_fin.cidade ci ON ci.id_cidade = c.codigo_cidade  "
    "  JOIN zepra_fin.regiao_venda rv ON rv.codigo_regiao_venda = r.codigo_regiao_venda  "
    "  JOIN zepra_ven.parametros pa ON pa.codigo_empresa = r.codigo_empresa  "
    "  LEFT JOIN zepra_pec.pesagem pe ON pe.sequencial_pesagem = r.sequencial_pesagem  "
    "  LEFT JOIN zepra_rh.funcionario f ON f.codigo_funcionario = r.codigo_motorista  "
    "  LEFT JOIN zepra_ven.entidade en ON en.id_entidade = f.id_entidade  "
    "  WHERE r.sequencial_romaneio = :sequencial_romaneio";

// The shipping lists whose orders the trip carries: the list itself when it has no transshipment
// lists, and the transshipment lists whose master it is.
#define ZP_ROMANEIOS_COBERTOS                                                                              \
    "(SELECT rm.sequencial_romaneio FROM zepra_ven.romaneio rm  "                                          \
    "  WHERE rm.sequencial_romaneio = :sequencial_romaneio AND NVL(rm.possui_romaneio_transbordo, 0) = 0  " \
    "  UNION SELECT rt.sequencial_romaneio FROM zepra_ven.romaneio rt  "                                   \
    "  WHERE rt.sequencial_romaneio_mestre = :sequencial_romaneio AND rt.transbordo_carga = 1)"

// One stop per delivery place, or per customer for its orders without a place.
extern const std::string_view SqlEntregasRomaneio =
    "SELECT MAX(x.bairro) BAIRRO,  MAX(x.cidade) CIDADE,  MAX(x.codigo) CODIGO,  0 CUBAGEM,  "
    "MAX(x.endereco) ENDERECO,  MAX(MAX(x.data_prevista)) OVER () ESTIMATIVA_FIM,  "
    "MAX(MAX(x.data_prevista)) OVER () ESTIMATIVA_INICIO,  MAX(x.latitude) LATITUDE,  "
    "MAX(x.longitude) LONGITUDE,  0 PESO,  MAX(x.ordem_carregamento) SEQUENCIA,  MAX(x.razao_social) REFERENCIA,  "
    "0 VALOR,  MAX(x.codigo_cliente) CODIGO_CLIENTE,  MAX(x.sequencial_local_entrega) SEQUENCIAL_LOCAL_ENTREGA,  "
    "COUNT(1) OVER () QTDE_REG  "
    "  FROM (SELECT CASE WHEN p.sequencial_local_entrega IS NULL THEN 'C' || TO_CHAR(p.codigo_cliente)  "
    "  ELSE TO_CHAR(p.sequencial_local_entrega) END chave,  "
    "  CASE WHEN p.sequencial_local_entrega IS NULL THEN cl.bairro ELSE le.bairro END bairro,  "
    "  CASE WHEN p.sequencial_local_entrega IS NULL THEN cl.cidade ELSE le.cidade END cidade,  "
    "  CASE WHEN p.sequencial_local_entrega IS NULL THEN cl.cgc ELSE TO_CHAR(le.codigo) END codigo,  "
    "  CASE WHEN p.sequencial_local_entrega IS NULL THEN cl.endereco || ' ' || cl.numero  "
    "  ELSE le.endereco || ' ' || le.numero END endereco,  "
    "  NVL(CASE WHEN p.sequencial_local_entrega IS NULL THEN cl.latitude ELSE le.latitude END, 0) latitude,  "
    "  NVL(CASE WHEN p.sequencial_local_entrega IS NULL THEN cl.longitude ELSE le.longitude END, 0) longitude,  "
    "  p.ordem_carregamento,  cl.razao_social,  p.codigo_cliente,  "
    "  NVL(p.sequencial_local_entrega, 0) sequencial_local_entrega,  "
    "  NVL(p.data_entrega, ns.data_saida) data_prevista  "
    "  FROM zepra_mat.nota_saida ns  "
    "  JOIN zepra_ven.pedido p ON p.sequencial_pedido = ns.sequencial_pedido  "
    "  JOIN zepra_fin.cliente cl ON cl.codigo_cliente = p.codigo_cliente  "
    "  LEFT JOIN zepra_fin.local_entrega le ON le.sequencial_local_entrega = p.sequencial_local_entrega  "
    "  WHERE ns.situacao = 'I'  "
    "  AND p.sequencial_romaneio IN " ZP_ROMANEIOS_COBERTOS ") x  "
    "  GROUP BY x.chave    ORDER BY MAX(x.ordem_carregamento)";

// The invoices of one stop: those of the orders with the given delivery place, or, for a stop without
// a place (:sequencial_local_entrega 0), the given customer's invoices of orders without a place. A
// stop with a place never takes in its customer's place-less invoices: those belong to that
// customer's own stop, and listing them twice would deliver them twice.
extern const std::string_view SqlNotasFiscaisEntrega =
    "SELECT ' ' CODIGO_PROMOTOR,  ' ' CODIGO_SUPERVISOR,  p.codigo_representante CODIGO_VENDEDOR,  0 CUBAGEM,  "
    "MAX(NVL(p.data_entrega, ns.data_saida)) OVER () ESTIMATIVA_FIM,  "
    "MAX(NVL(p.data_entrega, ns.data_saida)) OVER () ESTIMATIVA_INICIO,  ns.numero_nota NUMERO,  "
    "ns.observacao_corpo || ' ' || ns.observacao_adicional OBSERVACOES,  ns.peso_bruto PESO,  "
    "cl.razao_social REFERENCIA,  p.ordem_carregamento SEQUENCIA,  ns.valor_total VALOR,  ' ' CODIGO_GERENTE,  "
    "' ' EMAIL_GERENTE,  ' ' EMAIL_PROMOTOR,  rp.email EMAIL_VENDEDOR,  ' ' EMAIL_SUPERVISOR,  ' ' FONE_GERENTE,  "
    "' ' FONE_PROMOTOR,  ' ' FONE_SUPERVISOR,  rp.telefone FONE_VENDEDOR,  ' ' NOME_GERENTE,  ' ' NOME_PROMOTOR,  "
    "' ' NOME_SUPERVISOR,  rp.razao_social NOME_VENDEDOR,  ns.peso_liquido PESO_LIQUIDO,  'E' TIPO_OPERACAO,  "
    "ns.serie SERIE,  1 DIVISAO_EMPRESARIAL,  ns.sequencial_nota_saida SEQUENCIAL_NOTA_SAIDA,  "
    "COUNT(1) OVER () QTDE_REG  "
    "  FROM zepra_mat.nota_saida ns  "
    "  JOIN zepra_ven.pedido p ON p.sequencial_pedido = ns.sequencial_pedido  "
    "  JOIN zepra_fin.cliente cl ON cl.codigo_cliente = p.codigo_cliente  "
    "  JOIN zepra_fin.representante rp ON rp.codigo_representante = p.codigo_representante  "
    "  WHERE ns.situacao = 'I'  "
    "  AND ns.sequencial_romaneio IN " ZP_ROMANEIOS_COBERTOS "  "
    "  AND (NVL(p.sequencial_local_entrega, -1) = :sequencial_local_entrega  "
    "  OR (:sequencial_local_entrega = 0 AND p.codigo_cliente = :codigo_cliente  "
    "  AND NVL(p.sequencial_local_entrega, 0) = 0))";

#undef ZP_ROMANEIOS_COBERTOS

// Items of one invoice with the batch figures of its order's products. The tare-2 quantity factor is
// the batch's quantity, 0 where the row has no batch.
extern const std::string_view SqlItensNotaFiscal =
    "SELECT pr.codigo_produto CODIGO,  pr.descricao DESCRICAO,  isp.peso PESO_UNITARIO,  "
    "isp.quantidade QUANTIDADE,  ROWNUM SEQUENCIA,  um.descricao UNIDADE,  isp.valor_unitario VALOR_UNITARIO,  "
    "0 CUBAGEM_UNITARIO,  TRUNC(lt.validade - SYSDATE) DIAS_VALIDADE,  lt.fabricacao FABRICADO_EM,  ' ' LOTE,  "
    "0 PESO_LIQUIDO_UNITARIO,  "
    "CASE WHEN NVL(lt.peso_lotes, 0) = 0 THEN lt.peso_bruto_expedido  "
    "ELSE NVL(lt.tara1, lt.tara2) + lt.peso_lotes END PESO_TOTAL_BRUTO,  "
    "isp.peso PESO_TOTAL_LIQUIDO,  lt.validade VALIDO_ATE,  COUNT(1) OVER () QTDE_REG  "
    "  FROM zepra_ven.item_saida_produto isp  "
    "  JOIN zepra_mat.nota_saida ns ON ns.sequencial_nota_saida = isp.sequencial_nota_saida  "
    "  JOIN zepra_ven.produto pr ON pr.sequencial_produto = isp.sequencial_produto  "
    "  JOIN zepra_mat.unidade_medida um ON um.codigo_unidade_medida = NVL(isp.codigo_unidade_medida, "
    "pr.codigo_unidade_medida)  "
    "  LEFT JOIN (SELECT ip.sequencial_pedido,  ip.sequencial_produto,  MIN(lo.data_producao) fabricacao,  "
    "  MIN(lo.data_validade) validade,  SUM(NVL(ipl.peso, 0)) peso_lotes,  SUM(lo.tara_total) tara1,  "
    "  SUM(NVL(lo.quantidade, 0) * NVL(pp.peso_embalagem_individual, 0) + NVL(em.peso, 0)  "
    "  + NVL(pp.peso_embalagem_coletiva, 0)) tara2,  "
    "  SUM(CASE WHEN ip.modo_expedicao = 'B' THEN ip.quantidade_bruta  "
    "  ELSE NVL(ip.quantidade_pesada, 0) + CASE WHEN pp.classificacao = 'CCO' THEN 0  "
    "  ELSE (NVL(pp.peso_embalagem_individual, 0) * NVL(pp.quantidade_embalagem, 0) + NVL(em.peso, 0)  "
    "  + NVL(pp.tara_producao, 0)) * NVL(ip.quantidade_faturar, 0) END END) peso_bruto_expedido  "
    "  FROM zepra_ven.item_pedido ip  "
    "  JOIN zepra_ven.produto pp ON pp.sequencial_produto = ip.sequencial_produto  "
    "  LEFT JOIN zepra_ven.embalagem em ON em.sequencial_embalagem = pp.sequencial_embalagem  "
    "  LEFT JOIN zepra_ven.item_pedido_lote ipl ON ipl.sequencial_item_pedido = ip.sequencial_item_pedido  "
    "  LEFT JOIN zepra_pcp.lote_entrada lo ON lo.id_lote_entrada = ipl.id_lote_entrada  "
    "  WHERE ip.sequencial_pedido = (SELECT nf.sequencial_pedido FROM zepra_mat.nota_saida nf  "
    "  WHERE nf.sequencial_nota_saida = :SEQUENCIAL_NOTA_SAIDA)  "
    "  GROUP BY ip.sequencial_pedido, ip.sequencial_produto) lt  "
    "  ON lt.sequencial_pedido = ns.sequencial_pedido AND lt.sequencial_produto = isp.sequencial_produto  "
    "  WHERE ns.situacao = 'I'    AND isp.sequencial_nota_saida = :SEQUENCIAL_NOTA_SAIDA";

} // namespace logistics

// Both procedure arguments are null, matching the note at the top of the texts: nothing here is
// built at initialization or freed at finalization.
RTL_UNIT(U_IntegracaoMonitoramento, nullptr, nullptr);
