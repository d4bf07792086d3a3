# Checks that the test root ROOT holds the programs of the Debian package
# DEB byte for byte, so that an architecture's tests never run a root made
# from an older package.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${DPKG_DEB} -x ${DEB} ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB programs RELATIVE ${WORK_DIR} ${WORK_DIR}/usr/bin/*)
if(NOT programs)
    message(FATAL_ERROR "${DEB} holds no programs in usr/bin")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${program} ${ROOT}/${program}
                    RESULT_VARIABLE differs)
    if(differs)
        message(SEND_ERROR "${ROOT}/${program} is not the package's: make the root again (scripts/test does)")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
