# The spreadsheet layer over libxlsxwriter.
add_library(sheet STATIC ${CMAKE_CURRENT_LIST_DIR}/Sheet.cpp)
set_target_properties(sheet PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(sheet PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sheet PUBLIC rtl PRIVATE PkgConfig::XLSXWRITER)
