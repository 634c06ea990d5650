zp_test(module_frame_test LABEL module
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Frame_test.cpp
  LIBS module_units host_session erp Qt6::Widgets)
zp_test(module_image_test LABEL module
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Image_test.cpp
  LIBS host_session erp Qt6::Widgets)
target_compile_definitions(module_image_test PRIVATE ZP_ZDB_IMAGE="$<TARGET_FILE:zdb>")
add_dependencies(module_image_test M71238_KP55190)
