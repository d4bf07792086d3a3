# One Debian package with both programs, their manual pages, the copyright
# file and the changelog. Its runtime dependencies are computed from the
# binaries by dpkg-shlibdeps; the programs are stripped as dh_strip strips
# them (debian_strip.cmake).
set(HALVORINDE_PACKAGE_MAINTAINER "Halvorinde developers <halvorinde@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
find_program(GZIP gzip REQUIRED)
# Debian names the folder after the package.
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/halvorinde)

# The copyright file in Debian's machine-readable format, made from LICENSE:
# its copyright line goes to the Copyright field and the text after it,
# indented, with "." for blank lines, to the licence paragraph.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)\n$")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(copyright_holders "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" licence_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in copyright @ONLY)

# The changelog, whose newest entry must be this version's.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^halvorinde \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with \"${changelog_top}\", not version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT changelog.gz
                   COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorinde)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "smooth-shaded OpenGL triangle viewer and GL window probe")
set(CPACK_PACKAGE_CONTACT "${HALVORINDE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)
# Whatever the umask of the one who builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_HALVORINDE_STRIP ${CMAKE_STRIP})
set(CPACK_HALVORINDE_PROGRAMS usr/${CMAKE_INSTALL_BINDIR}/Halvorinde usr/${CMAKE_INSTALL_BINDIR}/HalvorindeProbe)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_strip.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HALVORINDE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(HALVORINDE_DEBIAN_ARCH)
    # A cross build: dpkg-shlibdeps reads the arm64 root's libraries and its
    # dpkg database, whose file lists name the files where they are in the
    # root (scripts/lib/arm64.sh), and takes the target's objdump.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HALVORINDE_DEBIAN_ARCH})
    # /usr/lib first: where /lib is a link into it (merged /usr), the
    # libraries are then found under the path their package gives.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
        ${CMAKE_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE})
    set(CPACK_HALVORINDE_HOST_ARCH ${HALVORINDE_DEBIAN_ARCH})
    set(CPACK_HALVORINDE_ADMINDIR ${CMAKE_SYSROOT}/var/lib/dpkg)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
endif()
# CPack puts the summary first and indents this below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Halvorinde opens a 320x320 GLUT window and shows one smooth-shaded
triangle in a 45 degree perspective that follows every resize.

HalvorindeProbe opens the same window single-buffered and exits 0 at
once: a quick check for scripts that an OpenGL window can be opened on
the display.")

include(CPack)
