zp_test(sheet_tests LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/Sheet_test.cpp LIBS sheet pugixml::pugixml)
