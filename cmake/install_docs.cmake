# The licence and the changelog, installed where a package keeps its
# documents (share/doc/halvorinde), so that the licence goes with every copy.
# A distribution's build that installs its own copyright file and
# changelogs turns HALVORINDE_INSTALL_DOCS off, as Debian's does.
option(HALVORINDE_INSTALL_DOCS "Install the licence and the changelog" ON)
if(HALVORINDE_INSTALL_DOCS)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/halvorinde)
endif()
