zp_test(rtl_tests LABEL rtl
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DateTime_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Currency_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Variant_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Classes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Units_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PendingFiles_test.cpp
  LIBS rtl)
