# Writes the manual page of a program from what its --help and --version print, so that the two
# never disagree. The lines up to the first empty one are the synopsis (a leading "usage:" is
# dropped); the rest is the description, kept line for line, since its columns carry meaning that
# reflowing would lose.
# cmake -DPROGRAM=path -DSUMMARY=text -DOUTPUT=file.1 -P man_page.cmake
foreach(variable PROGRAM SUMMARY OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake needs -D${variable}=...")
  endif()
endforeach()

foreach(option help version)
  execute_process(COMMAND ${PROGRAM} --${option} OUTPUT_VARIABLE ${option} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --${option} failed: ${status}")
  endif()
endforeach()
get_filename_component(name ${PROGRAM} NAME)
string(STRIP "${version}" version)
string(TOUPPER "${name}" title)

# Text to roff: backslashes and hyphens taken literally, and no line read as a request.
function(to_roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(FIND "${help}" "\n\n" blank)
if(blank EQUAL -1)
  set(synopsis "${help}")
  set(description "")
else()
  string(SUBSTRING "${help}" 0 ${blank} synopsis)
  math(EXPR rest "${blank} + 2")
  string(SUBSTRING "${help}" ${rest} -1 description)
endif()
string(REGEX REPLACE "^[Uu]sage:[ \t]*" "" synopsis "${synopsis}")
string(REGEX REPLACE "\n[ \t]+" "\n" synopsis "${synopsis}")
string(STRIP "${description}" description)

to_roff("${synopsis}" synopsis)
to_roff("${description}" description)
to_roff("${SUMMARY}" summary)
to_roff("${version}" version)
to_roff("${name}" roff_name)
string(REPLACE "\n${roff_name}" "\n\\fB${roff_name}\\fR" synopsis "\n${synopsis}")
string(REGEX REPLACE "^\n" "" synopsis "${synopsis}")

file(WRITE ${OUTPUT} ".TH ${title} 1 \"\" \"${version}\" \"User Commands\"
.SH NAME
${roff_name} \\- ${summary}
.SH SYNOPSIS
.nf
${synopsis}
.fi
.SH DESCRIPTION
.nf
${description}
.fi
")
