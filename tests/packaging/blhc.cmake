# Debian's blhc on LOG, the build log scripts/package kept beside the
# package for ARCH: every compile and link line has the flags that
# dpkg-buildflags gives with hardening=+all (bind-now too), and the log
# shows those lines (a build that hides them fails too).
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS ${LOG})
    message(FATAL_ERROR "no build log at ${LOG}")
endif()
execute_process(COMMAND ${BLHC} --bindnow --arch ${ARCH} ${LOG} RESULT_VARIABLE status OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "blhc exited with ${status} on ${LOG}:\n${report}")
endif()
