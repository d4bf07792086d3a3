# Installs BUILD_DIR into a fresh prefix under WORK_DIR and fails unless
# exactly the programs, their manual pages, the licence and the changelog
# arrive.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/prefix ${WORK_DIR}/prefix/*)
list(SORT installed)
set(expected bin/Halvorinde bin/HalvorindeProbe share/doc/halvorinde/CHANGELOG.md share/doc/halvorinde/LICENSE
    share/man/man1/Halvorinde.1.gz share/man/man1/HalvorindeProbe.1.gz)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected exactly:\n  ${expected}")
endif()
foreach(program bin/Halvorinde bin/HalvorindeProbe)
    execute_process(COMMAND test -x ${WORK_DIR}/prefix/${program} RESULT_VARIABLE not_executable)
    if(not_executable)
        message(FATAL_ERROR "${program} is not executable")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
