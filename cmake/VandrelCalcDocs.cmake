# `docs`: the API reference from the public headers and docs/embedding.md, built with
# Doxygen into <build>/docs/html. Only defined when Doxygen is installed.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/docs/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/docs/Doxyfile
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/docs
    COMMENT "API documentation: ${PROJECT_BINARY_DIR}/docs/html/index.html"
    VERBATIM)
endif()
