# Include roots that hold exactly what a target may see.
#
# A root is a folder in the build tree with links to the header folders or
# files that it lets through, so that "text/convert.h" is found through the
# root of the text layer and "export/config_xml_writer.h" through no root but
# the export's. A target that is not given a root cannot include what is
# behind it: the include is a build error. src/README.md has the rules.
set(MAVRELON_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# mavrelon_include_root(<name> <entry> <original> [<entry> <original>]...)
# Makes ${MAVRELON_INCLUDE_ROOTS}/<name>/<entry> a symbolic link to
# <original> and sets MAVRELON_ROOT_<name> to the root's folder. A build folder
# on a file system without links fails here.
function(mavrelon_include_root name)
  set(root ${MAVRELON_INCLUDE_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "mavrelon_include_root(${name}): entries come in <entry> <original> pairs")
  endif()
  while(pairs)
    list(POP_FRONT pairs entry original)
    if(NOT EXISTS ${original})
      message(FATAL_ERROR "mavrelon_include_root(${name}): ${original} does not exist")
    endif()
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    set(link ${root}/${entry})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} target)
      if(target STREQUAL original)
        continue()
      endif()
      file(REMOVE ${link})  # the link alone, never what it points to
    endif()
    file(CREATE_LINK ${original} ${link} SYMBOLIC)
  endwhile()
  set(MAVRELON_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()
