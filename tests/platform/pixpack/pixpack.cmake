find_package(ZLIB REQUIRED)
zp_test(pixpack_test LABEL pixpack
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PixBRCode_test.cpp ${CMAKE_SOURCE_DIR}/tests/pix/PixTestMain.cpp
  LIBS pixpack ZLIB::ZLIB Qt6::Core)
# Once more under a Brazilian locale with a Qt application (see tests/pix/PixTestMain.cpp).
add_test(NAME pixpack_test.pt_BR COMMAND pixpack_test --gtest_brief=1)
set_tests_properties(pixpack_test.pt_BR PROPERTIES LABELS pixpack SKIP_RETURN_CODE 77
  ENVIRONMENT "LANG=pt_BR.UTF-8;LC_ALL=pt_BR.UTF-8;ZP_LOCALE_EXIGIDO=pt_BR;QT_QPA_PLATFORM=offscreen")
