zp_test(boleto_slips_test LABEL boleto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UQrCode_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbBoleto5_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cbBoletoSaida_test.cpp
  LIBS boleto_slips boleto_banks)
