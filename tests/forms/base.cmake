find_package(Qt6 REQUIRED COMPONENTS Test)
set(_forms_base_tests ${CMAKE_CURRENT_LIST_DIR}/NumEdit_test.cpp)
if(TARGET zdb)
  list(APPEND _forms_base_tests ${CMAKE_CURRENT_LIST_DIR}/BaseForms_test.cpp)
endif()
zp_test(forms_base_tests LABEL forms SOURCES ${_forms_base_tests} LIBS forms_base Qt6::Test)
# The primary selection exists only under X: where a virtual X server can be run, the middle-button
# paste is tested there too (offscreen it is skipped).
find_program(ZP_XVFB_RUN xvfb-run)
if(ZP_XVFB_RUN)
  add_test(NAME NumEditWidget.MiddleButtonUnderX
    COMMAND ${ZP_XVFB_RUN} -a $<TARGET_FILE:forms_base_tests> --gtest_filter=NumEditWidget.MiddleButton*)
  set_tests_properties(NumEditWidget.MiddleButtonUnderX PROPERTIES LABELS forms ENVIRONMENT "QT_QPA_PLATFORM=xcb"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" RESOURCE_LOCK xvfb-run WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endif()
