# DPF from Debian's dpf-source, built by our own rules: the framework's files are
# copied into the build tree (DPF writes into its own tree, and our patches apply
# to the copy, never to /usr/share/dpf), then each format's entry file is compiled
# into its own binary around the same plug-in library.
#
#   kelo_add_plugin(NAME
#     SOURCES <plug-in sources>    compiled once into NAME_dsp
#     [BINARY_SOURCES <sources>]   compiled into each binary (symbols it exports)
#     INCLUDES <dirs>              searched before everything else (engine.h)
#     LINK <libraries>             the engine library, …
#     OUTPUT_DIR <dir>             bundles go here
#     FORMATS vst3 clap lv2 jack   (jack: the standalone, STANDALONE_NAME in bin/)
#     [STANDALONE_NAME <name>]
#     [EXPORTS <version script>])     the symbols the binaries export (exports.map)

set(KELO_DPF_SOURCE /usr/share/dpf CACHE PATH "DPF sources (Debian's dpf-source)")
set(KELO_DPF_DIR ${CMAKE_BINARY_DIR}/dpf CACHE INTERNAL "")

# The version we measured and patched: 1.6 (Debian 1.6+ds-2).
execute_process(COMMAND dpkg-query -W "-f=\${Version}" dpf-source
                OUTPUT_VARIABLE KELO_DPF_VERSION RESULT_VARIABLE dpf_query ERROR_QUIET)
if(NOT dpf_query EQUAL 0 OR NOT KELO_DPF_VERSION MATCHES "^1\\.6\\+")
  message(FATAL_ERROR "Kelo needs Debian's dpf-source 1.6 (found: '${KELO_DPF_VERSION}'). "
                      "Install it with scripts/setup.")
endif()
if(NOT EXISTS ${KELO_DPF_SOURCE}/distrho/DistrhoPluginMain.cpp)
  message(FATAL_ERROR "DPF sources not found in ${KELO_DPF_SOURCE}")
endif()

