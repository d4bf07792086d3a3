# The pixel, window and lifecycle tests built again for other builds of the
# programs (Windows under Wine, the Debian package's programs on PATH): WINDOW_TEST is the window test for them, the
# rest the definitions that name the programs and how to start them.
function(halvorinde_other_build_tests target window_test)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    add_executable(${target} ${dir}/gl_info.cpp ${dir}/lifecycle_test.cpp ${dir}/pixels_test.cpp
                   ${dir}/viewer_fixture.cpp ${dir}/${window_test})
    target_include_directories(${target} PRIVATE ${dir})
    target_link_libraries(${target} PRIVATE halvorinde_harness OpenGL::GL OpenGL::GLX GTest::gtest_main
                          halvorinde_options)
    target_compile_definitions(${target} PRIVATE ${ARGN})
endfunction()
