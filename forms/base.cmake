# Base windows and the numeric edit control.
set(_forms_base_sources ${CMAKE_CURRENT_LIST_DIR}/NumEdit.cpp)
if(TARGET zdb)
  list(APPEND _forms_base_sources
    ${CMAKE_CURRENT_LIST_DIR}/C_Global_Form5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_Form5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_Consult_Form5.cpp)
endif()
add_library(forms_base STATIC ${_forms_base_sources})
set_target_properties(forms_base PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(forms_base PUBLIC ui rtl Qt6::Widgets Qt6::PrintSupport)
if(TARGET zdb)
  # The print dialog of the consultation window asks the spooler first.
  target_link_libraries(forms_base PUBLIC spooler)
endif()
