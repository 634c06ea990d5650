zp_test(zdb_tests LABEL platform/db
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dialect_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/Engine_test.cpp
  LIBS zdb rtl SQLite::SQLite3)
