# Header-only libraries for Windows: Debian's headers, seen through a folder
# of their own. Debian's config packages would put all of /usr/include on the
# cross compiler's path, where glibc's headers would hide mingw's. The
# targets are defined first; find_package then still finds Debian's config
# (its version check included), which leaves a defined target alone.
set(_header_root ${CMAKE_BINARY_DIR}/_deps/include)

function(mavrelon_wrap_headers package target subdir)
  if(NOT EXISTS /usr/include/${subdir})
    message(FATAL_ERROR "/usr/include/${subdir} is missing: install its Debian package")
  endif()
  file(MAKE_DIRECTORY ${_header_root})
  if(NOT EXISTS ${_header_root}/${subdir})
    file(CREATE_LINK /usr/include/${subdir} ${_header_root}/${subdir} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_header_root})
  set(${package}_DIR /usr/share/cmake/${package} CACHE PATH "Debian's config of ${package}")
endfunction()

mavrelon_wrap_headers(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
if(MAVRELON_BUILD_TOOLS)
  mavrelon_wrap_headers(CLI11 CLI11::CLI11 CLI)
endif()
