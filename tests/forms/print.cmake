if(TARGET forms_print)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  # libxcb: the X server's own picture of the windows a print opens (tests/XScreen.h).
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  zp_test(forms_print_tests LABEL forms
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Print_test.cpp
    LIBS forms_print frame_erro pugixml::pugixml Qt6::Test Cups::Cups PkgConfig::XCB)
  # What the screen shows needs a screen: under a virtual X server, without a window manager and
  # under openbox, each in a process of its own (the manager is there before the first window).
  zp_x_test(OnScreen.WithoutAWindowManagerUnderX TARGET forms_print_tests
    FILTER OnScreen.EveryWindowOfAPrintIsDrawnWithoutAWindowManager LABEL forms)
  zp_x_test(OnScreen.UnderOpenboxUnderX TARGET forms_print_tests
    FILTER OnScreen.EveryWindowOfAPrintIsDrawnUnderOpenbox LABEL forms)
  # The order the windows of a print come in, on the X platform as offscreen.
  zp_x_test(PrintTest.PrintDialogComesFirstUnderX TARGET forms_print_tests
    FILTER PrintTest.PrintDialogComesFirstAndTheJobCarriesLpoptionsAndTheUsersChanges LABEL forms)
endif()
