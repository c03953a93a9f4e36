# Checks a linked engine module (cmake -P): no imports, one fixed memory of
# PAGES pages exported as "memory", and every name in EXPORTS exported.
# Arguments: -DNODE=node -DOBJDUMP=wasm-objdump (wabt's, run under node)
#            -DMODULE=file.wasm -DPAGES=n -DEXPORTS=a;b;c

# Through a file: node's writes to a pipe can fail on a large output.
set(details_file ${MODULE}.objdump)
execute_process(COMMAND ${NODE} ${OBJDUMP} -x ${MODULE} OUTPUT_FILE ${details_file} RESULT_VARIABLE result)
file(READ ${details_file} details)
file(REMOVE ${details_file})
if(NOT result EQUAL 0)
  file(REMOVE ${MODULE})
  message(FATAL_ERROR "${MODULE}: wasm-objdump failed")
endif()

set(problems)
if(details MATCHES "\nImport\\[")
  list(APPEND problems "it imports (the engine must be self-contained)")
endif()
if(NOT details MATCHES "memory\\[0\\] pages: initial=${PAGES} max=${PAGES}\n")
  list(APPEND problems "its memory is not fixed at ${PAGES} pages")
endif()
if(details MATCHES "memory\\[1\\]")
  list(APPEND problems "it has more than one memory")
endif()
foreach(name memory ${EXPORTS})
  if(NOT details MATCHES "-> \"${name}\"\n")
    list(APPEND problems "it does not export \"${name}\"")
  endif()
endforeach()

if(problems)
  # Removed, so the next build links it again instead of taking it as done.
  file(REMOVE ${MODULE})
  list(JOIN problems "; " text)
  message(FATAL_ERROR "${MODULE}: ${text}")
endif()
