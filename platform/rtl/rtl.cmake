add_library(rtl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SysUtils.cpp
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
