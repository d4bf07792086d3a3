# The Debian packages of other architectures (scripts/package --arch ARCH),
# each installed in a root of its architecture's libraries with Mesa's
# drivers (scripts/lib/architectures.sh makes it), its programs run under
# qemu-user on each test's Xvfb: the pixel, window and lifecycle tests; and
# the package's own checks. HALVORINDE_ARCH_PACKAGES and HALVORINDE_ARCH_ROOTS
# are lists of ARCH=PATH; each architecture's tests are named <Arch>.*.
set(HALVORINDE_ARCH_PACKAGES "" CACHE STRING "ARCH=package;...: the packages scripts/package --arch ARCH made")
set(HALVORINDE_ARCH_ROOTS "" CACHE STRING "ARCH=root;...: a root of each architecture with its package installed")
# Faults of an architecture's GL stack under qemu: the test that shows each
# (architecture_faults_test.cpp, built for every architecture, run on its
# own) and the tests it breaks, which are left out there.
set(arch_fault_tests ArchitectureFault.BigEndianPixelsAreShownInTheServersByteOrder
    ArchitectureFault.TheViewerDiesOfSigbusOnItsFirstDraw)
set(arch_fault_s390x ArchitectureFault.BigEndianPixelsAreShownInTheServersByteOrder)
set(arch_fault_breaks_s390x */Pixels.* Window_.ArgumentsGlutDoesNotKnowAreIgnored)
set(arch_fault_mips64el ArchitectureFault.TheViewerDiesOfSigbusOnItsFirstDraw)
set(arch_fault_breaks_mips64el */Pixels.* Window_.* Lifecycle.*Viewer*)
# The autopkgtests that the same faults break.
set(arch_fault_autopkgtests_s390x viewer)
set(arch_fault_autopkgtests_mips64el viewer)
function(halvorinde_arch_path list arch out)
    set(found "")
    foreach(entry IN LISTS list)
        if(entry MATCHES "^${arch}=(.+)$")
            set(found "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()
# qemu-user's program for each Debian architecture (qemu's name for it).
set(qemu_for_arm64 aarch64)
set(qemu_for_armhf arm)
set(qemu_for_armel arm)
set(qemu_for_i386 i386)
set(qemu_for_mipsel mipsel)
set(qemu_for_mips64el mips64el)
set(qemu_for_ppc64el ppc64le)
set(qemu_for_riscv64 riscv64)
set(qemu_for_s390x s390x)
set(qemu_for_amd64 x86_64)
function(halvorinde_architecture_tests arch deb root)
    if(NOT qemu_for_${arch})
        message(FATAL_ERROR "No qemu-user program is known for the architecture ${arch}")
    endif()
    find_program(QEMU_${arch} qemu-${qemu_for_${arch}} REQUIRED)
    find_program(DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
    execute_process(COMMAND ${DPKG_ARCHITECTURE} -a ${arch} -qDEB_HOST_GNU_TYPE OUTPUT_VARIABLE triplet
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    # The target's own readelf, which knows its machine's flags.
    find_program(READELF_${arch} ${triplet}-readelf REQUIRED)
    string(SUBSTRING ${arch} 0 1 first)
    string(SUBSTRING ${arch} 1 -1 rest)
    string(TOUPPER ${first} first)
    set(prefix ${first}${rest})

    set(target halvorinde_${arch}_tests)
    set(left_out ${arch_fault_tests})
    if(arch_fault_${arch})
        list(REMOVE_ITEM left_out ${arch_fault_${arch}})
        list(APPEND left_out ${arch_fault_breaks_${arch}})
    endif()
    list(JOIN left_out ":" left_out)
    # The tests themselves are compiled once for all architectures; what
    # names the programs and how to start them, once for each.
    if(NOT TARGET halvorinde_architecture_test_cases)
        add_library(halvorinde_architecture_test_cases OBJECT architecture_faults_test.cpp emulated_loader_test.cpp)
        target_link_libraries(halvorinde_architecture_test_cases PRIVATE halvorinde_harness OpenGL::GL OpenGL::GLX
                              GTest::gtest halvorinde_options)
    endif()
    halvorinde_test_cases()
    add_executable(${target} viewer_fixture.cpp)
    target_link_libraries(${target} PRIVATE halvorinde_architecture_test_cases halvorinde_program_test_cases
                          halvorinde_window_test_cases halvorinde_harness OpenGL::GL OpenGL::GLX halvorinde_test_main
                          halvorinde_options)
    target_compile_definitions(${target} PRIVATE
        HALVORINDE_VIEWER_PATH="${root}/usr/bin/Halvorinde"
        HALVORINDE_PROBE_PATH="${root}/usr/bin/HalvorindeProbe"
        HALVORINDE_EMULATOR="${QEMU_${arch}}"
        HALVORINDE_EMULATOR_ROOT="${root}"
        HALVORINDE_ARTIFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/${arch}-artifacts")
    gtest_discover_tests(${target} TEST_PREFIX ${prefix}. TEST_FILTER "-${left_out}" PROPERTIES TIMEOUT 180
                         LABELS architecture)

    add_test(NAME ${prefix}.RootHoldsThePackage
             COMMAND ${CMAKE_COMMAND} -DDPKG_DEB=${DPKG_DEB} -DDEB=${deb} -DROOT=${root}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${arch}-root-test
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/root_holds_package.cmake)
    # The .changes: the source package and this architecture's binary packages.
    string(REGEX REPLACE "[.]deb$" ".changes" changes ${deb})
    add_test(NAME ${prefix}.PackageLintianReportsNoTag
             COMMAND ${CMAKE_COMMAND} -DLINTIAN=${LINTIAN} -DPACKAGE=${changes}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${arch}-lintian-test
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian.cmake)
    string(REGEX REPLACE "[.]deb$" ".build" build_log ${deb})
    add_test(NAME ${prefix}.BuildLogHasTheHardeningFlags
             COMMAND ${CMAKE_COMMAND} -DBLHC=${BLHC} -DLOG=${build_log} -DARCH=${arch}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/blhc.cmake)
    add_test(NAME ${prefix}.ProgramsAreHardenedAndStripped
             COMMAND ${CMAKE_COMMAND} -DDEB=${deb} -DREADELF=${READELF_${arch}}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${arch}-hardening-test
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/hardened_programs.cmake)
    set_tests_properties(${prefix}.RootHoldsThePackage ${prefix}.PackageLintianReportsNoTag
                         ${prefix}.BuildLogHasTheHardeningFlags ${prefix}.ProgramsAreHardenedAndStripped
                         PROPERTIES LABELS architecture)
    if(HALVORINDE_RELEASE_DEB)
        add_test(NAME ${prefix}.PackageHasTheNativePackagesFilesAndDependencies
                 COMMAND ${CMAKE_COMMAND} -DDPKG_DEB=${DPKG_DEB} -DNATIVE=${HALVORINDE_RELEASE_DEB}
                         -DOTHER=${deb} -DARCH=${arch}
                         -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/same_package.cmake)
        set_tests_properties(${prefix}.PackageHasTheNativePackagesFilesAndDependencies PROPERTIES LABELS architecture)
    endif()
    # The source package's autopkgtests, run on this machine with the
    # installed programs found on PATH as wrappers that start them under qemu.
    if(EXISTS ${PROJECT_SOURCE_DIR}/debian/tests/control)
        add_test(NAME ${prefix}.Autopkgtests
                 COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/autopkgtests_under_qemu.sh
                         ${PROJECT_SOURCE_DIR}/debian/tests ${deb} ${QEMU_${arch}} ${root}
                         ${CMAKE_CURRENT_BINARY_DIR}/${arch}-autopkgtest "${arch_fault_autopkgtests_${arch}}")
        # Every test under qemu in one: started early.
        set_tests_properties(${prefix}.Autopkgtests PROPERTIES TIMEOUT 600 COST 120)
        set_tests_properties(${prefix}.Autopkgtests PROPERTIES LABELS architecture)
    endif()
endfunction()
# What the README says CI tests, this suite must test: the machine's own
# package and the other architectures' given above.
if(HALVORINDE_WHOLE_SUITE)
    set(tested_arches "")
    if(HALVORINDE_RELEASE_DEB)
        execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE tested_arches
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    foreach(entry IN LISTS HALVORINDE_ARCH_PACKAGES)
        string(REGEX REPLACE "=.*" "" arch "${entry}")
        list(APPEND tested_arches ${arch})
    endforeach()
    set(known_arches "")
    get_directory_property(variables VARIABLES)
    foreach(variable IN LISTS variables)
        if(variable MATCHES "^qemu_for_(.+)$")
            list(APPEND known_arches ${CMAKE_MATCH_1})
        endif()
    endforeach()
    add_test(NAME Suite.ArchitecturesTheReadmeSaysCiTestsAreTested
             COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md "-DTESTED=${tested_arches}"
                     "-DKNOWN=${known_arches}" -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/readme_architectures.cmake)
    set_tests_properties(Suite.ArchitecturesTheReadmeSaysCiTestsAreTested PROPERTIES LABELS architecture)
endif()
if(HALVORINDE_ARCH_PACKAGES)
    find_program(LINTIAN lintian REQUIRED)
    find_program(BLHC blhc REQUIRED)
    find_program(DPKG_DEB dpkg-deb REQUIRED)
    foreach(entry IN LISTS HALVORINDE_ARCH_PACKAGES)
        if(NOT entry MATCHES "^([a-z0-9]+)=(.+)$")
            message(FATAL_ERROR "HALVORINDE_ARCH_PACKAGES: \"${entry}\" is not ARCH=PATH")
        endif()
        set(arch ${CMAKE_MATCH_1})
        set(deb ${CMAKE_MATCH_2})
        halvorinde_arch_path("${HALVORINDE_ARCH_ROOTS}" ${arch} root)
        if(NOT root)
            message(FATAL_ERROR "HALVORINDE_ARCH_ROOTS names no root for ${arch}")
        endif()
        halvorinde_architecture_tests(${arch} ${deb} ${root})
    endforeach()
else()
    halvorinde_not_configured(OtherArchitectures architecture
        "the arm64 and armhf packages' tests under qemu-user: configure with -DHALVORINDE_ARCH_PACKAGES=arm64=<the .deb that scripts/package --arch arm64 prints>;armhf=<...> and -DHALVORINDE_ARCH_ROOTS=arm64=<its test root>;armhf=<...>, as scripts/test does")
endif()
