# zp_x_test(name TARGET program FILTER cases LABEL label): the program's cases run once more under a
# virtual X server with the X platform (under-x.sh beside this file). Where none can be run, or a case
# skips there, it ends with status 77, a skip for CTest; under scripts/test (ZP_TESTS_NEED_X=1) it
# fails instead. One virtual X server at a time.
function(zp_x_test name)
  cmake_parse_arguments(T "" "TARGET;FILTER;LABEL" "" ${ARGN})
  add_test(NAME ${name}
    COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/under-x.sh $<TARGET_FILE:${T_TARGET}> --gtest_filter=${T_FILTER})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "QT_QPA_PLATFORM=xcb"
    SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb-run WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
