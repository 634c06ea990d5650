find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
zp_test(pix_client_test LABEL pix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixCDLoc_test.cpp ${CMAKE_CURRENT_LIST_DIR}/PixCDPSPItau_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UPixLocation_test.cpp ${CMAKE_CURRENT_LIST_DIR}/PixTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PixTextoSeguro_test.cpp ${CMAKE_CURRENT_LIST_DIR}/PixSegredos_test.cpp
  LIBS pix_client ZLIB::ZLIB PkgConfig::CPPHTTPLIB OpenSSL::Crypto nlohmann_json::nlohmann_json Qt6::Core)
# The same tests once more as the host runs them under a Brazilian locale: a Qt application created, the
# process locale taken from LANG/LC_ALL (comma as decimal separator). Skipped when pt_BR is not installed.
add_test(NAME pix_client_test.pt_BR COMMAND pix_client_test --gtest_brief=1)
set_tests_properties(pix_client_test.pt_BR PROPERTIES LABELS pix SKIP_RETURN_CODE 77
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  ENVIRONMENT "LANG=pt_BR.UTF-8;LC_ALL=pt_BR.UTF-8;ZP_LOCALE_EXIGIDO=pt_BR;QT_QPA_PLATFORM=offscreen")
zp_test(pix_tls_test LABEL pix
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixTls_test.cpp ${CMAKE_CURRENT_LIST_DIR}/PixTlsCurl.c
  LIBS pix_client PkgConfig::CPPHTTPLIB OpenSSL::SSL OpenSSL::Crypto)
# A row of the legacy ciphers' case the openssl command cannot write is a skip the run reports, never a
# pass: the case where no openssl command is found.
add_test(NAME pix_tls_test.rows_not_made_are_a_skip
  COMMAND pix_tls_test --gtest_filter=Tls.KeyInACipherOpenSSLCannotReadIsToldSoNeverAsAWrongPassword)
set_tests_properties(pix_tls_test.rows_not_made_are_a_skip PROPERTIES LABELS pix
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} ENVIRONMENT "PATH=/nonexistent"
  PASS_REGULAR_EXPRESSION "\\[  SKIPPED \\] Tls\\.KeyInACipher" FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
