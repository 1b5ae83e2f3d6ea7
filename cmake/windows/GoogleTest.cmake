# GoogleTest for Windows from Debian's googletest sources, built with the
# cross compiler. Its CMake project defines GTest::gtest, GTest::gmock and
# GTest::gtest_main.
set(_googletest_src /usr/src/googletest)
if(NOT EXISTS ${_googletest_src}/CMakeLists.txt)
  message(FATAL_ERROR "${_googletest_src} is missing: install Debian's googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${_googletest_src} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
