# The Debian package, made by CPack: cpack -G DEB in a build folder, or
# tools/package. Its dependencies are those dpkg-shlibdeps finds the
# executable linked against, so they follow the Qt the build used.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kv517)
set(CPACK_PACKAGE_VENDOR "KV517 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "log two 1-Wire temperature sensors to an HTML page")
set(CPACK_PACKAGE_DESCRIPTION
    "KV517 reads two 1-Wire temperature sensors (DS18B20, DS18S20, DS1820)\n\
through a 1-Wire bus adapter (DS2480B serial adapters or the kernel's 1-Wire\n\
bus masters), shows either reading on demand in Celsius or Fahrenheit, and on\n\
a timer writes a small HTML page with the latest readings and their history.\n\
A simulated bus is built in for trying it without hardware.")
set(KV517_PACKAGE_MAINTAINER "KV517 developers <kv517@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KV517_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The executable knows its installed folder from the configured prefix, so
# the package must install exactly there.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(VERBOSE "Install prefix ${CMAKE_INSTALL_PREFIX}: a Debian package wants /usr "
                 "(the presets ci and release set it)")
endif()
include(CPack)
