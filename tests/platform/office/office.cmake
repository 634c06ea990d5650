zp_test(office_tests LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/Office_test.cpp LIBS office)
