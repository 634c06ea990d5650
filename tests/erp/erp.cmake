zp_test(erp_tests LABEL erp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StandIn_test.cpp
  LIBS erp reports_sql zdb rtl SQLite::SQLite3)
