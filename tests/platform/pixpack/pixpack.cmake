find_package(ZLIB REQUIRED)
zp_test(pixpack_test LABEL pixpack
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixBRCode_test.cpp
  LIBS pixpack ZLIB::ZLIB)
