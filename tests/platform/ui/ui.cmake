find_package(Qt6 REQUIRED COMPONENTS Test)
set(_ui_tests ${CMAKE_CURRENT_LIST_DIR}/Platform_test.cpp ${CMAKE_CURRENT_LIST_DIR}/Forms_test.cpp)
if(TARGET zdb)
  list(APPEND _ui_tests ${CMAKE_CURRENT_LIST_DIR}/DataControls_test.cpp)
endif()
zp_test(ui_tests LABEL platform_ui SOURCES ${_ui_tests} LIBS ui Qt6::Test)
# The middle-button paste of the primary selection, under a virtual X server where one can be run.
zp_x_test(FormsTest.EditTakesOneLineUnderX TARGET ui_tests FILTER FormsTest.EditTakesOneLine* LABEL platform_ui)
