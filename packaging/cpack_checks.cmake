# Read by cpack before it makes a package. A Debian package names someone
# who answers for it, and no address is made up: without one, no package.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "The Debian package needs a maintainer, who answers for it: "
    "configure with -DQF_MAINTAINER=\"Name <address>\" "
    "(or give cpack -D \"CPACK_DEBIAN_PACKAGE_MAINTAINER=Name <address>\").")
endif()
