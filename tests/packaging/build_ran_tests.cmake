# Reads the Debian build's log LOG (the .build that scripts/package wrote)
# and fails unless the build ran the package's build-time tests and they
# passed: dh_auto_test ran ctest, ctest found tests of both of the
# package's test programs, and its summary counts each of them passed and
# none failed. A build whose rules switch the tests off, or whose test step
# runs nothing, fails this.
cmake_minimum_required(VERSION 3.20)

file(READ ${LOG} log)
string(PREPEND log "\n")
string(FIND "${log}" "\n   dh_auto_test" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${LOG}: the build never ran dh_auto_test")
endif()
string(SUBSTRING "${log}" ${at} -1 tests)
# What dh_auto_test printed, up to the next command that dh echoes.
string(REGEX REPLACE "^\n   dh_auto_test[^\n]*" "" tests "${tests}")
string(REGEX REPLACE "\n   [a-z][^\n]*\n.*" "" tests "${tests}")
if(NOT tests MATCHES "\n[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+)(\n|$)")
    message(FATAL_ERROR "${LOG}: dh_auto_test ran no tests that ctest summed up; it printed:\n${tests}")
endif()
set(failed ${CMAKE_MATCH_1})
set(total ${CMAKE_MATCH_2})
string(REGEX MATCHALL "\n *[0-9]+/[0-9]+ Test +#[0-9]+: [^\n]* Passed +[0-9.]+ sec" passed "${tests}")
list(LENGTH passed passed_count)
set(problems "")
if(NOT failed EQUAL 0 OR total EQUAL 0 OR NOT passed_count EQUAL total)
    string(APPEND problems "\n  ctest ran ${total} tests, ${failed} failed, and ${passed_count} show as passed")
endif()
foreach(program halvorinde_package_build_tests halvorinde_package_build_handler_tests)
    if(NOT tests MATCHES "Test command: [^\n]*/${program} ")
        string(APPEND problems "\n  no test of ${program} ran")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${LOG}: the build-time tests did not all run and pass:${problems}")
endif()
message(STATUS "${LOG}: dh_auto_test ran ${total} tests of both test programs, and all passed")
