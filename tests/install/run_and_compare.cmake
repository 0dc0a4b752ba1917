# Runs PROGRAM (with the arguments in ARGS, a list) and compares its standard output
# with the file EXPECTED. Usage: cmake -D PROGRAM=... -D EXPECTED=... -P run_and_compare.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}\n${output}${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM}: output differs from ${EXPECTED}\n"
                      "--- got:\n${output}--- expected:\n${expected}")
endif()
