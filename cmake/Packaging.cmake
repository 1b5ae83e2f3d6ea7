# cpack -G DEB: Debian packages split as Debian splits a library; on Windows
# cpack -G ZIP: one archive of the installed tree (bin/ with the DLLs and
# quorvane-config.exe, lib/ with the import libraries and mavrelon.def,
# include/). Configure with CMAKE_INSTALL_PREFIX=/usr and
# MAVRELON_DEBIAN_DOCS=ON for the Debian packages.
#
#   libmavrelon       the module, LIBDIR/mavrelon/libmavrelon.so
#   libtarnexa        the stand-in host library, LIBDIR/libtarnexa.so
#   libmavrelon-dev   the headers, the CMake package, the pkg-config files
#   quorvane-config   the command-line host, its man page and bash completion
set(CPACK_PACKAGE_NAME mavrelon)
set(CPACK_PACKAGE_VENDOR "the mavrelon developers")
set(CPACK_PACKAGE_CONTACT "${MAVRELON_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# CPackDeb puts any summary but CMake's own default before each package's
# description, whose first line is that package's synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL runtime host dev tool)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host library that the tool and the module need is not on the system
# yet when the packages are made; the dependencies on it are named below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${MAVRELON_BIN_DIR})

set(_about "mavrelon moves the wan_optimization section of the quorvane endpoint
client's XML configuration file between that file and the client's settings
store.")

# A host supplies its own libtarnexa.so; the module does not depend on the
# stand-in's package.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libmavrelon)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS libtarnexa)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "WAN-optimization configuration module of the quorvane client
${_about}

This package holds the module, which a host loads by its path,
/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/mavrelon/libmavrelon.so. It needs a
host library named libtarnexa.so in the process; libtarnexa is a stand-in.")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME libtarnexa)
set(CPACK_DEBIAN_HOST_DESCRIPTION "stand-in host utility library of the quorvane client
${_about}

This package holds libtarnexa.so, a working stand-in for the client's utility
library: a JSON settings store and a log, as the module uses them.")
# ldconfig runs from the trigger, not from scripts of the package's own.
set(CPACK_DEBIAN_HOST_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/install/debian/triggers
  ${CMAKE_CURRENT_LIST_DIR}/install/debian/postinst ${CMAKE_CURRENT_LIST_DIR}/install/debian/postrm)
set(CPACK_DEBIAN_HOST_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmavrelon-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libmavrelon (= ${_deb_version}), libtarnexa (= ${_deb_version})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the quorvane WAN-optimization module
${_about}

This package holds the headers, the CMake package (find_package(mavrelon))
and the pkg-config files (mavrelon, tarnexa) for hosts that load the module
and link the host library.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME quorvane-config)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libmavrelon (= ${_deb_version}), libtarnexa (= ${_deb_version})")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line host of the quorvane WAN-optimization module
${_about}

quorvane-config loads the module as the client does, exports the stored
settings into a configuration file, imports them from one (also as a dry
run), and shows and edits the store.")

set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
