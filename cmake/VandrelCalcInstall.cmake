# Install rules: both libraries and the control library with their headers, the
# command-line host, the CMake package (find_package(VandrelCalc CONFIG)), the
# pkg-config file and the licence.
#
# Installed targets, named as in the build tree: VandrelCalc::vandrelcalc is the static
# archive; VandrelCalc::vandrelcalc_shared the shared library (when built);
# VandrelCalc::control the control shell, a static archive on top of the static one.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VANDRELCALC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VandrelCalc)

# Each target installs its headers, its HEADERS file set, under include/.
set(VANDRELCALC_INSTALLED_LIBRARIES vandrelcalc vandrelcalc_control)
if(TARGET vandrelcalc_shared)
  list(APPEND VANDRELCALC_INSTALLED_LIBRARIES vandrelcalc_shared)
endif()
install(TARGETS ${VANDRELCALC_INSTALLED_LIBRARIES}
  EXPORT VandrelCalcTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET vandrelcalc_cli)
  install(TARGETS vandrelcalc_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT VandrelCalcTargets
  NAMESPACE VandrelCalc::
  DESTINATION ${VANDRELCALC_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VandrelCalcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VandrelCalcConfig.cmake
  INSTALL_DESTINATION ${VANDRELCALC_CMAKE_DIR})
# Within one major version the interface only grows: 3.x satisfies a request for 3.4.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VandrelCalcConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/VandrelCalcConfig.cmake
  ${PROJECT_BINARY_DIR}/VandrelCalcConfigVersion.cmake
  DESTINATION ${VANDRELCALC_CMAKE_DIR})

# pkg-config: the prefix is found relative to the .pc file, so the package also works
# when installed with `cmake --install --prefix` somewhere other than the configured one.
set(VANDRELCALC_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${VANDRELCALC_PC_DIR}")
  set(VANDRELCALC_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH VANDRELCALC_PC_UP "/prefix/${VANDRELCALC_PC_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" VANDRELCALC_PC_UP "${VANDRELCALC_PC_UP}")
  set(VANDRELCALC_PC_PREFIX "\${pcfiledir}/${VANDRELCALC_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VANDRELCALC_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VANDRELCALC_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vandrelcalc.pc.in
  ${PROJECT_BINARY_DIR}/vandrelcalc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vandrelcalc.pc DESTINATION ${VANDRELCALC_PC_DIR})

# The licence goes with every copy of the libraries and the headers.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vandrelcalc)
