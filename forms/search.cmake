# The search dialogs and their shared core.
add_library(forms_search STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PesquisaCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal5Report.cpp)
set_target_properties(forms_search PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(forms_search PUBLIC rtl zdb ui Qt6::Widgets)
