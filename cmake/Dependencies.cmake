# Third-party libraries, all from the system's packages. Each ends up as an
# imported target: tinyxml::tinyxml, nlohmann_json::nlohmann_json, GTest::*.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/Setup.cmake)
endif()

find_package(PkgConfig REQUIRED)

if(NOT TARGET tinyxml::tinyxml)
  pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET GLOBAL tinyxml)
  add_library(tinyxml::tinyxml ALIAS PkgConfig::TINYXML)
endif()

if(NOT TARGET nlohmann_json::nlohmann_json)
  find_package(nlohmann_json 3 REQUIRED)
endif()

if(MAVRELON_BUILD_TESTS AND NOT TARGET GTest::gtest)
  find_package(GTest REQUIRED)
endif()
