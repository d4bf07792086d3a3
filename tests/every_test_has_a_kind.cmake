# Every test of the build in BUILD_DIR carries one of the labels KINDS:
# ctest, asked for the tests outside them, must list none. It asks in
# WORK_DIR, a copy of the build's test files, since ctest writes its log
# where it runs and the log of the run this test is part of must stay.
file(REMOVE_RECURSE ${WORK_DIR})
set(pending .)
while(pending)
    list(POP_FRONT pending dir)
    if(NOT EXISTS ${BUILD_DIR}/${dir}/CTestTestfile.cmake)
        continue()
    endif()
    file(READ ${BUILD_DIR}/${dir}/CTestTestfile.cmake text)
    file(WRITE ${WORK_DIR}/${dir}/CTestTestfile.cmake "${text}")
    string(REGEX MATCHALL "subdirs\\(\"[^\"]+\"\\)" subdirs "${text}")
    foreach(subdir IN LISTS subdirs)
        string(REGEX REPLACE "subdirs\\(\"([^\"]+)\"\\)" "\\1" subdir "${subdir}")
        list(APPEND pending ${dir}/${subdir})
    endforeach()
endwhile()

list(JOIN KINDS "|" kinds)
execute_process(COMMAND ${CTEST} -N -LE "^(${kinds})$" WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE listed
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest -N failed with ${status}:\n${listed}")
endif()
if(NOT listed MATCHES "\nTotal Tests: 0\n")
    message(FATAL_ERROR "Tests with none of the labels ${KINDS}:\n${listed}")
endif()
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE everything)
if(NOT everything MATCHES "Suite[.]EveryTestHasAKind")
    message(FATAL_ERROR "The copy of the test files in ${WORK_DIR} lists not even this test:\n${everything}")
endif()
