# Document service contracts (NF-e, CT-e, MDF-e): registrations, envelopes and message ownership.
foreach(_zp_doc IN ITEMS mdfe:WSMDFe nfe:WSNFe cte:WSCTe)
  string(REPLACE ":" ";" _zp_doc ${_zp_doc})
  list(GET _zp_doc 0 _zp_doc_key)
  list(GET _zp_doc 1 _zp_doc_unit)
  zp_test(ws_${_zp_doc_key}_tests LABEL services
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_zp_doc_unit}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/DocumentContract.h
    LIBS ws_${_zp_doc_key})
endforeach()
