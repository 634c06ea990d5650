zp_test(report_tests LABEL report
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PaginatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DevicesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageStoreTest.cpp
  LIBS report Cups::Cups)
# The spooler's exchanges, in a program of their own: it makes every thread of its own through a
# pthread_create that a test can make fail.
zp_test(spooler_tests LABEL report
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpoolerTest.cpp
  LIBS report Cups::Cups ${CMAKE_DL_LIBS})
if(TARGET zdb)
  zp_test(report_db_tests LABEL report
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QueryPipelineTest.cpp
    LIBS report zdb)
endif()
