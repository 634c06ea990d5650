zp_test(report_tests LABEL report
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PaginatorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DevicesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageStoreTest.cpp
  LIBS report Cups::Cups)
if(TARGET zdb)
  zp_test(report_db_tests LABEL report
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QueryPipelineTest.cpp
    LIBS report zdb)
endif()
