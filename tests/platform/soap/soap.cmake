zp_test(soap_tests LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/XSTypesTest.cpp
  LIBS soap)
