# Installing and packaging: the install, the Debian package scripts/package
# made, the source release and the manual pages.
add_test(NAME Install.PutsExactlyTheProgramsPagesAndDocs
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_files.cmake)
# The licence and the version, each kept in one place upstream, as the
# Debian packaging states them.
add_test(NAME Package.CopyrightStatesTheLicence
         COMMAND ${CMAKE_COMMAND} -DCOPYRIGHT=${PROJECT_SOURCE_DIR}/debian/copyright
                 -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright_licence.cmake)
add_test(NAME Package.ChangelogsNameTheProjectVersion
         COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                 -DDEBIAN_CHANGELOG=${PROJECT_SOURCE_DIR}/debian/changelog
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/versions.cmake)
# The Debian packages made by scripts/package (which scripts/test runs
# first), beside the binary package for this machine: what users install.
set(HALVORINDE_RELEASE_DEB "" CACHE FILEPATH "The Debian package scripts/package made, to check as shipped")
if(HALVORINDE_RELEASE_DEB)
    find_program(LINTIAN lintian REQUIRED)
    find_program(DPKG_DEB dpkg-deb REQUIRED)
    string(REGEX REPLACE "[.]deb$" ".changes" changes ${HALVORINDE_RELEASE_DEB})
    add_test(NAME Package.DebHasItsControlFieldsAndFiles
             COMMAND ${CMAKE_COMMAND} -DDEB=${HALVORINDE_RELEASE_DEB} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-test
                     -DVERSION=${PROJECT_VERSION} -DCOPYRIGHT=${PROJECT_SOURCE_DIR}/debian/copyright
                     -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb_package.cmake)
    # The .changes: the source package and the binary packages, -dbgsym too.
    add_test(NAME Package.LintianReportsNoTag
             COMMAND ${CMAKE_COMMAND} -DLINTIAN=${LINTIAN} -DPACKAGE=${changes}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lintian-test
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian.cmake)
    find_program(BLHC blhc REQUIRED)
    string(REGEX REPLACE "[.]deb$" ".build" build_log ${HALVORINDE_RELEASE_DEB})
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_test(NAME Package.BuildLogHasTheHardeningFlags
             COMMAND ${CMAKE_COMMAND} -DBLHC=${BLHC} -DLOG=${build_log} -DARCH=${native_arch}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/blhc.cmake)
    # The source package carries git's debian/, and the build ran the
    # build-time tests and they passed, as its log shows.
    string(REGEX REPLACE "_[^_]+[.]deb$" ".dsc" dsc ${HALVORINDE_RELEASE_DEB})
    add_test(NAME Package.SourcePackageHoldsGitsDebian
             COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/source_package_debian.sh ${PROJECT_SOURCE_DIR}
                     ${dsc} ${CMAKE_CURRENT_BINARY_DIR}/source-package-test)
    add_test(NAME Package.BuildRanItsTestsAndTheyPassed
             COMMAND ${CMAKE_COMMAND} -DLOG=${build_log} -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/build_ran_tests.cmake)
    add_test(NAME Package.ProgramsAreHardenedAndStripped
             COMMAND ${CMAKE_COMMAND} -DDEB=${HALVORINDE_RELEASE_DEB}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/hardening-test
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/hardened_programs.cmake)
    # The package's autopkgtests, run by autopkgtest in a fresh root of this
    # release (as root, or through sudo).
    add_test(NAME Package.AutopkgtestsPass
             COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/autopkgtest.sh ${PROJECT_SOURCE_DIR})
    # Each of the long package checks below spends most of its time in apt
    # and dpkg, on one core: so ctest is told, and starts them first.
    set_tests_properties(Package.AutopkgtestsPass PROPERTIES TIMEOUT 900 COST 900)
    # Debian's QA tools on it: reprotest's two builds under its variations;
    # a binNMU and a backport built, and piuparts' install, purge and
    # upgrades between them.
    add_test(NAME Package.ReprotestFindsTheSameBinaryPackages
             COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/reprotest.sh ${PROJECT_SOURCE_DIR})
    add_test(NAME Package.RebuildsBuildAndPiupartsUpgradesBetweenThem
             COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/rebuilds_and_upgrades.sh ${PROJECT_SOURCE_DIR}
                     ${CMAKE_CURRENT_BINARY_DIR}/rebuilds-test)
    set_tests_properties(Package.ReprotestFindsTheSameBinaryPackages PROPERTIES TIMEOUT 900 COST 900)
    set_tests_properties(Package.RebuildsBuildAndPiupartsUpgradesBetweenThem PROPERTIES TIMEOUT 900 COST 900)
    set_tests_properties(Package.DebHasItsControlFieldsAndFiles Package.LintianReportsNoTag
                         Package.BuildLogHasTheHardeningFlags Package.SourcePackageHoldsGitsDebian
                         Package.BuildRanItsTestsAndTheyPassed Package.ProgramsAreHardenedAndStripped
                         Package.AutopkgtestsPass Package.ReprotestFindsTheSameBinaryPackages
                         Package.RebuildsBuildAndPiupartsUpgradesBetweenThem PROPERTIES LABELS package)
