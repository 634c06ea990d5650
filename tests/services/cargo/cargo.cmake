zp_test(ws_cargas_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WSCargas_test.cpp
  LIBS ws_cargas)
