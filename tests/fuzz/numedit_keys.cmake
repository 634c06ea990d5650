zp_fuzz(numedit_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/numedit_keys.cpp LIBS forms_base rtl)
