# The window platform: application object, message service, translation, forms, controls, grid.
add_library(ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Localizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateEdit.cpp)
set_target_properties(ui PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(ui PUBLIC rtl Qt6::Core Qt6::Gui Qt6::Widgets)
# The data-aware controls need the database engine.
if(TARGET zdb)
  target_sources(ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Grid.cpp ${CMAKE_CURRENT_LIST_DIR}/GridColumns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DBCtrls.cpp)
  target_link_libraries(ui PUBLIC zdb)
endif()
