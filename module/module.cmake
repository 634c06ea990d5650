# The module image M71238_KP55190.so: the three exports and nothing else visible.
add_library(module_units STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UnitTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoreUnits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportForms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleLifetime.cpp)
target_link_libraries(module_units PUBLIC frame_core frame_erro forms_search forms_preview reports_compra ws_cargas ws_nfe ws_cte ws_mdfe
  ws_cep ws_mde ws_integracao_ravex integracao_monitoramento ws_integracao_safetrace integracao_safetrace
  ws_invoicecare ws_roterizacao_visilog ws_apisul_prod ws_pamcard ws_averbacao_atm mapeamento_dados_json ws_apisul
  boleto_banks boleto_slips pix_client pix_json ui rtl)

add_library(M71238_KP55190 SHARED
  ${CMAKE_CURRENT_LIST_DIR}/M71238_KP55190.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageStatics.cpp)
set_target_properties(M71238_KP55190 PROPERTIES PREFIX "" LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/exports.map)
# --wrap=__cxa_atexit: the image's static objects are destroyed by its own unload (ImageStatics.cpp).
target_link_options(M71238_KP55190 PRIVATE
  "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/exports.map" "-Wl,--exclude-libs,ALL" "-Wl,--no-undefined"
  "-Wl,--wrap=__cxa_atexit")
target_link_libraries(M71238_KP55190 PRIVATE module_units zdb Qt6::Widgets)
