find_package(Qt6 REQUIRED COMPONENTS Test)
zp_test(reports_test LABEL reports
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Report_test.cpp
  LIBS host_session erp module_units Qt6::Widgets Qt6::Test pugixml::pugixml SQLite::SQLite3)
add_dependencies(reports_test M71238_KP55190)
zp_test(reports_layout_test LABEL reports
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Layout_test.cpp
  LIBS reports_compra report Qt6::Gui)
