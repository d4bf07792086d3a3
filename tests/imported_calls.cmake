# Fails unless the GL, GLU and GLUT functions BINARY imports are exactly
# EXPECTED (a ;-list). A program can only call what it imports, so this
# bounds what the call recorder has to catch.
execute_process(COMMAND nm -D --undefined-only ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm could not read ${BINARY}")
endif()
string(REGEX MATCHALL "[ \n]U (gl[A-Za-z0-9_]*|__glut[A-Za-z0-9_]*)" imports "${symbols}")
list(TRANSFORM imports REPLACE "^[ \n]U " "")
list(SORT imports)
set(wanted ${EXPECTED})
list(SORT wanted)
if(NOT imports STREQUAL wanted)
    message(FATAL_ERROR "${BINARY} imports\n  ${imports}\nbut should import exactly\n  ${wanted}")
endif()
