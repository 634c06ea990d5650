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
  # Every program tells UBSan's reports where the address sanitizer writes its own (UbsanReport.cpp);
  # the runtime finds the program's hook among the symbols the program exports.
  add_library(zp_ubsan_report OBJECT ${CMAKE_CURRENT_LIST_DIR}/UbsanReport.cpp)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:zp_ubsan_report>")
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--export-dynamic-symbol=__ubsan_on_report>")
endif()
