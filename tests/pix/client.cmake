find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
zp_test(pix_client_test LABEL pix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixCDLoc_test.cpp ${CMAKE_CURRENT_LIST_DIR}/PixCDPSPItau_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UPixLocation_test.cpp
  LIBS pix_client ZLIB::ZLIB PkgConfig::CPPHTTPLIB OpenSSL::Crypto nlohmann_json::nlohmann_json)
zp_test(pix_tls_test LABEL pix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixTls_test.cpp
  LIBS pix_client PkgConfig::CPPHTTPLIB OpenSSL::SSL OpenSSL::Crypto)
