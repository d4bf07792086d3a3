# The main test binaries: the programs driven from outside on private X
# servers and in the display environments, the handlers in a GL context,
# and what each program links and imports. Each kind of test is in a binary
# of its own, labelled where it is declared: a test's kind follows from the
# file it is in, never from its name.

# What names the programs for the viewer's fixture, shared by those binaries.
add_library(halvorinde_viewer_fixture OBJECT viewer_fixture.cpp)
target_link_libraries(halvorinde_viewer_fixture PUBLIC halvorinde_harness GTest::gtest PRIVATE halvorinde_options)
target_compile_definitions(halvorinde_viewer_fixture PRIVATE
    HALVORINDE_VIEWER_PATH="$<TARGET_FILE:Halvorinde>"
    HALVORINDE_PROBE_PATH="$<TARGET_FILE:HalvorindeProbe>"
    HALVORINDE_ARTIFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/artifacts"
)

add_executable(halvorinde_tests
    call_record.cpp
    expected_calls.cpp
    broken_server_test.cpp
    call_record_test.cpp
    display_loss_test.cpp
    exit_output_test.cpp
    frozen_display_test.cpp
    hostile_args_test.cpp
    indirect_glx_test.cpp
    known_faults_test.cpp
    no_display_test.cpp
    no_gl_test.cpp
    private_home_test.cpp
    storm_test.cpp
    x_event_wait_test.cpp
)
# The pixel, window and lifecycle tests, which other builds' tests share.
halvorinde_test_cases()
target_link_libraries(halvorinde_tests PRIVATE halvorinde_viewer_fixture halvorinde_program_test_cases
                      halvorinde_window_test_cases halvorinde_environments halvorinde_x11wire halvorinde_window
                      OpenGL::GL OpenGL::GLX halvorinde_test_main halvorinde_options)
target_compile_definitions(halvorinde_tests PRIVATE
    HALVORINDE_CALL_RECORDER_PATH="$<TARGET_FILE:halvorinde_call_recorder>"
    HALVORINDE_PRINTS_A_LINE_PRELOAD_PATH="$<TARGET_FILE:halvorinde_prints_a_line_preload>"
    HALVORINDE_EXPECTED_CALLS_PATH="${CMAKE_CURRENT_SOURCE_DIR}/expected_calls.txt"
)
# A library that leaves a line in stdout's buffer, for the programs' exit.
add_library(halvorinde_prints_a_line_preload MODULE prints_a_line_preload.cpp)
target_link_libraries(halvorinde_prints_a_line_preload PRIVATE halvorinde_options)
add_dependencies(halvorinde_tests Halvorinde HalvorindeProbe halvorinde_call_recorder halvorinde_prints_a_line_preload)
# The sanitized programs must still check for leaks as they end.
if(HALVORINDE_SANITIZE)
    add_library(halvorinde_leaky_preload MODULE sanitizers/leaky_preload.cpp)
    target_link_libraries(halvorinde_leaky_preload PRIVATE halvorinde_options)
    target_sources(halvorinde_tests PRIVATE leak_check_test.cpp)
    target_compile_definitions(halvorinde_tests PRIVATE
                               HALVORINDE_LEAKY_PRELOAD_PATH="$<TARGET_FILE:halvorinde_leaky_preload>")
    add_dependencies(halvorinde_tests halvorinde_leaky_preload)
endif()
# Each test runs in a process of its own, with an X server of its own.
# NO_PRETTY_VALUES keeps gtest's own name, without the GetParam comment that
# CMake 3.25 leaves on a named parameter, so that ctest -R '...$' finds it.
gtest_discover_tests(halvorinde_tests NO_PRETTY_VALUES
                     PROPERTIES LABELS xserver TIMEOUT 120 ENVIRONMENT "${HALVORINDE_TEST_ENVIRONMENT}")

# The display-name parser's table, with no X server.
add_executable(halvorinde_display_name_tests display_name_test.cpp)
target_link_libraries(halvorinde_display_name_tests PRIVATE halvorinde_window halvorinde_harness halvorinde_test_main
                      halvorinde_options)
gtest_discover_tests(halvorinde_display_name_tests NO_PRETTY_VALUES PROPERTIES LABELS unit TIMEOUT 120)

# The programs in each display environment, started by the test.
# And each environment's end when the test binary is killed as it starts.
add_executable(halvorinde_environment_tests environments_test.cpp environment_end_test.cpp kill_when_started.cpp)
target_link_libraries(halvorinde_environment_tests PRIVATE halvorinde_viewer_fixture halvorinde_gl_info
                      halvorinde_environments OpenGL::GL OpenGL::GLX halvorinde_test_main halvorinde_options)
add_dependencies(halvorinde_environment_tests Halvorinde HalvorindeProbe)
gtest_discover_tests(halvorinde_environment_tests NO_PRETTY_VALUES
                     PROPERTIES LABELS environment TIMEOUT 120 ENVIRONMENT "${HALVORINDE_TEST_ENVIRONMENT}")

# The probe must not carry GL: its dynamic section names GLUT and the runtime only.
add_test(NAME Probe.LinksGlutButNoGl
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:HalvorindeProbe> -DSANITIZED=${HALVORINDE_SANITIZE}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/needed_libs.cmake)

# What each program may call at all, the functions of its calls in the table
# the call-record tests expect; the call record shows how it calls them.
set(expected_calls ${CMAKE_CURRENT_SOURCE_DIR}/expected_calls.txt)
add_test(NAME Viewer.ImportsOnlyItsCalls
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:Halvorinde> -DTABLE=${expected_calls}
                 "-DSTEPS=open;start;display;reshape" -P ${CMAKE_CURRENT_SOURCE_DIR}/imported_calls.cmake)
add_test(NAME Probe.ImportsOnlyTheWindowOpeningCalls
         COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:HalvorindeProbe> -DTABLE=${expected_calls} -DSTEPS=open
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/imported_calls.cmake)
set_tests_properties(Probe.LinksGlutButNoGl Viewer.ImportsOnlyItsCalls Probe.ImportsOnlyTheWindowOpeningCalls
                     PROPERTIES LABELS unit)

# The handlers linked into a test that owns a GL context.
add_executable(halvorinde_handler_tests handlers_test.cpp)
target_link_libraries(halvorinde_handler_tests PRIVATE halvorinde_handlers halvorinde_harness halvorinde_test_main
                      halvorinde_options)
gtest_discover_tests(halvorinde_handler_tests NO_PRETTY_VALUES PROPERTIES LABELS xserver TIMEOUT 60
                     ENVIRONMENT "${HALVORINDE_TEST_ENVIRONMENT}")

# The wire campaign's sorting of runs into classes and known faults.
add_executable(halvorinde_wire_outcome_tests wire_outcome_test.cpp)
target_link_libraries(halvorinde_wire_outcome_tests PRIVATE halvorinde_wire_outcome halvorinde_test_main halvorinde_options)
gtest_discover_tests(halvorinde_wire_outcome_tests NO_PRETTY_VALUES PROPERTIES LABELS unit TIMEOUT 60)
