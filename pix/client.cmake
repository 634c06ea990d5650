# The module's PIX payload-location client, the PSP of bank 341, the charge endpoints and the PIX operations
# of titles.
add_library(pix_client STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PixSegredos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixCDLoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixCDPSPItau.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixCDCob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UPixLocation.cpp)
target_link_libraries(pix_client PUBLIC pixpack boleto rtl PRIVATE nlohmann_json::nlohmann_json)
