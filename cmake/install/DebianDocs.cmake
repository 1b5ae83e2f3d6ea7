# What Debian wants in /usr/share/doc/<package> of every package: the
# copyright in the machine-readable form and a compressed changelog of the
# packaging; the runtime package also carries README and the changelog.
find_program(MAVRELON_GZIP gzip REQUIRED)
set(_docs ${PROJECT_BINARY_DIR}/install/debian)
file(MAKE_DIRECTORY ${_docs})

function(_mavrelon_gzip source target)
  execute_process(COMMAND ${MAVRELON_GZIP} -9 -n -c ${source} OUTPUT_FILE ${target}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _license)
set(_license_text "")
foreach(line IN LISTS _license)
  if(line STREQUAL "")
    string(APPEND _license_text " .\n")
  else()
    string(APPEND _license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${_docs}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mavrelon

Files: *
Copyright: the mavrelon developers
License: Expat
${_license_text}")

# The packaging changelog names the release date of CHANGELOG.md, so that the
# packages are the same from one build to the next.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _release
  REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9]+-[0-9]+-[0-9]+$" LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+-[0-9]+-[0-9]+$" _date "${_release}")
if(NOT _date)
  message(FATAL_ERROR "CHANGELOG.md has no entry for ${PROJECT_VERSION}")
endif()
execute_process(COMMAND date -u -R -d "${_date} 12:00" OUTPUT_VARIABLE _rfc_date
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${_docs}/changelog.Debian
"mavrelon (${PROJECT_VERSION}-1) unstable; urgency=medium

  * Release ${PROJECT_VERSION}: see changelog.gz in libmavrelon.

 -- ${MAVRELON_MAINTAINER}  ${_rfc_date}
")
_mavrelon_gzip(${_docs}/changelog.Debian ${_docs}/changelog.Debian.gz)
_mavrelon_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_docs}/changelog.gz)

foreach(pair runtime:libmavrelon host:libtarnexa dev:libmavrelon-dev tool:quorvane-config)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 _component)
  list(GET pair 1 _package)
  install(FILES ${_docs}/copyright ${_docs}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_package} COMPONENT ${_component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${_docs}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libmavrelon COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libmavrelon/docs COMPONENT runtime)
