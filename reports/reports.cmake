# The cattle-purchases-by-period report window, and its query text on its own for the host's totals.
add_library(reports_sql STATIC ${CMAKE_CURRENT_LIST_DIR}/RelacaoCompraGadoSQL.cpp)
target_link_libraries(reports_sql PUBLIC rtl)
add_library(reports_compra STATIC ${CMAKE_CURRENT_LIST_DIR}/U_RRelacaoCompraGadoPeriodo.cpp)
target_link_libraries(reports_compra PUBLIC reports_sql forms_print forms_search forms_preview forms_base frame_core
  report ui zdb rtl)
