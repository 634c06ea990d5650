# FormatFloat against snprintf on the same numbers.
add_executable(bench_rtl ${CMAKE_CURRENT_LIST_DIR}/rtl_format.cpp)
target_link_libraries(bench_rtl PRIVATE rtl benchmark::benchmark)
