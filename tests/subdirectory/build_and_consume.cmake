# Builds the outside project in consumer/, which adds this source tree with
# add_subdirectory, where GoogleTest, Google Benchmark, nlohmann_json, pkg-config and
# Doxygen cannot be found and nothing can be downloaded, then runs what it built. A
# subproject that required any of them fails to configure: a REQUIRED find_package of a
# disabled package is an error.
#
# cmake -D SOURCE_DIR=... -D WORK_DIR=... -D GENERATOR=... -D BUILD_TYPE=...
#       -D C_COMPILER=... -D CXX_COMPILER=... -D VERSION=...
#       [-D C_FLAGS=... -D CXX_FLAGS=... -D EXE_LINKER_FLAGS=...]
#       -P build_and_consume.cmake
cmake_minimum_required(VERSION 3.25)

include(${SOURCE_DIR}/tests/install/consumer_steps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(unavailable)
foreach(package GTest GoogleTest benchmark nlohmann_json PkgConfig Doxygen)
  list(APPEND unavailable -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
build_project(consumer ${SOURCE_DIR}/tests/subdirectory/consumer ${unavailable}
              -DFETCHCONTENT_FULLY_DISCONNECTED=ON)

string(REGEX MATCH "^[0-9]+" VERSION_MAJOR "${VERSION}")
set(built_library ${WORK_DIR}/consumer/vandrelcalc/src/libvandrelcalc.so.${VERSION_MAJOR})
foreach(program consumer_cpp_static consumer_c_static consumer_cpp_shared consumer_c_shared)
  run_consumer(${WORK_DIR}/consumer/${program})
endforeach()
expect_shared_library(${WORK_DIR}/consumer/consumer_cpp_static none)
expect_shared_library(${WORK_DIR}/consumer/consumer_c_static none)
expect_shared_library(${WORK_DIR}/consumer/consumer_cpp_shared ${built_library})
expect_shared_library(${WORK_DIR}/consumer/consumer_c_shared ${built_library})

run("running the control host" ${CMAKE_COMMAND}
    -D PROGRAM=${WORK_DIR}/consumer/control_host/example_control_host
    -D EXPECTED=${SOURCE_DIR}/tests/install/control_host_output.txt
    -P ${SOURCE_DIR}/tests/install/run_and_compare.cmake)

message(STATUS "VandrelCalc built and used as a subproject without the test and tool packages")
