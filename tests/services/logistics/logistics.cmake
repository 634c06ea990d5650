zp_test(mapeamento_dados_json_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UMapeamentoDadosParaJSON_test.cpp
  LIBS mapeamento_dados_json)
zp_test(integracao_monitoramento_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/U_IntegracaoMonitoramento_test.cpp
  LIBS integracao_monitoramento)
zp_test(integracao_safetrace_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/U_IntegracaoSafeTrace_test.cpp
  LIBS integracao_safetrace)
zp_test(app_server_contracts_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppServerContracts_test.cpp
  LIBS ws_cep ws_mde ws_integracao_safetrace)
zp_test(service_contracts_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServiceContracts_test.cpp
  LIBS ws_pamcard ws_invoicecare ws_roterizacao_visilog ws_averbacao_atm)
zp_test(apisul_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Apisul_test.cpp
  LIBS ws_apisul_prod ws_apisul)
zp_test(ws_integracao_ravex_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WSIntegracaoRavex_test.cpp
  LIBS ws_integracao_ravex integracao_monitoramento)
zp_test(integracao_monitoramento_rows_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/U_IntegracaoMonitoramento_rows_test.cpp
  LIBS integracao_monitoramento SQLite::SQLite3)
zp_test(integracao_safetrace_rows_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/U_IntegracaoSafeTrace_rows_test.cpp
  LIBS integracao_safetrace SQLite::SQLite3)
zp_test(export_queries_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportQueries_test.cpp
  LIBS integracao_monitoramento integracao_safetrace erp SQLite::SQLite3)
