# The module's main road (host hand-over, report window, query, PDF and xlsx) over 100,000 purchase
# orders, against the hand-written SQLite query, a hand-drawn PDF of the report's texts and
# libxlsxwriter cells. The road and its baseline live in bench_main_road, which the road's test also
# uses.
if(TARGET module_units AND TARGET host_session AND TARGET forms_print)
  add_library(bench_main_road STATIC ${CMAKE_CURRENT_LIST_DIR}/MainRoad.cpp)
  target_link_libraries(bench_main_road PUBLIC module_units host_session erp reports_compra forms_print report
    sheet zdb rtl Qt6::Widgets Qt6::PrintSupport PkgConfig::XLSXWRITER SQLite::SQLite3)
  add_executable(bench_e2e ${CMAKE_CURRENT_LIST_DIR}/e2e_report.cpp)
  target_link_libraries(bench_e2e PRIVATE bench_main_road benchmark::benchmark)
endif()
