# Renders the manual page PAGE with groff's warnings on and fails on any
# warning; then checks that it tells what a user needs to know, as the
# README and docs/ promise: the list below for both pages, ALSO for PAGE alone.
execute_process(COMMAND groff -ww -b -z -t -man ${PAGE} RESULT_VARIABLE failed ERROR_VARIABLE warnings)
if(failed OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff warns about ${PAGE}:\n${warnings}")
endif()
# Line breaks and hyphenation differ between groff releases: render without
# hyphenation and search with every run of white space made one space.
execute_process(COMMAND groff -man -Tascii -P-cbou -rHY=0 ${PAGE} OUTPUT_VARIABLE text)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
# What the README and docs/ say both pages hold; ALSO adds what one page alone must.
foreach(needed "NAME" "SYNOPSIS" "320x320" "titled \"Halvorinde\"" "(100, 100)" "no options of its own" "-display"
        "-geometry" "no effect here" "-direct" "-indirect" "-iconic" "-gldebug" "-sync" "beyond 2147483647"
        "invalid display name" "ENVIRONMENT" "DISPLAY" "EXIT STATUS" "LIBGL_ALWAYS_INDIRECT=1" "+iglx" "Debian 12"
        "Debian 13" "never answers" "waits for ever" "SEE ALSO" ${ALSO})
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "${PAGE} does not mention \"${needed}\"")
    endif()
endforeach()
