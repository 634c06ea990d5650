# The report's PDF export as a whole process (erp-host) against a ReportLab script of ours.
if(TARGET erp-host AND TARGET M71238_KP55190)
  add_executable(bench_pdf ${CMAKE_CURRENT_LIST_DIR}/pdf_process.cpp)
  target_link_libraries(bench_pdf PRIVATE reports_sql benchmark::benchmark)
  target_include_directories(bench_pdf PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(bench_pdf PRIVATE ZP_ERP_HOST="$<TARGET_FILE:erp-host>"
    ZP_REPORTLAB_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/pdf_reportlab.py")
  add_dependencies(bench_pdf erp-host M71238_KP55190)
endif()
