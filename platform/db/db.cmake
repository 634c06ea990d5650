# The database engine: sessions, databases, queries, the SQLITE driver with the Oracle dialect, ODBC.
add_library(zdb SHARED
  ${CMAKE_CURRENT_LIST_DIR}/DB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DBTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqlLexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OracleDialect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OracleFunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OdbcDriver.cpp)
target_include_directories(zdb PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zdb PUBLIC rtl PRIVATE SQLite::SQLite3 ODBC::ODBC)
