# The bank rules of the 32 bank classes.
zp_test(boleto_banks_tests LABEL boleto
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cbBancos_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cbBancosModulo10_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cbBancosModulo11_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cbBancosCarteira_test.cpp
  LIBS boleto_banks boleto rtl)
