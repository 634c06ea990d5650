# erp-host run as the user runs it, a process of its own on a small stand-in.
zp_test(erp_host_tests LABEL host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ErpHost_test.cpp
  LIBS rtl Qt6::Gui Cups::Cups)
# A module image of the tests' own that leaves the host a thread-local block (TlsImage.cpp).
add_library(erp_host_tls_image MODULE ${CMAKE_CURRENT_LIST_DIR}/TlsImage.cpp)
target_compile_definitions(erp_host_tests PRIVATE ZP_ERP_HOST="$<TARGET_FILE:erp-host>"
  ZP_TLS_IMAGE="$<TARGET_FILE:erp_host_tls_image>" ZP_MODULE_IMAGE="$<TARGET_FILE:M71238_KP55190>")
add_dependencies(erp_host_tests erp-host M71238_KP55190 erp_host_tls_image)
