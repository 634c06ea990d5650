# Return-file reader: retorno_104_400 (see retorno_104_400.cpp).
zp_fuzz(retorno_104_400 SOURCES ${CMAKE_CURRENT_LIST_DIR}/retorno_104_400.cpp LIBS boleto_banks boleto_cnab boleto rtl)
