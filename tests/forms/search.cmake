find_package(Qt6 REQUIRED COMPONENTS Test)
zp_test(forms_search_tests LABEL forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/Pesquisa_test.cpp
  LIBS forms_search erp Qt6::Test)
