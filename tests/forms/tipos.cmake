find_package(Qt6 REQUIRED COMPONENTS Test)
zp_test(forms_tipos_tests LABEL forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/PesquisaTipos_test.cpp
  LIBS forms_search frame_erro erp Qt6::Test)
