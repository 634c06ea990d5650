# erp-host, the host application stand-in.
add_library(host_session STATIC ${CMAKE_CURRENT_LIST_DIR}/HostSession.cpp ${CMAKE_CURRENT_LIST_DIR}/ReportDriver.cpp)
target_link_libraries(host_session PUBLIC erp reports_sql forms_export_name zdb rtl sheet spooler SQLite::SQLite3 Qt6::Widgets Qt6::PrintSupport ${CMAKE_DL_LIBS})
target_compile_definitions(host_session PRIVATE ZP_MODULE_BUILD_PATH="$<TARGET_FILE:M71238_KP55190>")
add_dependencies(host_session M71238_KP55190)

# libxcb: whether an X server answers at DISPLAY before Qt's X platform is asked to connect to it.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(erp-host ${CMAKE_CURRENT_LIST_DIR}/erp-host.cpp ${CMAKE_CURRENT_LIST_DIR}/QtPlatform.cpp)
target_link_libraries(erp-host PRIVATE host_session Qt6::Widgets PkgConfig::XCB)
