# Return-file reader: retorno_arquivo (see retorno_arquivo.cpp).
zp_fuzz(retorno_arquivo SOURCES ${CMAKE_CURRENT_LIST_DIR}/retorno_arquivo.cpp LIBS boleto_banks boleto_cnab boleto rtl)
