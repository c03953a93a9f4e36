# Building the engine as a WebAssembly module and wrapping a module as a
# sandboxed static library (wasm2c output + Kelo's runtime + EngineInstance).

find_program(KELO_WASM_CXX NAMES clang++ clang++-14 REQUIRED)
find_program(KELO_WASM_LD NAMES wasm-ld wasm-ld-14 REQUIRED)
# wabt 1.0.39 from npm (the project's package.json, installed by scripts/setup),
# run under node: its wasm2c translates SIMD, and our runtime and the adapting
# step (adapt_generated.mjs) are written against exactly its output.
set(KELO_WABT_DIR ${PROJECT_SOURCE_DIR}/node_modules/wabt/bin)
execute_process(COMMAND ${NODE_EXECUTABLE} ${KELO_WABT_DIR}/wasm2c --version OUTPUT_VARIABLE KELO_WASM2C_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE KELO_WASM2C_RESULT)
if(NOT KELO_WASM2C_RESULT EQUAL 0 OR NOT KELO_WASM2C_VERSION VERSION_EQUAL 1.0.39)
  message(FATAL_ERROR "wasm2c 1.0.39 is required (npm package wabt in ${KELO_WABT_DIR}, "
                      "found '${KELO_WASM2C_VERSION}'): run scripts/setup")
endif()
# The generated code's SIMD instructions are written with SIMDe's portable
# WebAssembly intrinsics (Debian's libsimde-dev).
find_path(KELO_SIMDE_INCLUDE_DIR simde/wasm/simd128.h REQUIRED)

# The module's linear memory: fixed, 92 pages of 64 KiB.
set(KELO_WASM_PAGES 92)
math(EXPR KELO_WASM_MEMORY_BYTES "${KELO_WASM_PAGES} * 65536")
# The engine's shadow stack, first in memory so an overflow leaves the memory
# (and traps) instead of running into the engine's data.
set(KELO_WASM_STACK_BYTES 65536)

set(KELO_WASM_COMPILE_FLAGS
    --target=wasm32 -nostdlib -O2 -std=c++20
    -fno-exceptions -fno-rtti -fno-math-errno -ffp-contract=off
    -mbulk-memory -mnontrapping-fptoint -msimd128
    -Werror=global-constructors)
set(KELO_WASM_LINK_FLAGS
    --target=wasm32 -nostdlib
    -Wl,--no-entry -Wl,--stack-first -Wl,--strip-all
    -Wl,--initial-memory=${KELO_WASM_MEMORY_BYTES} -Wl,--max-memory=${KELO_WASM_MEMORY_BYTES}
    -Wl,-z,stack-size=${KELO_WASM_STACK_BYTES})

set(KELO_SANDBOX_DIR ${CMAKE_CURRENT_LIST_DIR})

# kelo_add_wasm_module(<target> OUTPUT <file.wasm> SOURCES ... INCLUDES ...
#                      EXPORTS ... [DEPENDS <targets>...])
# Compiles each source for wasm32, links the module and checks it: no imports,
# the fixed memory exported as "memory", every name in EXPORTS exported.
function(kelo_add_wasm_module target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;INCLUDES;EXPORTS;DEPENDS" ${ARGN})
  set(include_flags)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND include_flags -I${dir})
  endforeach()
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.objects)
  set(objects)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    set(object ${object_dir}/${name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
      COMMAND ${KELO_WASM_CXX} ${KELO_WASM_COMPILE_FLAGS} ${include_flags}
              -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} ${ARG_DEPENDS}
      DEPFILE ${object}.d
      COMMENT "Compiling ${name} for wasm32"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  get_filename_component(output_dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${KELO_WASM_CXX} ${KELO_WASM_LINK_FLAGS} ${objects} -o ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DNODE=${NODE_EXECUTABLE} -DOBJDUMP=${KELO_WABT_DIR}/wasm-objdump
            -DMODULE=${ARG_OUTPUT}
            -DPAGES=${KELO_WASM_PAGES} "-DEXPORTS=${ARG_EXPORTS}"
            -P ${KELO_SANDBOX_DIR}/check_module.cmake
    DEPENDS ${objects} ${KELO_SANDBOX_DIR}/check_module.cmake
    COMMENT "Linking ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

# kelo_add_sandbox_library(<target> WASM <file.wasm> MODULE_TARGET <target>)
# Translates the module with wasm2c (module name "engine"), adapts the C to the
# fixed memory and the sandbox (adapt_generated.mjs) and builds it with the
# runtime and EngineInstance into a static library. The generated header
# directory is stored in the target property KELO_GENERATED_DIR.
function(kelo_add_sandbox_library target)
  cmake_parse_arguments(ARG "" "WASM;MODULE_TARGET" "" ${ARGN})
  set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.wasm2c)
  set(translated_c ${generated_dir}/translated/kelo_engine.c)
  set(generated_c ${generated_dir}/kelo_engine.c)
  set(generated_h ${generated_dir}/kelo_engine.h)
  add_custom_command(
    OUTPUT ${generated_c} ${generated_h}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/translated
    COMMAND ${NODE_EXECUTABLE} ${KELO_WABT_DIR}/wasm2c -n engine ${ARG_WASM} -o ${translated_c}
    COMMAND ${NODE_EXECUTABLE} ${KELO_SANDBOX_DIR}/adapt_generated.mjs ${translated_c} ${generated_c}
            ${KELO_WASM_PAGES}
    COMMAND ${CMAKE_COMMAND} -E copy ${generated_dir}/translated/kelo_engine.h ${generated_h}
    DEPENDS ${ARG_WASM} ${ARG_MODULE_TARGET} ${KELO_SANDBOX_DIR}/adapt_generated.mjs
    COMMENT "Translating ${ARG_WASM} with wasm2c"
    VERBATIM)
  add_library(${target} STATIC
              ${generated_c}
              ${KELO_SANDBOX_DIR}/runtime/runtime.cpp
              ${KELO_SANDBOX_DIR}/engine_instance.cpp)
  add_dependencies(${target} kelo_params_table)
  target_include_directories(${target}
    PUBLIC ${KELO_SANDBOX_DIR} ${KELO_GENERATED_DIR}
    PRIVATE ${KELO_SANDBOX_DIR}/runtime ${generated_dir} ${KELO_COMMON_DIR} ${KELO_SIMDE_INCLUDE_DIR})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    KELO_GENERATED_DIR ${generated_dir})
  target_compile_definitions(${target} PRIVATE WASM_RT_MAX_CALL_STACK_DEPTH=500)
  # -O2 after the build type's flags; per-thread trap state in static TLS.
  target_compile_options(${target} PRIVATE
    -O2 -ffp-contract=off -fno-math-errno -ftls-model=initial-exec)
  # The generated code is not ours to tidy.
  set_source_files_properties(${generated_c} PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-function;-Wno-unused-variable;-Wno-unused-label")
endfunction()
