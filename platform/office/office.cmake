# Opening written files in the desktop's spreadsheet program or the office suite.
add_library(office STATIC ${CMAKE_CURRENT_LIST_DIR}/Office.cpp)
set_target_properties(office PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(office PUBLIC ${CMAKE_SOURCE_DIR})
