find_package(Qt6 REQUIRED COMPONENTS Test)
set(_ui_tests ${CMAKE_CURRENT_LIST_DIR}/Platform_test.cpp ${CMAKE_CURRENT_LIST_DIR}/Forms_test.cpp)
if(TARGET zdb)
  list(APPEND _ui_tests ${CMAKE_CURRENT_LIST_DIR}/DataControls_test.cpp)
endif()
zp_test(ui_tests LABEL platform_ui SOURCES ${_ui_tests} LIBS ui Qt6::Test)
# The middle-button paste of the primary selection, under a virtual X server where one can be run.
find_program(ZP_XVFB_RUN xvfb-run)
if(ZP_XVFB_RUN)
  add_test(NAME FormsTest.EditTakesOneLineUnderX
    COMMAND ${ZP_XVFB_RUN} -a $<TARGET_FILE:ui_tests> --gtest_filter=FormsTest.EditTakesOneLine*)
  set_tests_properties(FormsTest.EditTakesOneLineUnderX PROPERTIES LABELS platform_ui
    ENVIRONMENT "QT_QPA_PLATFORM=xcb" RESOURCE_LOCK xvfb-run WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endif()
