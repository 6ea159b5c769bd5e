# Run by cpack once the files are staged: the Debian changelog, signed by the
# maintainer the package names (which is known only now: cpack -D may give
# one), compressed without a time stamp as Debian keeps it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(PROJECT_VERSION "${CPACK_PACKAGE_VERSION}")
set(QF_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(docs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QF_DOCDIR}")
configure_file("${CPACK_QF_CHANGELOG_TEMPLATE}" "${CPACK_TOPLEVEL_DIRECTORY}/changelog" @ONLY)
file(MAKE_DIRECTORY "${docs}")
execute_process(COMMAND gzip -9n -c "${CPACK_TOPLEVEL_DIRECTORY}/changelog"
  OUTPUT_FILE "${docs}/changelog.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot compress the changelog into ${docs}")
endif()
