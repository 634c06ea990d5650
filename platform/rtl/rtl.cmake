add_library(rtl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Currency.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SysUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Units.cpp)
# Hidden symbols: every shared image that links the runtime keeps its own format settings, clock and
# class registry, and none of them binds to another image's copy.
set_target_properties(rtl PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(rtl PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(rtl PUBLIC Threads::Threads)
