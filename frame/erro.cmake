# The error window and the accounting-inconsistency window.
add_library(frame_erro STATIC
  ${CMAKE_CURRENT_LIST_DIR}/U_Erro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_ProcessarContabilizacaoInconsistencia.cpp)
set_target_properties(frame_erro PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(frame_erro PUBLIC frame_core forms_base report ui Qt6::Widgets)
