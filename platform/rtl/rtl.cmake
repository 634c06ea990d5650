add_library(rtl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SysUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unicode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSizeLimit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemCause.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PendingFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Units.cpp)
# Default visibility: a shared library built on the runtime (the database engine) exports it to its users.
# An image that must keep its own format settings, clock and class registry binds its references locally
# (-Wl,-Bsymbolic-functions or an export list that names only its entry points).
set_target_properties(rtl PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(rtl PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(rtl PUBLIC Threads::Threads PRIVATE ICU::uc ICU::i18n)

# The tables the text unit folds by before ICU, made from ICU at build time by rtl_foldtables: the text
# unit built without them, folding by ICU alone.
add_executable(rtl_foldtables
  ${CMAKE_CURRENT_LIST_DIR}/foldtables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unicode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exceptions.cpp)
target_compile_definitions(rtl_foldtables PRIVATE ZP_FOLD_TABLES_MAKER)
target_link_libraries(rtl_foldtables PRIVATE Threads::Threads ICU::uc ICU::i18n)
set(_zp_fold_tables ${CMAKE_BINARY_DIR}/made/platform/rtl/FoldTables.inc)
add_custom_command(
  OUTPUT ${_zp_fold_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/made/platform/rtl
  COMMAND rtl_foldtables ${_zp_fold_tables}
  DEPENDS rtl_foldtables
  COMMENT "Fold tables of the text unit, from ICU"
  VERBATIM)
target_sources(rtl PRIVATE ${_zp_fold_tables})
target_include_directories(rtl PRIVATE ${CMAKE_BINARY_DIR}/made)
