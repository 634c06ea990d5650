zp_test(pix_json_test LABEL pix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UDeDadosParaJSON_test.cpp
  LIBS pix_json)
