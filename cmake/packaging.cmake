# One Debian package with both programs and their manual pages. Its runtime
# dependencies are computed from the binaries by dpkg-shlibdeps.
set(HALVORINDE_PACKAGE_MAINTAINER "Halvorinde developers <halvorinde@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorinde)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "smooth-shaded OpenGL triangle viewer and GL window probe")
set(CPACK_PACKAGE_CONTACT "${HALVORINDE_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HALVORINDE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary first and indents this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Halvorinde opens a 320x320 GLUT window and shows one smooth-shaded
triangle in a 45 degree perspective that follows every resize.

HalvorindeProbe opens the same window single-buffered and exits 0 at
once: a quick check for scripts that an OpenGL window can be opened on
the display.")

include(CPack)
