# The bank classes: one unit per bank, the shared rule builders and the registration-order list.
add_library(boleto_banks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cbRegrasComuns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbBancos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob001.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob004.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob021.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob033.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob094.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob104.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob133.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob212.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob224.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob237.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob246.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob274.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob275.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob329.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob336.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob341.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob347.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob356.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob399.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob409.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob422.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob453.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob457.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob479.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob594.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob604.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob643.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob653.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob707.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob745.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob748.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cbCob756.cpp
)
target_link_libraries(boleto_banks PUBLIC boleto rtl)
