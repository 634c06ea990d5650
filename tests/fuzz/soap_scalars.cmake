zp_fuzz(soap_scalars SOURCES ${CMAKE_CURRENT_LIST_DIR}/soap_scalars.cpp LIBS soap rtl)
