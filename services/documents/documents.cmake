# Freight platform document service contracts: units WSMDFe (IMDFe), WSNFe (INFe) and WSCTe (ICTe),
# produced from the shared freight declarations (services/cargo/Freight.soap), the declarations the
# three document services share (Documents.soap) and each service's own schema.
#   ws_mdfe -> "services/documents/WSMDFe.h", ws_nfe -> "services/documents/WSNFe.h",
#   ws_cte  -> "services/documents/WSCTe.h"
set(_zp_freight ${CMAKE_SOURCE_DIR}/services/cargo/Freight.soap)
foreach(_zp_doc IN ITEMS mdfe:WSMDFe nfe:WSNFe cte:WSCTe)
  string(REPLACE ":" ";" _zp_doc ${_zp_doc})
  list(GET _zp_doc 0 _zp_doc_key)
  list(GET _zp_doc 1 _zp_doc_unit)
  add_library(ws_${_zp_doc_key} STATIC)
  soap_contract(ws_${_zp_doc_key} UNIT ${_zp_doc_unit} SCHEMAS ${_zp_freight} Documents.soap ${_zp_doc_unit}.soap)
  target_link_libraries(ws_${_zp_doc_key} PUBLIC rtl soap)
  # The produced units are large; variable tracking of their registration routines costs GCC much time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(ws_${_zp_doc_key} PRIVATE -fno-var-tracking-assignments)
  endif()
endforeach()
