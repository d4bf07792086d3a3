# Renders the manual page PAGE with groff's warnings on and fails on any
# warning; then checks that it tells what a user needs to know.
execute_process(COMMAND groff -ww -b -z -t -man ${PAGE} RESULT_VARIABLE failed ERROR_VARIABLE warnings)
if(failed OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff warns about ${PAGE}:\n${warnings}")
endif()
# Line breaks and hyphenation differ between groff releases: render without
# hyphenation and search with every run of white space made one space.
execute_process(COMMAND groff -man -Tascii -P-cbou -rHY=0 ${PAGE} OUTPUT_VARIABLE text)
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
foreach(needed "NAME" "SYNOPSIS" "no options of its own" "-display" "-geometry" "no effect here" "-direct"
        "-indirect" "-iconic" "-gldebug" "-sync" "ENVIRONMENT" "DISPLAY" "EXIT STATUS" ${ALSO})
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "${PAGE} does not mention \"${needed}\"")
    endif()
endforeach()
