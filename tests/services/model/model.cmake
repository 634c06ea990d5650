# The worked example of the schema form and the test-only contracts, produced at build time.
add_library(soap_model_example STATIC)
soap_contract(soap_model_example UNIT ExemploWS SCHEMAS ${SOAP_SOURCE_ROOT}/services/model/schema-form.soap)

add_library(soap_model_testunits STATIC)
soap_contract(soap_model_testunits UNIT UnidadeA SCHEMAS ModelTest.soap)
soap_contract(soap_model_testunits UNIT UnidadeB SCHEMAS ModelTest.soap)
soap_contract(soap_model_testunits UNIT UnidadeC SCHEMAS ModelTest.soap)

zp_test(soap_model_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelTest.cpp
  LIBS soap_model_testunits soap_model_example)
zp_test(soapgen_tests LABEL services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoapgenTest.cpp)
target_compile_definitions(soapgen_tests PRIVATE SOAPGEN_PATH="$<TARGET_FILE:soapgen>")
add_dependencies(soapgen_tests soapgen)
