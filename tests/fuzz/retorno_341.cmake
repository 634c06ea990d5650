# Return-file reader: retorno_341 (see retorno_341.cpp).
zp_fuzz(retorno_341 SOURCES ${CMAKE_CURRENT_LIST_DIR}/retorno_341.cpp LIBS boleto_banks boleto_cnab boleto rtl)
