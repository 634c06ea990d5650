find_package(Qt6 REQUIRED COMPONENTS Test)
zp_test(ui_tests LABEL platform_ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Platform_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/Forms_test.cpp
  LIBS ui Qt6::Test)
