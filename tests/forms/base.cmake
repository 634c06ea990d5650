find_package(Qt6 REQUIRED COMPONENTS Test)
set(_forms_base_tests ${CMAKE_CURRENT_LIST_DIR}/NumEdit_test.cpp)
if(TARGET zdb)
  list(APPEND _forms_base_tests ${CMAKE_CURRENT_LIST_DIR}/BaseForms_test.cpp)
endif()
zp_test(forms_base_tests LABEL forms SOURCES ${_forms_base_tests} LIBS forms_base Qt6::Test)
# The primary selection exists only under X: where a virtual X server can be run, the middle-button
# paste is tested there too (offscreen it is skipped).
zp_x_test(NumEditWidget.MiddleButtonUnderX TARGET forms_base_tests FILTER NumEditWidget.MiddleButton* LABEL forms)
