# Remittance and return files: the record engine, the collection's operations and the bank layouts.
zp_test(boleto_cnab_test LABEL boleto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cbRemessa_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbRemessa341_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbRemessa104_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbRelatorio_test.cpp
  LIBS boleto_banks boleto_cnab boleto rtl)
