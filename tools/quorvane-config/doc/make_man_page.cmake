# Writes quorvane-config(1) from the tool's own --help texts, so that the page
# cannot say anything else than the program does.
# cmake -DTOOL=<quorvane-config> -DVERSION=<x.y.z> -DOUTPUT=<page> -P make_man_page.cmake
foreach(variable TOOL VERSION OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_man_page.cmake needs -D${variable}=...")
  endif()
endforeach()

function(help_of out)
  execute_process(COMMAND ${TOOL} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${ARGN} --help failed: ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it unchanged: backslashes escaped, and no line taken for
# a request by its first character.
function(as_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(top)
# The subcommands, as the top-level help lists them.
string(REGEX MATCH "Subcommands:\n(.*)\n\n" listing "${top}")
string(REGEX MATCHALL "\n  [a-z-]+ " names "\n${CMAKE_MATCH_1}")
string(REGEX MATCH "^[^\n]*" summary "${top}")

as_roff(top_roff "${top}")
set(page ".TH QUORVANE\\-CONFIG 1 \"\" \"quorvane\\-config ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nquorvane\\-config \\- the command\\-line host of the WAN\\-optimization module\n")
string(APPEND page ".SH SYNOPSIS\n.B quorvane\\-config\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n")
string(APPEND page ".SH DESCRIPTION\n.nf\n${top_roff}.fi\n.SH COMMANDS\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  help_of(text ${name})
  as_roff(text "${text}")
  string(APPEND page ".SS ${name}\n.nf\n${text}.fi\n")
endforeach()
string(APPEND page ".SH FILES\n.TP\n.B settings.json\nThe settings store (\\fBTARNEXA_STORE\\fR); \\fBsettings.json.undo\\fR beside it is the backup that \\fBundo\\fR puts back.\n")
file(WRITE ${OUTPUT} "${page}")
