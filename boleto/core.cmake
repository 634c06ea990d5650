# Boleto engine core: domain classes, bank-class registry and dispatch, digit routines, bar code.
add_library(boleto STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cbCobranca.cpp)
target_link_libraries(boleto PUBLIC rtl pixpack Qt6::Gui)
