# Installs the build tree into a fresh prefix and uses the package from outside, the
# ways a consumer would: the CMake package (shared and static, from C++ and C), the
# pkg-config file (from C and C++), and the example hosts, the control host among them.
#
# cmake -D BUILD_DIR=... -D SOURCE_DIR=... -D WORK_DIR=... -D GENERATOR=...
#       -D BUILD_TYPE=... -D C_COMPILER=... -D CXX_COMPILER=... -D LIBDIR=...
#       -D VERSION=... -D NM=... -D CLI=ON|OFF -D SQLITE=ON|OFF
#       [-D C_FLAGS=... -D CXX_FLAGS=... -D EXE_LINKER_FLAGS=...]
#       -P install_and_consume.cmake
# The compiler and linker flags of the build are passed on, so that a sanitizer build
# also builds its consumers with the sanitizer.
cmake_minimum_required(VERSION 3.25)

set(PREFIX ${WORK_DIR}/prefix)
include(${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake)
list(APPEND project_args -DCMAKE_PREFIX_PATH=${PREFIX})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

string(REGEX MATCH "^[0-9]+" VERSION_MAJOR "${VERSION}")
set(installed_library ${PREFIX}/${LIBDIR}/libvandrelcalc.so.${VERSION_MAJOR})

# 1. Install and look at what landed.
run("installing" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --config ${BUILD_TYPE})
set(expected_files
  include/vandrelcalc/error_display.hpp include/vandrelcalc/evaluator.hpp include/vandrelcalc/utf.hpp
  include/vandrelcalc/host_words.hpp include/vandrelcalc/diagnostic.hpp
  include/vandrelcalc/language.hpp include/vandrelcalc/extras.hpp
  include/vandrelcalc/formula_set.hpp
  include/vandrelcalc/number_text.hpp include/vandrelcalc/bound_variable.hpp
  include/vandrelcalc/stop.hpp
  include/vandrelcalc/control.hpp
  include/vandrelcalc/control/export.hpp include/vandrelcalc/control/host.hpp
  include/vandrelcalc/control/status.hpp include/vandrelcalc/control/vandrelcalc.hpp
  include/vandrelcalc/control/variant.hpp
  include/vandrelcalc/export.hpp include/vandrelcalc/vandrelcalc.h
  include/vandrelcalc/version.h
  ${LIBDIR}/libvandrelcalc.a ${LIBDIR}/libvandrelcalc.so.${VERSION}
  ${LIBDIR}/libvandrelcalc.so.${VERSION_MAJOR} ${LIBDIR}/libvandrelcalc.so
  ${LIBDIR}/libvandrelcalc_control.a
  ${LIBDIR}/cmake/VandrelCalc/VandrelCalcConfig.cmake
  ${LIBDIR}/cmake/VandrelCalc/VandrelCalcConfigVersion.cmake
  ${LIBDIR}/cmake/VandrelCalc/VandrelCalcTargets.cmake
  ${LIBDIR}/pkgconfig/vandrelcalc.pc
  share/doc/vandrelcalc/LICENSE)
if(CLI)
  list(APPEND expected_files bin/vandrelcalc)
endif()
if(SQLITE)
  list(APPEND expected_files ${LIBDIR}/vandrelcalc/vandrelcalc.so)
endif()
foreach(file IN LISTS expected_files)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The headers are the public ones and no others.
file(GLOB_RECURSE installed_headers RELATIVE ${PREFIX} ${PREFIX}/include/*)
list(REMOVE_ITEM installed_headers ${expected_files})
if(installed_headers)
  message(FATAL_ERROR "installed beside the public headers: ${installed_headers}")
endif()

# 2. The shared library exports the public API and nothing else: the C functions, the
#    vandrelcalc namespace and the type information of its classes.
run("listing the exported symbols" ${NM} -D --defined-only --format=posix
    ${PREFIX}/${LIBDIR}/libvandrelcalc.so)
string(REPLACE "\n" ";" symbols "${last_output}")
set(public_symbol_patterns
  "vandrelcalc_[a-z_0-9]+[@ ]"          # the C API
  "_ZN11vandrelcalc" "_ZNK11vandrelcalc"  # members of the namespace
  "_ZT[ISV]N11vandrelcalc"               # type information and vtables of its classes
  "VANDRELCALC_${VERSION_MAJOR}[@ ]")    # the version node itself
list(JOIN public_symbol_patterns "|" public_symbol)
set(exported_c_functions 0)
foreach(symbol IN LISTS symbols)
  if(symbol STREQUAL "")
    continue()
  endif()
  if(NOT symbol MATCHES "^(${public_symbol})")
    message(FATAL_ERROR "the shared library exports a symbol outside the public API: ${symbol}")
  endif()
  if(symbol MATCHES "^vandrelcalc_create@@VANDRELCALC_${VERSION_MAJOR} ")
    set(exported_c_functions 1)
  endif()
endforeach()
if(NOT exported_c_functions)
  message(FATAL_ERROR
          "vandrelcalc_create is not exported with version VANDRELCALC_${VERSION_MAJOR}")
endif()

# 3. The CMake package: both libraries, from C++ and C, and from a project in C alone.
build_project(consumer ${SOURCE_DIR}/tests/install/consumer -DEXPECTED_VERSION=${VERSION})
foreach(program consumer_cpp_static consumer_c_static consumer_cpp_shared consumer_c_shared)
  run_consumer(${WORK_DIR}/consumer/${program})
endforeach()
expect_shared_library(${WORK_DIR}/consumer/consumer_cpp_shared ${installed_library})
expect_shared_library(${WORK_DIR}/consumer/consumer_c_shared ${installed_library})
expect_shared_library(${WORK_DIR}/consumer/consumer_cpp_static none)
expect_shared_library(${WORK_DIR}/consumer/consumer_c_static none)
# A project in C alone links both libraries too, the static one with the C++ runtime its
# link interface names.
build_project(c_consumer ${SOURCE_DIR}/tests/install/c_consumer)
foreach(program consumer_c_static consumer_c_shared)
  run_consumer(${WORK_DIR}/c_consumer/${program})
endforeach()
expect_shared_library(${WORK_DIR}/c_consumer/consumer_c_static none)
expect_shared_library(${WORK_DIR}/c_consumer/consumer_c_shared ${installed_library})

# 4. The pkg-config file, as a makefile would use it.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --modversion vandrelcalc)
string(STRIP "${last_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version ${pc_version}, expected ${VERSION}")
endif()
run("pkg-config" ${PKG_CONFIG} --cflags --libs vandrelcalc)
separate_arguments(pc_flags UNIX_COMMAND "${last_output}")
run("pkg-config" ${PKG_CONFIG} --variable=libdir vandrelcalc)
string(STRIP "${last_output}" pc_libdir)
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(link_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
set(pc_dir ${WORK_DIR}/pkgconfig)
file(MAKE_DIRECTORY ${pc_dir})
run("compiling the C consumer with pkg-config" ${C_COMPILER} ${c_flags} -std=c11
    ${SOURCE_DIR}/tests/install/consumer/consumer.c ${pc_flags} ${link_flags}
    -Wl,-rpath,${pc_libdir} -o ${pc_dir}/consumer_c)
run("compiling the C++ consumer with pkg-config" ${CXX_COMPILER} ${cxx_flags} -std=c++20
    ${SOURCE_DIR}/tests/install/consumer/consumer.cpp ${pc_flags} ${link_flags}
    -Wl,-rpath,${pc_libdir} -o ${pc_dir}/consumer_cpp)
foreach(program consumer_c consumer_cpp)
  run_consumer(${pc_dir}/${program})
  expect_shared_library(${pc_dir}/${program} ${installed_library})
endforeach()

# 5. The example hosts, as outside projects: the C host on the shared library, the C++
#    host on the static one, the control host on the static control library, which brings
#    the static component.
set(c_host_output example_output.txt)
set(cpp_host_output example_output.txt)
set(control_host_output control_host_output.txt)
set(c_host_linkage ${installed_library})
set(cpp_host_linkage none)
set(control_host_linkage none)
foreach(host c_host cpp_host control_host)
  build_project(${host} ${SOURCE_DIR}/examples/${host})
  expect_shared_library(${WORK_DIR}/${host}/example_${host} ${${host}_linkage})
  run("running the installed ${host}" ${CMAKE_COMMAND}
      -D PROGRAM=${WORK_DIR}/${host}/example_${host}
      -D EXPECTED=${SOURCE_DIR}/tests/install/${${host}_output}
      -P ${SOURCE_DIR}/tests/install/run_and_compare.cmake)
endforeach()

message(STATUS "installed package used from CMake, pkg-config and the example hosts")
