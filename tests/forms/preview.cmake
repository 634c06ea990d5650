zp_test(forms_preview_tests LABEL forms
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewTest.cpp
  LIBS forms_preview)
