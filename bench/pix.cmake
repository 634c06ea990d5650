# The log masking of a PSP reply of the largest size taken in, with and without one escape.
add_executable(bench_pix ${CMAKE_CURRENT_LIST_DIR}/pix_mascara.cpp)
target_link_libraries(bench_pix PRIVATE pix_client pixpack rtl benchmark::benchmark)
