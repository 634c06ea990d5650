# The print spooler's side of printing: the printer asked for, the jobs and their refusals (the host
# names the same refusals).
add_library(spooler STATIC ${CMAKE_CURRENT_LIST_DIR}/Spooler.cpp)
target_link_libraries(spooler PUBLIC rtl Qt6::Core PRIVATE Cups::Cups)

# The report engine: layout model, pipelines, paginator, renderer, devices, the print dialog's reading
# and the screen viewer.
add_library(report STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Paginator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Devices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintDialogWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Viewer.cpp)
target_link_libraries(report PUBLIC rtl sheet spooler Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport PRIVATE Cups::Cups)
# The pipeline over the database engine's datasets.
if(TARGET zdb)
  target_sources(report PRIVATE ${CMAKE_CURRENT_LIST_DIR}/QueryPipeline.cpp)
  target_link_libraries(report PUBLIC zdb)
endif()
