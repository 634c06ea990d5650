# The host's own queries, run in this process on a stand-in of the test's own.
zp_test(host_totals_tests LABEL host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostTotals_test.cpp
  LIBS host_session erp)
