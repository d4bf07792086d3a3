# Runs Debian's lintian (LINTIAN) on PACKAGE, a Debian package or a .changes
# (the source package and the binary packages it names), with every tag
# shown and no override honoured, and fails on any tag, printing them.
# lintian leaves temporary files behind, so it gets WORK_DIR for them.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${LINTIAN} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
message(STATUS "${version} on ${PACKAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}
                        ${LINTIAN} --pedantic --display-info --no-override --tag-display-limit 0
                        --fail-on error,warning,info,pedantic ${PACKAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE log)
file(REMOVE_RECURSE ${WORK_DIR})
string(STRIP "${tags}" tags)
if(NOT status EQUAL 0 OR NOT tags STREQUAL "")
    message(FATAL_ERROR "lintian exited with ${status} and reports:\n${tags}\n${log}")
endif()
