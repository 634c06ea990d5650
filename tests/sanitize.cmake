# The AddressSanitizer + UBSan build (ZP_SANITIZE, scripts/test --sanitize), included by the project's
# CMakeLists.txt before any target is made.
option(ZP_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(ZP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis under -fsanitize=address reports -Wmaybe-uninitialized inside the
  # standard library's <regex>; relaxed only here, every other warning stays an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # Every program has the sanitizers' options built in (SanitizerOptions.cpp), its reports written to
  # files of ZP_SANITIZER_LOGS, where scripts/test --sanitize looks for them, and tells UBSan's reports
  # where the address sanitizer writes its own (UbsanReport.cpp); the runtimes find these functions
  # among the symbols the program exports.
  set(ZP_SANITIZER_LOGS "${CMAKE_BINARY_DIR}/sanitizer-logs")
  add_library(zp_sanitizer_runtime OBJECT ${CMAKE_CURRENT_LIST_DIR}/UbsanReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
  target_compile_definitions(zp_sanitizer_runtime PRIVATE ZP_SANITIZER_LOGS="${ZP_SANITIZER_LOGS}"
    ZP_SANITIZER_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/scripts/sanitizer-suppressions")
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:zp_sanitizer_runtime>")
  foreach(_zp_hook IN ITEMS __ubsan_on_report __asan_default_options __ubsan_default_options __lsan_default_options)
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--export-dynamic-symbol=${_zp_hook}>")
  endforeach()
endif()
