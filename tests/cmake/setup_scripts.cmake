# The scripts' own functions, on made-up machines and roots.

# The scripts' set-up: the Debian mirror as apt reports it for made-up apt
# sources and archives, and the apt source a fresh root of a release gets.
add_test(NAME Setup.MirrorAndReleaseSources
         COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/setup/setup_test.sh ${PROJECT_SOURCE_DIR}/scripts/lib/setup.sh)
# What the Debian builds read from the mirror: a release's architectures,
# and the line naming what the mirror lacks for one.
add_test(NAME Setup.ReleaseArchitecturesAndMissingPackages
         COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian_build_test.sh ${PROJECT_SOURCE_DIR}/scripts/lib)

# The other architectures' roots: what qemu -L looks up stays inside them;
# and what the scripts say became of each architecture's build and root.
add_test(NAME Setup.ArchitectureRootsKeepQemuInside
         COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/setup/architectures_test.sh
                 ${PROJECT_SOURCE_DIR}/scripts/lib/setup.sh ${PROJECT_SOURCE_DIR}/scripts/lib/architectures.sh)
# What the build-time tests as each build daemon runs them are given, and
# what becomes of a run: qemu's own fault taken on mips64el alone.
add_test(NAME Setup.BuilddTestsResults
         COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/buildd_result_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(Setup.MirrorAndReleaseSources Setup.ReleaseArchitecturesAndMissingPackages
                     Setup.ArchitectureRootsKeepQemuInside Setup.BuilddTestsResults PROPERTIES LABELS unit)

# Two roots entered at once through scripts/lib/enter/ stay apart: what
# each makes in /dev/shm, /tmp and /dev the other never sees, nor this
# machine. Needs root, as the package checks do.
add_test(NAME Setup.RootsEnteredTogetherStayApart
         COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/setup/roots_apart_test.sh ${PROJECT_SOURCE_DIR}/scripts/lib/enter
                 ${CMAKE_CURRENT_BINARY_DIR}/roots-apart-test)
set_tests_properties(Setup.RootsEnteredTogetherStayApart PROPERTIES TIMEOUT 300 LABELS package)
