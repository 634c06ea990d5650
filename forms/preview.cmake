# The report preview window.
add_library(forms_preview STATIC ${CMAKE_CURRENT_LIST_DIR}/U_Preview.cpp)
target_link_libraries(forms_preview PUBLIC forms_base report ui rtl)
