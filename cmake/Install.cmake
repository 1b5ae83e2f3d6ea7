# cmake --install: the module, the stand-in host library, the public headers,
# quorvane-config, a CMake package and pkg-config files, and the documents,
# in the GNUInstallDirs layout. Tests, fuzzers and benchmarks stay out.
#
# The module keeps its file name, libmavrelon.so, and needs the host library
# by its plain name, libtarnexa.so (no SONAME version): hosts load the module
# by path and supply a tarnexa of their own. On POSIX it is a plugin in
# LIBDIR/mavrelon whose RUNPATH names LIBDIR, so that a host which loads it
# without having loaded tarnexa gets the one installed beside it; on Windows
# mavrelon.dll sits in BINDIR beside tarnexa.dll, where a host and
# quorvane-config.exe look for it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MAVRELON_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/mavrelon)
set(MAVRELON_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(WIN32)
  set(MAVRELON_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
  set(MAVRELON_INSTALL_HOSTDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(MAVRELON_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/mavrelon)
  set(MAVRELON_INSTALL_HOSTDIR ${CMAKE_INSTALL_LIBDIR})
endif()

# What the build tree's include directories name by absolute path is only for
# the build; installed, the headers are under INCLUDEDIR.
function(_mavrelon_build_only_includes target)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT dirs)
    return()
  endif()
  set(wrapped "")
  foreach(dir IN LISTS dirs)
    if(IS_ABSOLUTE "${dir}")
      list(APPEND wrapped "$<BUILD_INTERFACE:${dir}>")
    else()
      list(APPEND wrapped "${dir}")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${wrapped}")
endfunction()
_mavrelon_build_only_includes(tarnexa)

install(TARGETS tarnexa
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host
  LIBRARY DESTINATION ${MAVRELON_INSTALL_HOSTDIR} COMPONENT host
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
if(NOT WIN32)
  # A RUNPATH, not an RPATH: a tarnexa that the host has loaded already, or one
  # that LD_LIBRARY_PATH names, still comes first.
  file(RELATIVE_PATH _module_to_host /${MAVRELON_INSTALL_MODULEDIR} /${MAVRELON_INSTALL_HOSTDIR})
  string(REGEX REPLACE "/$" "" _module_to_host "${_module_to_host}")
  set_target_properties(mavrelon PROPERTIES INSTALL_RPATH "$ORIGIN/${_module_to_host}")
  target_link_options(mavrelon PRIVATE LINKER:--enable-new-dtags)
endif()
install(TARGETS mavrelon
  RUNTIME DESTINATION ${MAVRELON_INSTALL_MODULEDIR} COMPONENT runtime
  LIBRARY DESTINATION ${MAVRELON_INSTALL_MODULEDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
if(WIN32)
  # An MSVC host makes its import library from the export list.
  install(FILES ${PROJECT_SOURCE_DIR}/src/mavrelon.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()
install(FILES
  ${PROJECT_SOURCE_DIR}/include/mavrelon.h
  ${PROJECT_SOURCE_DIR}/include/tarnexa.h
  ${PROJECT_SOURCE_DIR}/include/tarnexa_admin.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

if(TARGET quorvane-config)
  # Finds the host library wherever the prefix is moved to.
  file(RELATIVE_PATH _tool_to_host /${CMAKE_INSTALL_BINDIR} /${MAVRELON_INSTALL_HOSTDIR})
  set_target_properties(quorvane-config PROPERTIES INSTALL_RPATH "$ORIGIN/${_tool_to_host}")
  # Where the tool looks for the module when it is not beside it.
  file(RELATIVE_PATH _tool_to_module /${CMAKE_INSTALL_BINDIR} /${MAVRELON_INSTALL_MODULEDIR})
  if(_tool_to_module STREQUAL "")
    set(_tool_to_module .)
  endif()
  target_compile_definitions(quorvane-config PRIVATE QUORVANE_CONFIG_MODULE_DIR="${_tool_to_module}")
  install(TARGETS quorvane-config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

set(MAVRELON_MAINTAINER "the mavrelon developers <mavrelon-devel@lists.example.org>")
option(MAVRELON_DEBIAN_DOCS "Documents as Debian packages carry them, one folder per package" OFF)
# The man page and the bash completion go with the tool (a cross-built tool
# cannot write its page). Debian wants the page compressed.
if(TARGET quorvane-config-man)
  get_target_property(_man_page quorvane-config-man MAVRELON_MAN_PAGE)
  if(MAVRELON_DEBIAN_DOCS)
    find_program(MAVRELON_GZIP gzip REQUIRED)
    add_custom_command(OUTPUT ${_man_page}.gz
      COMMAND ${MAVRELON_GZIP} -9 -n -f -k ${_man_page}
      DEPENDS ${_man_page})
    add_custom_target(quorvane-config-man-gz ALL DEPENDS ${_man_page}.gz)
    # The page is made by a custom command of the tool's folder, which the
    # Makefile generator does not see from here: only the target orders it.
    add_dependencies(quorvane-config-man-gz quorvane-config-man)
    set(_man_page ${_man_page}.gz)
  endif()
  install(FILES ${_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/quorvane-config/doc/quorvane-config.bash
    RENAME quorvane-config DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    COMPONENT tool)
endif()

if(MAVRELON_DEBIAN_DOCS)
  include(${CMAKE_CURRENT_LIST_DIR}/install/DebianDocs.cmake)
else()
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
  # The README links into docs/ by relative paths.
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT runtime)
endif()

set(MAVRELON_CONFIG_DLL ${WIN32})
if(NOT MAVRELON_CONFIG_DLL)
  set(MAVRELON_CONFIG_DLL 0)
endif()

# The CMake package: imported targets written out by hand, so that the module
# is a MODULE library (a location to load, not to link) whatever kind of
# target builds it. The paths are relative to the package's own folder.
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/install/mavrelonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install/mavrelonConfig.cmake.in
  INSTALL_DESTINATION ${MAVRELON_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR MAVRELON_INSTALL_MODULEDIR MAVRELON_INSTALL_HOSTDIR CMAKE_INSTALL_LIBDIR)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/install/mavrelonConfig.cmake
  INPUT ${PROJECT_BINARY_DIR}/install/mavrelonConfig.cmake.in)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/install/mavrelonConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/install/mavrelonConfig.cmake
  ${PROJECT_BINARY_DIR}/install/mavrelonConfigVersion.cmake
  DESTINATION ${MAVRELON_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: tarnexa to link against, mavrelon for the module's header and
# its location. The prefix is found from the file's own place.
file(RELATIVE_PATH MAVRELON_PC_TO_PREFIX /${MAVRELON_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" MAVRELON_PC_TO_PREFIX "${MAVRELON_PC_TO_PREFIX}")
foreach(pc mavrelon tarnexa)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/install/${pc}.pc.in ${PROJECT_BINARY_DIR}/install/${pc}.pc.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/install/${pc}.pc INPUT ${PROJECT_BINARY_DIR}/install/${pc}.pc.in)
  install(FILES ${PROJECT_BINARY_DIR}/install/${pc}.pc DESTINATION ${MAVRELON_INSTALL_PKGCONFIGDIR} COMPONENT dev)
endforeach()
