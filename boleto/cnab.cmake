# Remittance and return files: the record engine, the collection's GerarRemessa / LerRetorno and the bank
# layouts. The bank classes of 341, 653 and 104 call their layouts, so the bank library links this one.
add_library(boleto_cnab STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cbRemessa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbRemessaLeitura.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbRemessaCampos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbRemessa341.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbRemessa104.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbRelatorio.cpp)
target_link_libraries(boleto_cnab PUBLIC boleto rtl)
target_link_libraries(boleto_banks PUBLIC boleto_cnab)
