# Dataset-to-JSON column mappings and the mapping lists built at load.
add_library(pix_json STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UDeDadosParaJSON.cpp)
target_link_libraries(pix_json PUBLIC rtl)
