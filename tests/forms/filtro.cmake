find_package(Qt6 REQUIRED COMPONENTS Test)
zp_test(forms_filtro_tests LABEL forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/PesquisaReport_test.cpp
  LIBS forms_search erp Qt6::Test)
