# The copyright file and the gzipped changelog, installed where Debian keeps
# a package's (share/doc/halvorinde), so that the licence goes with every
# copy. Both come from debian/, their one source; a Debian build turns
# HALVORINDE_INSTALL_DOCS off, since dh installs them itself.
option(HALVORINDE_INSTALL_DOCS "Install the copyright file and the changelog" ON)
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^halvorinde \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog starts with \"${changelog_top}\", not version ${PROJECT_VERSION}")
endif()
if(NOT HALVORINDE_INSTALL_DOCS)
    return()
endif()
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT changelog.gz
                   COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/debian/changelog > changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/halvorinde)
