# Makes the source release with SCRIPT (scripts/source-release) into
# WORK_DIR and checks it: named halvorinde-VERSION.tar.gz, holding exactly
# the files git tracks in SOURCE_DIR under halvorinde-VERSION/ but debian/
# (the Debian package's part), no build output, and enough to build both
# programs from.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${SCRIPT} ${WORK_DIR} OUTPUT_VARIABLE printed RESULT_VARIABLE failed)
string(STRIP "${printed}" printed)
string(REGEX REPLACE ".*\n" "" tarball "${printed}")
set(name halvorinde-${VERSION})
if(failed OR NOT tarball STREQUAL "${WORK_DIR}/${name}.tar.gz" OR NOT EXISTS ${tarball})
    message(FATAL_ERROR "${SCRIPT} made no ${WORK_DIR}/${name}.tar.gz; it printed:\n${printed}")
endif()

execute_process(COMMAND tar -tzf ${tarball} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]*[^/\n]\n" entries "${listing}")
list(TRANSFORM entries STRIP)
set(files "")
foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^${name}/(.+)$")
        message(SEND_ERROR "${entry} is outside ${name}/")
        continue()
    endif()
    set(file "${CMAKE_MATCH_1}")
    if(file MATCHES "^build/")
        message(SEND_ERROR "${entry} is build output")
    endif()
    if(file MATCHES "^debian/")
        message(SEND_ERROR "${entry} is the Debian package's")
    endif()
    list(APPEND files "${file}")
endforeach()
execute_process(COMMAND git -C ${SOURCE_DIR} ls-files -- . ":(exclude)debian" OUTPUT_VARIABLE tracked
                COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${tracked}" tracked)
string(REPLACE "\n" ";" tracked "${tracked}")
list(SORT files)
list(SORT tracked)
if(NOT files STREQUAL tracked)
    message(FATAL_ERROR "${name}.tar.gz holds\n  ${files}\nbut git tracks\n  ${tracked}")
endif()

execute_process(COMMAND tar -xzf ${tarball} -C ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
# As the README builds it by hand, with the defaults.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/${name} -B ${WORK_DIR}/build
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel 4
                    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
endif()
if(failed OR NOT EXISTS ${WORK_DIR}/build/viewer/Halvorinde OR NOT EXISTS ${WORK_DIR}/build/probe/HalvorindeProbe)
    message(FATAL_ERROR "the programs do not build from ${name}.tar.gz:\n${log}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
