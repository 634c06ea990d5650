# The database engine: sessions, databases, queries, the SQLITE driver with the Oracle dialect, ODBC.
add_library(zdb SHARED
  ${CMAKE_CURRENT_LIST_DIR}/DB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DBTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqlLexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OracleDialect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OracleFunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OdbcDriver.cpp)
target_include_directories(zdb PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zdb PUBLIC rtl PRIVATE SQLite::SQLite3 ODBC::ODBC)
# The runtime library inside the engine stays the engine's own: every image carries its private copy
# (clock seam, format settings, class registry), and no image binds to another's by accident.
target_link_options(zdb PRIVATE "-Wl,--exclude-libs,ALL")
