# The data module, the database helper routines and the module's settings.
add_library(frame_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ModuleSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_FuncoesGerais.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_Datamodule_Library.cpp)
target_link_libraries(frame_core PUBLIC rtl zdb ui Qt6::Gui)
