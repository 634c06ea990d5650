# The name the export dialog gives its file (the host application judges a run by it).
add_library(forms_export_name STATIC ${CMAKE_CURRENT_LIST_DIR}/ExportFileName.cpp)
set_target_properties(forms_export_name PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The base report window, the export dialog and the spreadsheet and PDF exports.
if(TARGET zdb)
  add_library(forms_print STATIC
    ${CMAKE_CURRENT_LIST_DIR}/C_Print_Form5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/U_RelatorioExportar.cpp)
  set_target_properties(forms_print PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(forms_print PUBLIC forms_export_name forms_base forms_preview report zdb sheet office ui rtl
    Qt6::Widgets Qt6::PrintSupport)
endif()
