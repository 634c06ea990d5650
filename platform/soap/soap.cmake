# The SOAP runtime stand-in: registries, TRemotable, scalar wrappers, namespace settings.
add_library(soap STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TypeInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Remotable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XSTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Namespaces.cpp)
target_link_libraries(soap PUBLIC rtl Threads::Threads pugixml::pugixml)
