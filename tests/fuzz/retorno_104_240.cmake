# Return-file reader: retorno_104_240 (see retorno_104_240.cpp).
zp_fuzz(retorno_104_240 SOURCES ${CMAKE_CURRENT_LIST_DIR}/retorno_104_240.cpp LIBS boleto_banks boleto_cnab boleto rtl)
