# erp-host run as the user runs it, a process of its own on a small stand-in.
zp_test(erp_host_tests LABEL host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ErpHost_test.cpp
  LIBS rtl Qt6::Gui)
target_compile_definitions(erp_host_tests PRIVATE ZP_ERP_HOST="$<TARGET_FILE:erp-host>")
add_dependencies(erp_host_tests erp-host M71238_KP55190)
