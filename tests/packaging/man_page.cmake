# Renders the manual page PAGE with groff's warnings on and fails on any
# warning; then checks that it tells what a user needs to know.
execute_process(COMMAND groff -ww -b -z -t -man ${PAGE} RESULT_VARIABLE failed ERROR_VARIABLE warnings)
if(failed OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff warns about ${PAGE}:\n${warnings}")
endif()
execute_process(COMMAND groff -man -Tascii -P-cbou ${PAGE} OUTPUT_VARIABLE text)
foreach(needed "NAME" "SYNOPSIS" "no options of its own" "-display" "-geometry" "no effect here" "-direct"
        "-indirect" "-iconic" "-gldebug" "-sync" "ENVIRONMENT" "DISPLAY" "EXIT STATUS" ${ALSO})
    string(FIND "${text}" "${needed}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "${PAGE} does not mention \"${needed}\"")
    endif()
endforeach()
