# TinyXML from Debian's source package tinyxml, the release and the patches
# of the native build's libtinyxml-dev, fetched with apt-get source when the
# tree is configured and compiled here as a static library: for Windows, which
# Debian ships no TinyXML for, and for the sanitizer build, so that ASan and
# UBSan see inside the parser (Debian's libtinyxml is not instrumented, and
# an over-read of the loader's buffer would happen there, unseen).
set(MAVRELON_TINYXML_DIR ${CMAKE_BINARY_DIR}/_deps/tinyxml)
set(_tinyxml_src ${MAVRELON_TINYXML_DIR}/src)
set(_tinyxml_stamp ${MAVRELON_TINYXML_DIR}/fetched)

if(NOT EXISTS ${_tinyxml_stamp})
  # The version of the native package, when there is one, so that both
  # builds parse alike.
  execute_process(
    COMMAND dpkg-query -W "-f=\${source:Version}" libtinyxml-dev
    OUTPUT_VARIABLE _tinyxml_version
    ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "Fetching Debian's tinyxml source ${_tinyxml_version}")
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch-tinyxml.sh ${MAVRELON_TINYXML_DIR} ${_tinyxml_version}
    RESULT_VARIABLE _tinyxml_result)
  if(NOT _tinyxml_result EQUAL 0 OR NOT EXISTS ${_tinyxml_src}/tinyxml.h)
    message(FATAL_ERROR
      "Could not fetch Debian's tinyxml source package (see apt's messages above). "
      "A build of TinyXML from source (Windows, MAVRELON_SANITIZE) needs the machine's "
      "Debian archives to be reachable.")
  endif()
  file(WRITE ${_tinyxml_stamp} "${_tinyxml_version}\n")
endif()

# The objects of Debian's libtinyxml.a; tinystr is not part of the STL build.
add_library(mavrelon_tinyxml STATIC
  ${_tinyxml_src}/tinyxml.cpp
  ${_tinyxml_src}/tinyxmlparser.cpp
  ${_tinyxml_src}/tinyxmlerror.cpp)
target_compile_definitions(mavrelon_tinyxml PUBLIC TIXML_USE_STL)
target_include_directories(mavrelon_tinyxml SYSTEM PUBLIC ${_tinyxml_src})
# Its own warnings are not ours to fix; the sanitizers, set for every
# target, instrument it as they do the module.
target_compile_options(mavrelon_tinyxml PRIVATE -w)
add_library(tinyxml::tinyxml ALIAS mavrelon_tinyxml)
