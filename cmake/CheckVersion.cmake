# Runs PROGRAM --version and checks that it prints "NAME (clipmill) VERSION"
# and exits with 0.
#   cmake -DPROGRAM=path -DNAME=name -DVERSION=x.y.z -P CheckVersion.cmake
execute_process(COMMAND ${PROGRAM} --version RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} --version exited with ${status}: ${errors}")
endif()
if(NOT output STREQUAL "${NAME} (clipmill) ${VERSION}\n")
  message(FATAL_ERROR "${NAME} --version printed '${output}'")
endif()
