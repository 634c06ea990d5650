# The report engine to PDF against texts drawn straight onto a PDF writer.
add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report_pdf.cpp ${CMAKE_CURRENT_LIST_DIR}/report_viewer.cpp)
target_link_libraries(bench_report PRIVATE report benchmark::benchmark)
