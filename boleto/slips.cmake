# Slip layouts, the QR painter and the slip output routines (preview, printing, PDF, pictures).
add_library(boleto_slips STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UQrCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBoletoComum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBoleto5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBoleto104.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBoleto021.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBoleto5SemRegistro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBoletoSaida.cpp)
target_link_libraries(boleto_slips PUBLIC boleto report rtl Qt6::Gui Qt6::PrintSupport PRIVATE PkgConfig::QRENCODE)
