# Logistics service clients: slaughter-traceability column mappings, the vehicle-tracking and
# meat-traceability export queries, and the contracts of the risk, tracking and traceability services.

# Column mappings of the slaughter-traceability export (unit UMapeamentoDadosParaJSON).
add_library(mapeamento_dados_json STATIC ${CMAKE_CURRENT_LIST_DIR}/traceability/UMapeamentoDadosParaJSON.cpp)
target_link_libraries(mapeamento_dados_json PUBLIC rtl pix_json)

# SQL texts of the vehicle-tracking export (unit U_IntegracaoMonitoramento).
add_library(integracao_monitoramento STATIC ${CMAKE_CURRENT_LIST_DIR}/queries/U_IntegracaoMonitoramento.cpp)
target_link_libraries(integracao_monitoramento PUBLIC rtl)

# SQL texts of the meat-traceability export (unit U_IntegracaoSafeTrace).
add_library(integracao_safetrace STATIC ${CMAKE_CURRENT_LIST_DIR}/queries/U_IntegracaoSafeTrace.cpp)
target_link_libraries(integracao_safetrace PUBLIC rtl)

# Meat-traceability service contract (unit WSIntegracaoSafeTrace, port type LeitorCarnesWS).
add_library(ws_integracao_safetrace STATIC)
soap_contract(ws_integracao_safetrace UNIT WSIntegracaoSafeTrace SCHEMAS WSIntegracaoSafeTrace.soap PARTS 0)
target_link_libraries(ws_integracao_safetrace PUBLIC rtl soap)

# Application-server contracts: postal-code lookup (unit WS_CEP) and NF-e access (unit WS_MDE).
add_library(ws_cep STATIC)
soap_contract(ws_cep UNIT WS_CEP SCHEMAS app_server/WS_CEP.soap PARTS 0)
target_link_libraries(ws_cep PUBLIC rtl soap)
add_library(ws_mde STATIC)
soap_contract(ws_mde UNIT WS_MDE SCHEMAS app_server/WS_MDE.soap PARTS 0)
target_link_libraries(ws_mde PUBLIC rtl soap)

# Freight-payment card service contract (unit WS_PamCard, port type WSTransacional).
add_library(ws_pamcard STATIC)
soap_contract(ws_pamcard UNIT WS_PamCard SCHEMAS WS_PamCard.soap PARTS 0)
target_link_libraries(ws_pamcard PUBLIC rtl soap)

# NF-e retrieval, route-planning and insurance-endorsement service contracts.
add_library(ws_invoicecare STATIC)
soap_contract(ws_invoicecare UNIT InvoiceCareServices1 SCHEMAS InvoiceCareServices1.soap PARTS 0)
target_link_libraries(ws_invoicecare PUBLIC rtl soap)
add_library(ws_roterizacao_visilog STATIC)
soap_contract(ws_roterizacao_visilog UNIT U_RoterizacaoVisilogWS SCHEMAS U_RoterizacaoVisilogWS.soap PARTS 0)
target_link_libraries(ws_roterizacao_visilog PUBLIC rtl soap)
add_library(ws_averbacao_atm STATIC)
soap_contract(ws_averbacao_atm UNIT U_AverbacaoSeguroATM SCHEMAS U_AverbacaoSeguroATM.soap PARTS 0)
target_link_libraries(ws_averbacao_atm PUBLIC rtl soap)

# Trip-monitoring service contract, declared once (ApisulTypes.soap) and built as two units that
# register the same port type and types: ApisulLogProd (loaded first) and ApisulLog.
add_library(ws_apisul_prod STATIC)
soap_contract(ws_apisul_prod UNIT ApisulLogProd SCHEMAS ApisulTypes.soap ApisulLogProd.soap PARTS 2)
target_link_libraries(ws_apisul_prod PUBLIC rtl soap)
add_library(ws_apisul STATIC)
soap_contract(ws_apisul UNIT ApisulLog SCHEMAS ApisulTypes.soap ApisulLog.soap PARTS 2)
target_link_libraries(ws_apisul PUBLIC rtl soap)

# Vehicle-tracking service contract (unit WSIntegracaoRavex): SOAP, HTTP GET and HTTP POST port types.
add_library(ws_integracao_ravex STATIC)
soap_contract(ws_integracao_ravex UNIT WSIntegracaoRavex SCHEMAS WSIntegracaoRavex.soap PARTS 2)
target_link_libraries(ws_integracao_ravex PUBLIC rtl soap)
