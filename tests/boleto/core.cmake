zp_test(boleto_core_test LABEL boleto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cbCobranca_digitos_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbCobranca_despacho_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbCobranca_modelo_test.cpp
  LIBS boleto)
# No bank class for 229 registered in this one.
zp_test(boleto_sem229_test LABEL boleto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cbCobranca_sem229_test.cpp
  LIBS boleto)
# The field, the BR Code's texts and the comparison of names against the folding they had before ICU.
zp_test(boleto_texto_test LABEL boleto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextoDobrado_test.cpp
  LIBS boleto pixpack ICU::uc ICU::i18n)
