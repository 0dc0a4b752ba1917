# Runs one Wine step for CTest with its output in a file rather than on CTest's pipe: Wine's
# helper processes inherit a pipe and can hold it open long after the step has ended. The
# step gets no input and at most TIMEOUT seconds; its output is printed once it is over.
#
#   cmake -DOUTPUT=<file> -DTIMEOUT=<seconds> -P run_under_wine.cmake -- <command> <arguments>...
set(command "")
set(in_command FALSE)
foreach(index RANGE 1 ${CMAKE_ARGC})
  if(index EQUAL CMAKE_ARGC)
    break()
  endif()
  if(in_command)
    list(APPEND command "${CMAKE_ARGV${index}}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(in_command TRUE)
  endif()
endforeach()
if(NOT command OR NOT OUTPUT OR NOT TIMEOUT)
  message(FATAL_ERROR "usage: cmake -DOUTPUT=<file> -DTIMEOUT=<seconds> -P run_under_wine.cmake -- <command>...")
endif()

execute_process(COMMAND ${command}
                INPUT_FILE /dev/null
                OUTPUT_FILE "${OUTPUT}"
                ERROR_FILE "${OUTPUT}"
                TIMEOUT ${TIMEOUT}
                RESULT_VARIABLE result)
execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${OUTPUT}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${command}: ${result}")
endif()
