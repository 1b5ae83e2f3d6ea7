# Set-up of the Windows build, before any target exists.

# Windows DLLs carry no "lib" prefix: the module imports tarnexa.dll, and a
# host loads mavrelon.dll.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

# Third-party libraries. Debian packages only ship them for the native
# system, so each is built or wrapped here from Debian's own sources and
# headers, under the imported names that cmake/Dependencies.cmake would find
# natively.
include(${CMAKE_CURRENT_LIST_DIR}/../TinyXmlFromSource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
if(MAVRELON_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)
endif()
