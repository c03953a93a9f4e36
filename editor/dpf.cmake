# The framework's editor class and the page as constant data. KeloEditor.cpp sees
# the plug-in's DistrhoPluginInfo.h, so it is compiled into each binary by the
# plug-in's rules (plugin/dpf.cmake); the page and the X11 link come from here.
enable_language(ASM)
find_package(X11 REQUIRED)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/dpf/page_document.S.in ${CMAKE_CURRENT_BINARY_DIR}/page_document.S @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/page_document.S PROPERTIES OBJECT_DEPENDS ${KELO_PAGE_HTML})
add_library(kelo_editor_page STATIC dpf/page_document.cpp ${CMAKE_CURRENT_BINARY_DIR}/page_document.S)
target_include_directories(kelo_editor_page PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/dpf)
set_target_properties(kelo_editor_page PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(kelo_editor_page PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fvisibility=hidden>)
add_dependencies(kelo_editor_page kelo_page)

set(KELO_EDITOR_UI_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dpf/KeloEditor.cpp CACHE INTERNAL "")
set(KELO_EDITOR_UI_LIBRARIES kelo_editor_page kelo_editor_logic kelo_editor_transport X11::X11 CACHE INTERNAL "")
set(KELO_EDITOR_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/dpf CACHE INTERNAL "")