# Copy and patch once per change of the version or of a patch.
file(GLOB KELO_DPF_PATCHES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dpf-patches/*.patch)
list(SORT KELO_DPF_PATCHES)
set(dpf_stamp_text "${KELO_DPF_VERSION}")
foreach(patch ${KELO_DPF_PATCHES})
  file(SHA256 ${patch} patch_hash)
  string(APPEND dpf_stamp_text " ${patch_hash}")
endforeach()
set(dpf_stamp ${KELO_DPF_DIR}/.kelo-stamp)
set(dpf_stamp_old "")
if(EXISTS ${dpf_stamp})
  file(READ ${dpf_stamp} dpf_stamp_old)
endif()
if(NOT dpf_stamp_old STREQUAL dpf_stamp_text)
  file(REMOVE_RECURSE ${KELO_DPF_DIR})
  file(MAKE_DIRECTORY ${KELO_DPF_DIR}/utils)
  file(COPY ${KELO_DPF_SOURCE}/distrho ${KELO_DPF_SOURCE}/dgl DESTINATION ${KELO_DPF_DIR})
  file(COPY ${KELO_DPF_SOURCE}/utils/lv2-ttl-generator DESTINATION ${KELO_DPF_DIR}/utils)
  foreach(patch ${KELO_DPF_PATCHES})
    execute_process(COMMAND patch -p1 --forward --batch --silent -i ${patch}
                    WORKING_DIRECTORY ${KELO_DPF_DIR} RESULT_VARIABLE patch_result)
    if(NOT patch_result EQUAL 0)
      file(REMOVE_RECURSE ${KELO_DPF_DIR})
      message(FATAL_ERROR "DPF patch does not apply: ${patch}")
    endif()
  endforeach()
  file(WRITE ${dpf_stamp} "${dpf_stamp_text}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELO_DPF_PATCHES})

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KELO_JACK IMPORTED_TARGET jack)

# The framework's own sources and our entry files: hidden symbols, only the format's
# entry points leave the binary.
set(KELO_PLUGIN_COMPILE_OPTIONS -fPIC -fvisibility=hidden -fvisibility-inlines-hidden -Wno-deprecated-declarations
    CACHE INTERNAL "")
set(KELO_PLUGIN_LINK_OPTIONS -Wl,--no-undefined -Wl,--exclude-libs,ALL -Wl,-O1 -Wl,--as-needed CACHE INTERNAL "")
set(KELO_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/exports.map CACHE INTERNAL "")

# The LV2 bundle's .ttl files come from running the framework's generator on the
# built binary.
if(NOT TARGET kelo_lv2_ttl_generator)
  add_executable(kelo_lv2_ttl_generator ${KELO_DPF_DIR}/utils/lv2-ttl-generator/lv2_ttl_generator.c)
  set_target_properties(kelo_lv2_ttl_generator PROPERTIES
    OUTPUT_NAME lv2_ttl_generator RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tools)
  target_link_libraries(kelo_lv2_ttl_generator PRIVATE ${CMAKE_DL_LIBS})
  target_compile_options(kelo_lv2_ttl_generator PRIVATE -w)
endif()

function(kelo_add_plugin NAME)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;STANDALONE_NAME;EXPORTS" "SOURCES;BINARY_SOURCES;INCLUDES;LINK;FORMATS" ${ARGN})
  if(NOT ARG_EXPORTS)
    set(ARG_EXPORTS ${KELO_PLUGIN_EXPORTS})
  endif()

  add_library(${NAME}_dsp STATIC ${ARG_SOURCES})
  target_include_directories(${NAME}_dsp BEFORE PUBLIC ${ARG_INCLUDES})
  target_include_directories(${NAME}_dsp PUBLIC ${KELO_PLUGIN_DIR} ${KELO_DPF_DIR}/distrho ${KELO_ENGINE_INCLUDES}
                                                ${KELO_PROGRAMS_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/app/sandbox)
  target_compile_options(${NAME}_dsp PRIVATE ${KELO_PLUGIN_COMPILE_OPTIONS} -Wall -Wextra)
  target_compile_definitions(${NAME}_dsp PUBLIC KELO_SITE="${KELO_SITE}")
  target_link_libraries(${NAME}_dsp PUBLIC ${ARG_LINK} kelo_files Threads::Threads)
  add_dependencies(${NAME}_dsp kelo_params_table ${KELO_PROGRAMS_TARGET})

  # Every binary carries the editor: the framework's UI entry, our UI class and
  # the page; the web view helper program is copied beside the binary.
  set(main ${KELO_DPF_DIR}/distrho/DistrhoPluginMain.cpp ${KELO_DPF_DIR}/distrho/DistrhoUIMain.cpp
           ${KELO_EDITOR_UI_SOURCES})
  foreach(format ${ARG_FORMATS})
    set(target ${NAME}_${format})
    if(format STREQUAL "jack")
      add_executable(${target} ${main} ${ARG_BINARY_SOURCES})
      target_compile_definitions(${target} PRIVATE DISTRHO_PLUGIN_TARGET_JACK JACKBRIDGE_DIRECT)
      target_link_libraries(${target} PRIVATE PkgConfig::KELO_JACK)
      set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_STANDALONE_NAME}
                                                 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    else()
      add_library(${target} MODULE ${main} ${ARG_BINARY_SOURCES})
      set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME Kelo LINK_DEPENDS ${ARG_EXPORTS})
      # nodelete: once loaded, the binary stays mapped until the host exits. A pattern
      # file's writer is a detached thread running this binary's code; a host that
      # unloads the module right after destroying the instance must not pull the code
      # out from under it (and the instance's destructor must not wait for a disk).
      target_link_options(${target} PRIVATE -Wl,--version-script=${ARG_EXPORTS} -Wl,-z,nodelete)
    endif()
    target_link_libraries(${target} PRIVATE ${NAME}_dsp ${KELO_EDITOR_UI_LIBRARIES} ${CMAKE_DL_LIBS})
    target_include_directories(${target} PRIVATE ${KELO_EDITOR_INCLUDES})
    target_compile_definitions(${target} PRIVATE HAVE_X11)
    target_compile_options(${target} PRIVATE ${KELO_PLUGIN_COMPILE_OPTIONS} -w)
    target_link_options(${target} PRIVATE ${KELO_PLUGIN_LINK_OPTIONS})

    # The editor's web view helper beside the binary (the standalone's is already
    # in bin/), copied again whenever it is rebuilt.
    set(binary_dir "")
    if(format STREQUAL "vst3")
      set(binary_dir ${ARG_OUTPUT_DIR}/Kelo.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux)
    elseif(format STREQUAL "clap")
      set(binary_dir ${ARG_OUTPUT_DIR})
    elseif(format STREQUAL "lv2")
      set(binary_dir ${ARG_OUTPUT_DIR}/Kelo.lv2)
    endif()
    if(binary_dir)
      add_custom_command(OUTPUT ${binary_dir}/kelo-webview
        COMMAND ${CMAKE_COMMAND} -E make_directory ${binary_dir}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${KELO_WEBVIEW_TARGET}> ${binary_dir}/kelo-webview
        DEPENDS ${KELO_WEBVIEW_TARGET}
        COMMENT "Placing the editor's web view helper in ${binary_dir}")
      add_custom_target(${target}_helper DEPENDS ${binary_dir}/kelo-webview)
      add_dependencies(${target} ${target}_helper)
    endif()

    if(format STREQUAL "vst3")
      target_compile_definitions(${target} PRIVATE DISTRHO_PLUGIN_TARGET_VST3)
      set_target_properties(${target} PROPERTIES SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}/Kelo.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux)
    elseif(format STREQUAL "clap")
      target_compile_definitions(${target} PRIVATE DISTRHO_PLUGIN_TARGET_CLAP)
      set_target_properties(${target} PROPERTIES SUFFIX ".clap" LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
    elseif(format STREQUAL "lv2")
      set(bundle ${ARG_OUTPUT_DIR}/Kelo.lv2)
      target_compile_definitions(${target} PRIVATE DISTRHO_PLUGIN_TARGET_LV2)
      set_target_properties(${target} PROPERTIES SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${bundle})
      # The framework's generator writes manifest.ttl, Kelo.ttl and a presets.ttl
      # that would also reset the host-side parameters and the pad recordings; ours
      # replaces the latter.
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND $<TARGET_FILE:kelo_lv2_ttl_generator> $<TARGET_FILE:${target}> > /dev/null
        COMMAND $<TARGET_FILE:kelo_lv2_presets> ${bundle}/presets.ttl
        WORKING_DIRECTORY ${bundle}
        COMMENT "Writing the LV2 bundle's descriptions")
      add_dependencies(${target} kelo_lv2_ttl_generator kelo_lv2_presets)
    endif()
  endforeach()
endfunction()
