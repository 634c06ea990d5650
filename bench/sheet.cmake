# The report window's xlsx export against libxlsxwriter writing the same cells directly.
if(TARGET forms_print)
  add_executable(bench_sheet ${CMAKE_CURRENT_LIST_DIR}/sheet_export.cpp)
  target_link_libraries(bench_sheet PRIVATE forms_print PkgConfig::XLSXWRITER benchmark::benchmark)
endif()
