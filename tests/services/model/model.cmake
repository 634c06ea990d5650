# The worked example of the schema form and the test-only contracts, produced at build time.
add_library(soap_model_example STATIC)
soap_contract(soap_model_example UNIT ExemploWS SCHEMAS ${SOAP_SOURCE_ROOT}/services/model/schema-form.soap)
