zp_fuzz(oracle_dialect SOURCES ${CMAKE_CURRENT_LIST_DIR}/oracle_dialect.cpp LIBS zdb rtl SQLite::SQLite3)
