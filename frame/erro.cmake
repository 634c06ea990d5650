# The error window and the accounting-inconsistency window.
add_library(frame_erro STATIC
  ${CMAKE_CURRENT_LIST_DIR}/U_Erro.cpp)
target_link_libraries(frame_erro PUBLIC frame_core ui)
