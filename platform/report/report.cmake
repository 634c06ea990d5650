# The report engine: layout model, pipelines, paginator, renderer, devices and the screen viewer.
add_library(report STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Paginator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Spooler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Viewer.cpp)
target_link_libraries(report PUBLIC rtl sheet Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport PRIVATE Cups::Cups)
# The pipeline over the database engine's datasets.
if(TARGET zdb)
  target_sources(report PRIVATE ${CMAKE_CURRENT_LIST_DIR}/QueryPipeline.cpp)
  target_link_libraries(report PUBLIC zdb)
endif()
