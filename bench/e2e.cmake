# The module's main road (host hand-over, report window, query, PDF and xlsx) over 100,000 purchase
# orders, against the hand-written SQLite query, a hand-drawn PDF and libxlsxwriter cells.
if(TARGET module_units AND TARGET host_session AND TARGET forms_print)
  add_executable(bench_e2e ${CMAKE_CURRENT_LIST_DIR}/e2e_report.cpp)
  target_link_libraries(bench_e2e PRIVATE module_units host_session erp reports_compra forms_print report sheet zdb
    rtl Qt6::Widgets Qt6::PrintSupport PkgConfig::XLSXWRITER SQLite::SQLite3 benchmark::benchmark)
endif()
