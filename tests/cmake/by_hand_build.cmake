# The README's by-hand build in a fresh root of this machine's release with
# only GLUT's, GL's and GLU's development packages; it makes its root with
# mmdebstrap (as root, or through sudo). Once a suite run: not under the
# sanitizers, which it does not build with.
if(NOT HALVORINDE_SANITIZE)
    find_program(MMDEBSTRAP mmdebstrap REQUIRED)
    add_test(NAME Build.ByHandNeedsOnlyGlutGlAndGlu
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/by_hand_build.sh ${PROJECT_SOURCE_DIR}
                     ${CMAKE_CURRENT_BINARY_DIR}/by-hand-build-test)
    # Among the longest (a root made and two builds): started early.
    set_tests_properties(Build.ByHandNeedsOnlyGlutGlAndGlu PROPERTIES TIMEOUT 600 COST 300)
    # A fresh root from the mirror, as the package checks make.
    set_tests_properties(Build.ByHandNeedsOnlyGlutGlAndGlu PROPERTIES LABELS package)
endif()
