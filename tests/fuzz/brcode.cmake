# BR Code payloads from any field values (properties in brcode.cpp).
zp_fuzz(brcode SOURCES ${CMAKE_CURRENT_LIST_DIR}/brcode.cpp LIBS pixpack)
