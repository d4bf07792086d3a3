# The harness's own launching and ending of processes, without X: what a
# child is given, that ending it leaves nothing it started, and a launch
# that cannot watch its child (pidfd_open failing, by a preload).
add_executable(halvorinde_harness_tests kill_when_started.cpp launch_test.cpp)
target_link_libraries(halvorinde_harness_tests PRIVATE halvorinde_harness halvorinde_test_main halvorinde_options)
gtest_discover_tests(halvorinde_harness_tests NO_PRETTY_VALUES PROPERTIES LABELS unit TIMEOUT 60
                     ENVIRONMENT "${HALVORINDE_TEST_ENVIRONMENT}")

add_library(halvorinde_pidfd_open_fails_preload MODULE pidfd_open_fails_preload.cpp)
target_link_libraries(halvorinde_pidfd_open_fails_preload PRIVATE halvorinde_options)
add_executable(halvorinde_launch_failure_tests launch_failure_test.cpp)
target_link_libraries(halvorinde_launch_failure_tests PRIVATE halvorinde_harness halvorinde_test_main
                      halvorinde_options)
add_dependencies(halvorinde_launch_failure_tests halvorinde_pidfd_open_fails_preload)
# One test, run with the preload; first in LD_PRELOAD, before the sanitized build's own.
set(launch_failure_environment "")
set(launch_failure_preload "LD_PRELOAD=$<TARGET_FILE:halvorinde_pidfd_open_fails_preload>")
foreach(entry IN LISTS HALVORINDE_TEST_ENVIRONMENT)
    if(entry MATCHES "^LD_PRELOAD=(.*)$")
        string(APPEND launch_failure_preload ":${CMAKE_MATCH_1}")
    else()
        list(APPEND launch_failure_environment "${entry}")
    endif()
endforeach()
list(APPEND launch_failure_environment "${launch_failure_preload}")
add_test(NAME LaunchWithoutPidfds.FailsAtOnceSayingWhy COMMAND halvorinde_launch_failure_tests)
set_tests_properties(LaunchWithoutPidfds.FailsAtOnceSayingWhy PROPERTIES LABELS unit TIMEOUT 60
                     ENVIRONMENT "${launch_failure_environment}")
