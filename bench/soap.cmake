# A produced message class against a plain struct with the same fields.
add_executable(bench_soap ${CMAKE_CURRENT_LIST_DIR}/soap_model.cpp)
soap_contract(bench_soap UNIT BenchSoap SCHEMAS soap_model.soap PARTS 0)
target_link_libraries(bench_soap PRIVATE benchmark::benchmark)
