# Freight platform cargo service contract: unit WSCargas (port type ICargas and its message types),
# produced from the shared freight declarations (Freight.soap, which the document services reuse)
# and the cargo schema (WSCargas.soap).
add_library(ws_cargas STATIC)
soap_contract(ws_cargas UNIT WSCargas SCHEMAS Freight.soap WSCargas.soap)
target_link_libraries(ws_cargas PUBLIC rtl soap)
# The produced unit is one large translation unit; variable tracking of its registration routines
# costs GCC much time and is dropped (debug information stays).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ws_cargas PRIVATE -fno-var-tracking-assignments)
endif()
