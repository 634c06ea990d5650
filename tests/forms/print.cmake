if(TARGET forms_print)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  zp_test(forms_print_tests LABEL forms
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Print_test.cpp
    LIBS forms_print pugixml::pugixml Qt6::Test Cups::Cups)
endif()
