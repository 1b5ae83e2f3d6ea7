# Third-party libraries, all from the system's packages. Each ends up as an
# imported target: tinyxml::tinyxml, nlohmann_json::nlohmann_json, GTest::*.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/Setup.cmake)
elseif(MAVRELON_SANITIZE)
  # A release or package build links Debian's libtinyxml.
  include(${CMAKE_CURRENT_LIST_DIR}/TinyXmlFromSource.cmake)
endif()

find_package(PkgConfig REQUIRED)

if(NOT TARGET tinyxml::tinyxml)
  pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET GLOBAL tinyxml)
  add_library(tinyxml::tinyxml ALIAS PkgConfig::TINYXML)
endif()

# The loader follows TinyXML 2.6.2's reading of a file byte for byte (where it
# stops, what it keeps of declarations and references); another release may
# read differently, so the build refuses its header rather than load files
# by a model that no longer holds.
function(mavrelon_require_tinyxml_version expected)
  get_target_property(_target tinyxml::tinyxml ALIASED_TARGET)
  if(NOT _target)
    set(_target tinyxml::tinyxml)
  endif()
  get_target_property(_dirs ${_target} INTERFACE_INCLUDE_DIRECTORIES)
  set(_header "")
  foreach(_dir IN LISTS _dirs)
    if(EXISTS "${_dir}/tinyxml.h")
      set(_header "${_dir}/tinyxml.h")
      break()
    endif()
  endforeach()
  if(NOT _header)
    find_file(_found tinyxml.h NO_CACHE)
    set(_header "${_found}")
  endif()
  if(NOT _header)
    message(FATAL_ERROR "TinyXML's header tinyxml.h was not found; the loader needs TinyXML ${expected}.")
  endif()
  file(STRINGS "${_header}" _lines REGEX "TIXML_(MAJOR|MINOR|PATCH)_VERSION *= *[0-9]+")
  set(_version "")
  foreach(_part MAJOR MINOR PATCH)
    string(REGEX MATCH "TIXML_${_part}_VERSION *= *([0-9]+)" _match "${_lines}")
    if(NOT _match)
      message(FATAL_ERROR "${_header} does not say which TinyXML it is; the loader needs TinyXML ${expected}.")
    endif()
    list(APPEND _version ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN _version "." _version)
  if(NOT _version STREQUAL expected)
    message(FATAL_ERROR
      "${_header} is TinyXML ${_version}; the loader follows the reading of TinyXML ${expected}, "
      "whose header the build needs.")
  endif()
  message(STATUS "TinyXML ${_version}: ${_header}")
endfunction()
mavrelon_require_tinyxml_version(2.6.2)

if(NOT TARGET nlohmann_json::nlohmann_json)
  find_package(nlohmann_json 3 REQUIRED)
endif()

if(MAVRELON_BUILD_TESTS AND NOT TARGET GTest::gtest)
  find_package(GTest REQUIRED)
endif()