else()
    halvorinde_not_configured(ReleasePackage package
        "the release package's checks (its fields and files, lintian, hardening, autopkgtest): configure with -DHALVORINDE_RELEASE_DEB=<the .deb that scripts/package prints>, as scripts/test does")
endif()
# The source release, made from git: only where the sources are a git work tree.
find_package(Git)
if(Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    add_test(NAME Package.SourceReleaseHoldsWhatGitTracksAndBuilds
             COMMAND ${CMAKE_COMMAND} -DSCRIPT=${PROJECT_SOURCE_DIR}/scripts/source-release
                     -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/source-release-test
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/source_release.cmake)
    set_tests_properties(Package.SourceReleaseHoldsWhatGitTracksAndBuilds PROPERTIES LABELS unit)
    # docs/packaging.md's maintainer recipe, as written, in a clean clone.
    find_program(DPKG_SOURCE dpkg-source)
    if(DPKG_SOURCE)
        add_test(NAME Package.MaintainerRecipeMakesTheSourcePackage
                 COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/maintainer_recipe.sh ${PROJECT_SOURCE_DIR}
                         ${CMAKE_CURRENT_BINARY_DIR}/maintainer-recipe-test)
        set_tests_properties(Package.MaintainerRecipeMakesTheSourcePackage PROPERTIES LABELS unit)
    else()
        halvorinde_not_configured(MaintainerRecipe unit
            "the maintainer recipe's test: it needs dpkg-source (apt-get install dpkg-dev)")
    endif()
    # Every release file built a second time, at another path, must have
    # the same bytes. It builds with two cores, and starts first, being
    # among the longest.
    if(HALVORINDE_RELEASE_DEB)
        find_program(DIFFOSCOPE diffoscope REQUIRED)
        # The architectures whose packages are built twice: this machine's,
        # or those scripts/test names.
        execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native_arch
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(HALVORINDE_REPRODUCIBLE_ARCHES ${native_arch} CACHE STRING
            "The architectures whose Debian packages the reproducibility test builds again")
        string(REGEX REPLACE "[; ]+" "," arches "${HALVORINDE_REPRODUCIBLE_ARCHES}")
        add_test(NAME Package.ReleaseFilesAreReproducible
                 COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/reproducible.sh ${PROJECT_SOURCE_DIR}
                         ${HALVORINDE_RELEASE_DEB} ${arches} "${HALVORINDE_WINDOWS_DIR}"
                         ${CMAKE_CURRENT_BINARY_DIR}/reproducible-test ${DIFFOSCOPE})
        set_tests_properties(Package.ReleaseFilesAreReproducible PROPERTIES TIMEOUT 900 PROCESSORS 2 COST 1000)
        set_tests_properties(Package.ReleaseFilesAreReproducible PROPERTIES LABELS package)
    endif()
else()
    halvorinde_not_configured(SourceRelease unit "the source release's test: it needs git (apt-get install git) and a git clone")
endif()
# What 0 means for each program, the other page, what the exit skips and
# keeps and, for the probe, the timeout recipe with timeout's status.
set(exit_keeps "skips GLUT's own clean-up" "flushes the C library's output streams" "gmon.out")
add_test(NAME Man.HalvorindeRendersWithoutWarnings
         COMMAND ${CMAKE_COMMAND} -DPAGE=${PROJECT_BINARY_DIR}/man/Halvorinde.1
                 "-DALSO=0 The window was closed.;SEE ALSO HalvorindeProbe(1);timeout(1);${exit_keeps}"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_page.cmake)
add_test(NAME Man.HalvorindeProbeRendersWithoutWarnings
         COMMAND ${CMAKE_COMMAND} -DPAGE=${PROJECT_BINARY_DIR}/man/HalvorindeProbe.1
                 "-DALSO=${exit_keeps};0 An RGBA OpenGL window could be opened on this display.;SEE ALSO Halvorinde(1);EXAMPLES;timeout 10 HalvorindeProbe;exits 124;timeout 10 prlimit --as=$((8 << 30)) HalvorindeProbe;124 No end within 10 seconds"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/man_page.cmake)
# Checks of the build's own files and of the sources, on no X server.
set_tests_properties(Install.PutsExactlyTheProgramsPagesAndDocs Package.CopyrightStatesTheLicence
                     Package.ChangelogsNameTheProjectVersion Man.HalvorindeRendersWithoutWarnings
                     Man.HalvorindeProbeRendersWithoutWarnings PROPERTIES LABELS unit)
