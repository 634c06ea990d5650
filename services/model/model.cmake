# The message model: helpers of the produced message classes (soap_model), the schema compiler
# (soapgen) and soap_contract(), which produces a contract unit from its schemas at build time.
add_library(soap_model STATIC ${CMAKE_CURRENT_LIST_DIR}/Message.cpp)
target_link_libraries(soap_model PUBLIC soap)

add_executable(soapgen ${CMAKE_CURRENT_LIST_DIR}/soapgen.cpp)
target_link_libraries(soapgen PRIVATE rtl)

# Root of the include paths of produced units (their headers live in the build tree, under the path of
# the folder that declares them: "services/cargo/WSCargas.h").
set(SOAP_SOURCE_ROOT ${CMAKE_SOURCE_DIR} CACHE PATH "Source root that produced contract headers mirror")

# soap_contract(<target> UNIT <Unit> SCHEMAS <file>... [PARTS <n>])
#   Produces <Unit>.h / <Unit>.cpp from the schemas (relative to the calling fragment's folder, or
#   absolute) and adds them to <target>, which then exposes "<folder>/<Unit>.h" and links soap_model.
#   PARTS (default 4) spreads the class definitions over n more sources that compile in parallel.
function(soap_contract target)
  cmake_parse_arguments(S "" "UNIT;PARTS" "SCHEMAS" ${ARGN})
  if(NOT DEFINED S_PARTS)
    set(S_PARTS 4)
  endif()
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
  set(outputs ${out}/${S_UNIT}.h ${out}/${S_UNIT}.cpp)
  if(S_PARTS GREATER 0)
    foreach(i RANGE 1 ${S_PARTS})
      list(APPEND outputs ${out}/${S_UNIT}_${i}.cpp)
    endforeach()
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND soapgen --unit ${S_UNIT} --out ${out} --parts ${S_PARTS} ${schemas}
    DEPENDS soapgen ${schemas}
    COMMENT "Contract unit ${S_UNIT}"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/contracts)
  target_link_libraries(${target} PUBLIC soap_model)
endfunction()
