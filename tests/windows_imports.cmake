cmake_minimum_required(VERSION 3.20)

# Checks the import tables of the Windows programs with OBJDUMP -p: the
# viewer reaches GLUT through the exit-aware entry points the GLUT header
# routes glutInit and glutCreateWindow to; the probe imports from the GLUT
# DLL and the system's own DLLs only, no OpenGL or GLU.
function(imports exe dlls_out functions_out)
    execute_process(COMMAND ${OBJDUMP} -p ${exe} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${OBJDUMP} could not read ${exe}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
    list(TRANSFORM dlls REPLACE "DLL Name: " "")
    # Import lines: "\tVMA\t  HINT  NAME" up to binutils 2.43, "\tVMA  ORDINAL-or-<none>  HINT  NAME" later.
    string(REGEX MATCHALL "\n\t[0-9a-f]+[\t ]+(<none> +|[0-9]+ +)?[0-9a-f]+  [A-Za-z_0-9]+" functions "${dump}")
    list(TRANSFORM functions REPLACE ".* " "")
    set(${dlls_out} "${dlls}" PARENT_SCOPE)
    set(${functions_out} "${functions}" PARENT_SCOPE)
endfunction()

imports(${VIEWER} viewer_dlls viewer_functions)
foreach(needed __glutInitWithExit __glutCreateWindowWithExit)
    if(NOT needed IN_LIST viewer_functions)
        message(SEND_ERROR "${VIEWER} does not import ${needed}: ${viewer_functions}")
    endif()
endforeach()
foreach(plain glutInit glutCreateWindow)
    if(plain IN_LIST viewer_functions)
        message(SEND_ERROR "${VIEWER} calls ${plain} directly, past the exit-aware entry point")
    endif()
endforeach()

imports(${PROBE} probe_dlls probe_functions)
foreach(dll IN LISTS probe_dlls)
    string(TOLOWER "${dll}" dll)
    if(dll MATCHES "^(opengl32|glu32)[.]dll$")
        message(SEND_ERROR "${PROBE} imports ${dll}: the probe must reach GL only through GLUT")
    elseif(NOT dll MATCHES "^(lib)?(free)?glut(32)?[.]dll$" AND
           NOT dll MATCHES "^(kernel32|msvcrt|ucrtbase|user32|gdi32|advapi32|api-ms-win-[a-z0-9-]+)[.]dll$")
        message(SEND_ERROR "${PROBE} imports ${dll}, neither GLUT's nor the system's")
    endif()
endforeach()
if(NOT probe_dlls MATCHES "glut")
    message(SEND_ERROR "${PROBE} does not import GLUT: ${probe_dlls}")
endif()
