# The report query through the Oracle dialect and the engine against the same query written by
# hand for SQLite, on one stand-in of 100,000 purchase orders.
add_executable(bench_db ${CMAKE_CURRENT_LIST_DIR}/db_report.cpp)
target_link_libraries(bench_db PRIVATE erp reports_sql zdb rtl SQLite::SQLite3 benchmark::benchmark)
