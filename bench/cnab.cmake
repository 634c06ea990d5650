# Remittance of 100,000 titles (bank 341, CNAB400) and the return read back, against writing the same
# bytes with fsync and rename; and remittances of accented names, streets and cities, and of typographic
# signs beside accents, beside the plain one.
add_executable(bench_cnab ${CMAKE_CURRENT_LIST_DIR}/cnab_remessa.cpp)
target_link_libraries(bench_cnab PRIVATE boleto_banks boleto_cnab boleto rtl benchmark::benchmark)
