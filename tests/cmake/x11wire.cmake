# X11's message table, made from xcb-proto, and the framing's names from
# it, against the protocol documents' numbers and against the list of every
# message that its files describe, read with a plain XML parser; no X server.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(x11_xml_messages ${CMAKE_CURRENT_BINARY_DIR}/x11_xml_messages.txt)
add_custom_command(OUTPUT ${x11_xml_messages}
                   COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/x11_table/xml_messages.py
                           ${x11_xml_messages} ${X11_PROTOCOL_FILES}
                   DEPENDS x11_table/xml_messages.py ${X11_PROTOCOL_FILES}
                   COMMENT "Listing the messages of xcb-proto's files" VERBATIM)
add_custom_target(halvorinde_x11_xml_messages DEPENDS ${x11_xml_messages})

add_executable(halvorinde_x11wire_tests x11_names_test.cpp x11_table_test.cpp)
target_link_libraries(halvorinde_x11wire_tests PRIVATE halvorinde_x11wire halvorinde_test_main halvorinde_options)
target_compile_definitions(halvorinde_x11wire_tests PRIVATE HALVORINDE_X11_XML_MESSAGES="${x11_xml_messages}")
add_dependencies(halvorinde_x11wire_tests halvorinde_x11_xml_messages)
gtest_discover_tests(halvorinde_x11wire_tests NO_PRETTY_VALUES PROPERTIES LABELS unit TIMEOUT 60
                     ENVIRONMENT "${HALVORINDE_TEST_ENVIRONMENT}")

# The generator on other legal spellings of xcb-proto's core file, and on
# elements it does not know.
add_test(NAME X11Table.GeneratorReadsEverySpellingAndRejectsTheUnknown
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/x11_table/generator_test.py
                 ${X11_PROTOCOL_GENERATOR} -- ${XCB_PROTO_DIR}/xproto.xml)
set_tests_properties(X11Table.GeneratorReadsEverySpellingAndRejectsTheUnknown PROPERTIES LABELS unit TIMEOUT 60)
