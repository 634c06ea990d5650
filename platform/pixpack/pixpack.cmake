# PIX pack: BR Code payloads, key rules, PIX records, HTTP over libcurl, OpenSSL key and CSR handling.
find_package(ZLIB REQUIRED)
zp_require_curl_openssl(CURL::libcurl)
add_library(pixpack STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PixUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixBRCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixHttp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixSchemas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixJSON.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixOpenSSL.cpp)
target_link_libraries(pixpack PUBLIC rtl nlohmann_json::nlohmann_json
  PRIVATE OpenSSL::SSL OpenSSL::Crypto CURL::libcurl ZLIB::ZLIB)
