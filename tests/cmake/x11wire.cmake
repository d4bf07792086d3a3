# X11's message table, made from xcb-proto, and the framing's names from
# it, against the protocol documents' numbers; no X server.
add_executable(halvorinde_x11wire_tests x11_names_test.cpp)
target_link_libraries(halvorinde_x11wire_tests PRIVATE halvorinde_x11wire halvorinde_test_main halvorinde_options)
gtest_discover_tests(halvorinde_x11wire_tests PROPERTIES LABELS unit TIMEOUT 60
                     ENVIRONMENT "${HALVORINDE_TEST_ENVIRONMENT}")
