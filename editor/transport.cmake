# The transport between the plug-in and the web view helper: the line protocol, the child
# process and the one kept warm between editors. Linked into plug-in binaries loaded by arbitrary hosts: position-independent, hidden
# symbols, no GTK or X11.
add_library(kelo_editor_transport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/line_protocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/webview_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parked_helper.cpp)
target_include_directories(kelo_editor_transport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(kelo_editor_transport PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(kelo_editor_transport PRIVATE -fvisibility=hidden -Wall -Wextra)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/webview ${CMAKE_CURRENT_BINARY_DIR}/webview)
# The plug-in targets place the helper beside their binaries.
set(KELO_WEBVIEW_TARGET kelo-webview CACHE INTERNAL "")

# Tests: the line protocol without a display; the real helper with the real page under an Xvfb
# each test program starts itself (label "display", one such test at a time).
add_executable(transport_line_protocol_tests tests/transport_line_protocol_test.cpp)
target_link_libraries(transport_line_protocol_tests PRIVATE kelo_editor_transport GTest::gtest_main)
gtest_discover_tests(transport_line_protocol_tests TEST_PREFIX "transport.")
add_executable(webview_arguments_tests tests/webview_arguments_test.cpp webview/arguments.cpp)
target_include_directories(webview_arguments_tests PRIVATE webview)
target_link_libraries(webview_arguments_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(webview_arguments_tests TEST_PREFIX "webview.")

find_package(X11 REQUIRED)
add_library(webview_test_support STATIC tests/webview_test_support.cpp)
target_link_libraries(webview_test_support PUBLIC kelo_editor_transport kelo_virtual_display X11::X11 GTest::gtest)
target_compile_definitions(webview_test_support PRIVATE
  KELO_WEBVIEW_HELPER="$<TARGET_FILE:kelo-webview>" KELO_PAGE_HTML="${KELO_PAGE_HTML}")

function(kelo_webview_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE webview_test_support GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KELO_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} kelo-webview kelo_page)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "webview."
    PROPERTIES LABELS display RESOURCE_LOCK kelo_web_engines TIMEOUT 90)
endfunction()

kelo_webview_test(webview_embedding_tests tests/webview_embedding_test.cpp)
kelo_webview_test(webview_ending_tests tests/webview_ending_test.cpp)
kelo_webview_test(webview_parking_tests tests/webview_parking_test.cpp)

add_executable(webview_drop_target tests/drop_target.cpp)
target_link_libraries(webview_drop_target PRIVATE PkgConfig::KELO_WEBVIEW_DEPS)
kelo_webview_test(webview_drag_tests tests/webview_drag_test.cpp)
target_link_libraries(webview_drag_tests PRIVATE X11::Xtst PkgConfig::KELO_WEBVIEW_DEPS)
target_compile_definitions(webview_drag_tests PRIVATE
  KELO_DROP_TARGET="$<TARGET_FILE:webview_drop_target>")
add_dependencies(webview_drag_tests webview_drop_target)
kelo_webview_test(webview_measure_tests tests/webview_measure_test.cpp)
