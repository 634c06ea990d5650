find_package(Qt6 REQUIRED COMPONENTS Test)
zp_test(frame_erro_tests LABEL frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/Erro_test.cpp
  LIBS frame_erro erp Qt6::Test)
