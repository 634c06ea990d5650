# Logistics service clients: slaughter-traceability column mappings, the vehicle-tracking and
# meat-traceability export queries, and the contracts of the risk, tracking and traceability services.

# Column mappings of the slaughter-traceability export (unit UMapeamentoDadosParaJSON).
add_library(mapeamento_dados_json STATIC ${CMAKE_CURRENT_LIST_DIR}/traceability/UMapeamentoDadosParaJSON.cpp)
target_link_libraries(mapeamento_dados_json PUBLIC rtl pix_json)
