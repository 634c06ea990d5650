# The ERP database stand-in: schemas, ZEPRA packages, demo data; and the erp-demo tool.
add_library(erp STATIC
  ${CMAKE_CURRENT_LIST_DIR}/StandIn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Packages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoData.cpp)
target_include_directories(erp PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(erp PUBLIC zdb rtl PRIVATE SQLite::SQLite3)

add_executable(erp-demo ${CMAKE_CURRENT_LIST_DIR}/erp_demo.cpp)
target_link_libraries(erp-demo PRIVATE erp)
