# Reads a Windows binary's export and import tables with objdump -p and fails
# on anything that a host would not expect of it.
#
#   cmake -DOBJDUMP=... -DBINARY=... -DSYSTEM_DIR=...
#         [-DEXPORTS=a;b;c] [-DTARNEXA_IMPORTS=x;y] -P check_dll_tables.cmake
#
# EXPORTS: the exact set of exported names. TARNEXA_IMPORTS: the exact set of
# names imported from tarnexa.dll, each by name. Every other imported DLL must
# be one of Windows' own, found in SYSTEM_DIR (a Wine prefix's system32).
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${BINARY}
  OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump -p ${BINARY} failed")
endif()
string(REPLACE "\r" "" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(section "")
set(dll "")
set(exports "")
set(dlls "")
set(tarnexa_imports "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section exports)
  elseif(line MATCHES "^\tDLL Name: (.+)$")
    set(section imports)
    set(dll "${CMAKE_MATCH_1}")
    list(APPEND dlls "${dll}")
  elseif(line STREQUAL "")
    if(section STREQUAL "exports")
      set(section "")
    endif()
  elseif(section STREQUAL "exports" AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "imports" AND dll STREQUAL "tarnexa.dll"
         AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([A-Za-z_][A-Za-z0-9_]*)$")
    # A by-name entry: hint, then the name. One imported by ordinal shows no
    # name and so is missing from the set.
    list(APPEND tarnexa_imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(failures "")

if(DEFINED EXPORTS)
  list(SORT exports)
  set(expected ${EXPORTS})
  list(SORT expected)
  if(NOT exports STREQUAL expected)
    list(APPEND failures "exports are [${exports}], expected exactly [${expected}]")
  endif()
endif()

if(DEFINED TARNEXA_IMPORTS)
  list(SORT tarnexa_imports)
  set(expected ${TARNEXA_IMPORTS})
  list(SORT expected)
  if(NOT tarnexa_imports STREQUAL expected)
    list(APPEND failures
      "imports by name from tarnexa.dll are [${tarnexa_imports}], expected [${expected}]")
  endif()
endif()

get_filename_component(SYSTEM_DIR "${SYSTEM_DIR}" ABSOLUTE)
file(GLOB system_files RELATIVE ${SYSTEM_DIR} ${SYSTEM_DIR}/*.dll)
string(TOLOWER "${system_files}" system_files)
foreach(name IN LISTS dlls)
  string(TOLOWER "${name}" lower)
  if(NOT lower STREQUAL "tarnexa.dll" AND NOT lower IN_LIST system_files)
    list(APPEND failures "imports from ${name}, which is not one of Windows' own DLLs")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${BINARY}:\n  ${text}")
endif()
message(STATUS "${BINARY}: exports [${exports}]; imports from [${dlls}]")
