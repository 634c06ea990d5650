# The message model: helpers of the produced message classes (soap_model), the schema compiler
# (soapgen) and soap_contract(), which produces a contract unit from its schemas at build time.
add_library(soap_model INTERFACE)
target_link_libraries(soap_model INTERFACE soap)

add_executable(soapgen ${CMAKE_CURRENT_LIST_DIR}/soapgen.cpp)

# Root of the include paths of produced units (their headers live in the build tree, under the path of
# the folder that declares them: "services/cargo/WSCargas.h").
set(SOAP_SOURCE_ROOT ${CMAKE_SOURCE_DIR} CACHE PATH "Source root that produced contract headers mirror")

# soap_contract(<target> UNIT <Unit> SCHEMAS <file>...)
#   Produces <Unit>.h / <Unit>.cpp from the schemas (relative to the calling fragment's folder, or
#   absolute) and adds them to <target>, which then exposes "<folder>/<Unit>.h" and links soap_model.
function(soap_contract target)
  cmake_parse_arguments(S "" "UNIT" "SCHEMAS" ${ARGN})
  if(NOT S_UNIT OR NOT S_SCHEMAS)
    message(FATAL_ERROR "soap_contract(${target}): UNIT and SCHEMAS are required")
  endif()
  file(RELATIVE_PATH rel ${SOAP_SOURCE_ROOT} ${CMAKE_CURRENT_LIST_DIR})
  set(out ${CMAKE_BINARY_DIR}/contracts/${rel})
  set(schemas)
  foreach(f IN LISTS S_SCHEMAS)
    if(IS_ABSOLUTE ${f})
      list(APPEND schemas ${f})
    else()
      list(APPEND schemas ${CMAKE_CURRENT_LIST_DIR}/${f})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${out}/${S_UNIT}.h ${out}/${S_UNIT}.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND soapgen --unit ${S_UNIT} --out ${out} ${schemas}
    DEPENDS soapgen ${schemas}
    COMMENT "Contract unit ${S_UNIT}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${S_UNIT}.cpp ${out}/${S_UNIT}.h)
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/contracts)
  target_link_libraries(${target} PUBLIC soap_model)
endfunction()
