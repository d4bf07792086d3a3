# The pixel, window and lifecycle tests, compiled once and linked into each
# build of the programs they run: this build's, Windows' under Wine, the
# Debian package's on PATH and other architectures'. Only viewer_fixture.cpp
# names the programs and how to start them, so it alone is compiled for each.
function(halvorinde_test_cases)
    if(TARGET halvorinde_program_test_cases)
        return()
    endif()
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    # What the server's GL says of itself, for the pixel and environment tests.
    add_library(halvorinde_gl_info STATIC ${dir}/gl_info.cpp)
    target_include_directories(halvorinde_gl_info PUBLIC ${dir})
    add_library(halvorinde_program_test_cases OBJECT ${dir}/lifecycle_test.cpp ${dir}/pixels_test.cpp)
    target_link_libraries(halvorinde_program_test_cases PUBLIC halvorinde_gl_info)
    add_library(halvorinde_window_test_cases OBJECT ${dir}/window_test.cpp)
    foreach(cases IN ITEMS halvorinde_gl_info halvorinde_program_test_cases halvorinde_window_test_cases)
        target_include_directories(${cases} PRIVATE ${dir})
        target_link_libraries(${cases} PRIVATE halvorinde_harness OpenGL::GL OpenGL::GLX GTest::gtest halvorinde_options)
    endforeach()
endfunction()

# Every test binary's main (halvorinde_test_main): its tests under a keeper
# that ends whatever they started, however they end (harness/test_keeper.h),
# in a home of their own (harness/private_home.h).
function(halvorinde_test_main)
    if(NOT TARGET halvorinde_test_main)
        add_library(halvorinde_test_main STATIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_main.cpp)
        target_link_libraries(halvorinde_test_main PUBLIC GTest::gtest PRIVATE halvorinde_harness halvorinde_options)
    endif()
endfunction()

# TARGET: those tests for another build of the programs: WINDOW_TEST is the
# window test for it (window_test.cpp, or a source of its own), the rest the
# definitions that name the programs and how to start them.
function(halvorinde_other_build_tests target window_test)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    halvorinde_test_cases()
    halvorinde_test_main()
    set(window_cases halvorinde_window_test_cases)
    set(window_source "")
    if(NOT window_test STREQUAL "window_test.cpp")
        set(window_cases "")
        set(window_source ${dir}/${window_test})
    endif()
    add_executable(${target} ${dir}/viewer_fixture.cpp ${window_source})
    target_include_directories(${target} PRIVATE ${dir})
    target_link_libraries(${target} PRIVATE halvorinde_program_test_cases ${window_cases} halvorinde_harness OpenGL::GL
                          OpenGL::GLX halvorinde_test_main halvorinde_options)
    target_compile_definitions(${target} PRIVATE ${ARGN})
endfunction()
