# Steps shared by the scripts that build outside consumers of VandrelCalc
# (install_and_consume.cmake, ../subdirectory/build_and_consume.cmake). Expects WORK_DIR,
# GENERATOR, BUILD_TYPE, C_COMPILER and CXX_COMPILER, and takes C_FLAGS, CXX_FLAGS and
# EXE_LINKER_FLAGS, so that a sanitizer build also builds its consumers with the sanitizer.
if(NOT DEFINED STEP_TIMEOUT)
  set(STEP_TIMEOUT 120)
endif()

# Runs a command; stops the test with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output TIMEOUT ${STEP_TIMEOUT})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${output}")
  endif()
  set(last_output "${output}" PARENT_SCOPE)
endfunction()

# Runs a consumer program, which prints "consumer: ok" when all its checks held.
function(run_consumer program)
  run("running ${program}" ${program})
  if(NOT last_output MATCHES "consumer: ok")
    message(FATAL_ERROR "${program} printed:\n${last_output}")
  endif()
endfunction()

# Asserts where the loader finds libvandrelcalc for program: the file `expected`, or
# nowhere when expected is "none" (a static consumer).
function(expect_shared_library program expected)
  file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${program}
       RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
  set(found "")
  foreach(library IN LISTS resolved unresolved)
    if(library MATCHES "libvandrelcalc")
      cmake_path(SET library NORMALIZE "${library}")
      list(APPEND found ${library})
    endif()
  endforeach()
  if(expected STREQUAL "none")
    if(found)
      message(FATAL_ERROR "${program} should link statically, but needs ${found}")
    endif()
  elseif(NOT found STREQUAL expected)
    message(FATAL_ERROR "${program} should load ${expected}, but loads '${found}'")
  endif()
endfunction()

# The configure arguments every outside CMake project gets.
set(project_args -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")

# Configures and builds the project in `source` in WORK_DIR/name; ARGN are more configure
# arguments.
function(build_project name source)
  run("configuring ${name}" ${CMAKE_COMMAND} -S ${source} -B ${WORK_DIR}/${name} ${project_args}
      ${ARGN})
  run("building ${name}" ${CMAKE_COMMAND} --build ${WORK_DIR}/${name})
endfunction()
