# The editor's logic: plain C++ without a display (no GTK, no X11), linked into
# every plug-in binary, hence position-independent with hidden symbols.
find_package(Threads REQUIRED)

set(KELO_EDITOR_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(kelo_editor_logic STATIC
  ${KELO_EDITOR_DIR}/plugin_web_window.cpp
  ${KELO_EDITOR_DIR}/kelo_ui.cpp
  ${KELO_EDITOR_DIR}/page_scripts.cpp
  ${KELO_EDITOR_DIR}/window_storage.cpp
  ${KELO_EDITOR_DIR}/window_size.cpp
  ${KELO_EDITOR_DIR}/links.cpp
  ${KELO_EDITOR_DIR}/drag_file.cpp)
target_include_directories(kelo_editor_logic PUBLIC ${KELO_EDITOR_DIR})
target_link_libraries(kelo_editor_logic PUBLIC kelo_files Threads::Threads)
set_target_properties(kelo_editor_logic PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(kelo_editor_logic PRIVATE -fvisibility=hidden -Wall -Wextra)

# Tests against real files, folders and processes; the framework is the one part
# recorded instead of real (it is the seam to the display).
add_executable(kelo_storage_writer ${KELO_EDITOR_DIR}/tests/storage_writer.cpp)
target_link_libraries(kelo_storage_writer PRIVATE kelo_editor_logic)

add_executable(kelo_editor_logic_tests
  ${KELO_EDITOR_DIR}/tests/recording_framework.cpp
  ${KELO_EDITOR_DIR}/tests/scratch_folder.cpp
  ${KELO_EDITOR_DIR}/tests/base64_test.cpp
  ${KELO_EDITOR_DIR}/tests/bridge_test.cpp
  ${KELO_EDITOR_DIR}/tests/drag_file_test.cpp
  ${KELO_EDITOR_DIR}/tests/links_test.cpp
  ${KELO_EDITOR_DIR}/tests/pad_upload_test.cpp
  ${KELO_EDITOR_DIR}/tests/page_scripts_test.cpp
  ${KELO_EDITOR_DIR}/tests/window_size_test.cpp
  ${KELO_EDITOR_DIR}/tests/window_storage_test.cpp)
target_link_libraries(kelo_editor_logic_tests PRIVATE kelo_editor_logic GTest::gtest_main Threads::Threads)
target_compile_definitions(kelo_editor_logic_tests PRIVATE
                           KELO_STORAGE_WRITER="$<TARGET_FILE:kelo_storage_writer>")
target_compile_options(kelo_editor_logic_tests PRIVATE -Wall -Wextra)
add_dependencies(kelo_editor_logic_tests kelo_storage_writer)
gtest_discover_tests(kelo_editor_logic_tests TEST_PREFIX "editor." PROPERTIES TIMEOUT 120)
