# The programs' paths and the command they run under, as scripts/bench
# --arch gives them: every measured program must be started from the path
# given for it, through the command given, each run. The command here is a
# shell script of two words' arguments that logs the program it starts.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(log ${WORK_DIR}/started.txt)
set(wrapper ${WORK_DIR}/log-and-run.sh)
file(WRITE ${wrapper} "log=\"$1\"\nshift\necho \"$1\" >>\"$log\"\nexec \"$@\"\n")
# Links of names of their own, so that the log shows which option each came from.
foreach(pair "viewer;${VIEWER}" "probe;${PROBE}" "floor-viewer;${FLOOR_VIEWER}" "floor-probe;${FLOOR_PROBE}")
    list(GET pair 0 name)
    list(GET pair 1 target)
    file(CREATE_LINK ${target} ${WORK_DIR}/${name} SYMBOLIC)
    list(APPEND arguments --${name} ${WORK_DIR}/${name})
endforeach()
execute_process(COMMAND ${BENCH} --rounds 1 --sizes 320 --redraws 1 ${arguments}
                        --run-under "/bin/sh ${wrapper} ${log}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
    message(FATAL_ERROR "the benchmark failed:\n${out}\n${err}")
endif()
if(NOT out MATCHES "\nrun under: /bin/sh [(]rss is its peak")
    message(SEND_ERROR "the table does not say what the programs ran under:\n${out}")
endif()
file(STRINGS ${log} started)
# One round: five probe runs and one viewer run of each side.
foreach(pair "viewer;1" "probe;5" "floor-viewer;1" "floor-probe;5")
    list(GET pair 0 name)
    list(GET pair 1 expected)
    set(runs ${started})
    list(FILTER runs INCLUDE REGEX "^${WORK_DIR}/${name}$")
    list(LENGTH runs count)
    if(NOT count EQUAL expected)
        message(SEND_ERROR "${name} was started ${count} times through the command, not ${expected}; started:\n${started}")
    endif()
endforeach()
list(LENGTH started total)
if(NOT total EQUAL 12)
    message(SEND_ERROR "the command started ${total} programs, not 12:\n${started}")
endif()
