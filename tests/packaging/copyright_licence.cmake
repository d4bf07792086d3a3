# The Debian copyright file COPYRIGHT states the project's licence, LICENSE:
# its Copyright field is LICENSE's "Copyright (c)" line, and its licence
# paragraph, each line without its leading space and "." as an empty line,
# is the text that follows. Fails on the first difference, showing both.
cmake_minimum_required(VERSION 3.20)

file(STRINGS ${COPYRIGHT} copyright_lines)
set(stated "")
set(in_licence FALSE)
foreach(line IN LISTS copyright_lines)
    if(line MATCHES "^Copyright: (.+)$")
        set(stated "Copyright (c) ${CMAKE_MATCH_1}\n\n${stated}")
    elseif(line MATCHES "^License: ")
        set(in_licence TRUE)
    elseif(in_licence AND line STREQUAL " .")
        string(APPEND stated "\n")
    elseif(in_licence AND line MATCHES "^ (.*)$")
        string(APPEND stated "${CMAKE_MATCH_1}\n")
    else()
        set(in_licence FALSE)
    endif()
endforeach()
file(READ ${LICENSE} licence)
if(NOT stated MATCHES "^Copyright [(]c[)] [0-9]+ .+\n\nPermission is hereby granted" OR NOT stated STREQUAL licence)
    message(FATAL_ERROR "${COPYRIGHT} states\n${stated}\nbut ${LICENSE} is\n${licence}")
endif()
