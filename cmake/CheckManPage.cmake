# Formats the manual page PAGE with GROFF and fails on any warning, or when
# one of the expected sections is missing.
#   cmake -DGROFF=groff -DPAGE=file.1 -P CheckManPage.cmake
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -rLL=80n ${PAGE} RESULT_VARIABLE status
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff says (${status}):\n${warnings}")
endif()
file(READ ${PAGE} source)
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES)
  if(NOT source MATCHES "\n\\.SH \"?${section}\"?\n")
    message(FATAL_ERROR "${PAGE}: no section ${section}")
  endif()
endforeach()
if(source MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "${PAGE}: a placeholder was not filled in")
endif()
