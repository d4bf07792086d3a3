# The Windows download as a user gets it. ZIP is unpacked into a fresh,
# empty folder away from the build tree, and then:
# - it must hold exactly the two programs, the GLUT DLL, our licence
#   (LICENSE, as is), GLUT's licence (GLUT_LICENSE, from its source, as is)
#   and a README.txt that names them;
# - every DLL that an .exe or .dll in it imports (read with OBJDUMP) must be
#   in it too, or be one that Windows itself provides (the list below);
# - the programs must be stripped: no debug sections and no symbol table
#   (OBJDUMP's -t says "no symbols"); the DLLs carry no debug sections either;
# - in a fresh Wine prefix made with WINEBOOT, with the folder as working
#   directory and no Wine search path, the Windows test suite TESTS runs
#   the unpacked programs: the viewer's pixels at its start size, and the
#   probe's exit status 0.
# VERSION is the project's version. The folder and the prefix are removed
# at the end, and the prefix's wineserver ended with WINESERVER.
cmake_minimum_required(VERSION 3.20)

set(windows_dlls advapi32.dll gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll winmm.dll)
set(expected_files Halvorinde.exe HalvorindeProbe.exe LICENSE-freeglut.txt LICENSE.txt README.txt libglut.dll)
set(tests WindowSizes/Pixels.MatchTheSceneComputedFromItsNumbers/320x320 Lifecycle.TheProbeExitsZeroAtOnce)

execute_process(COMMAND mktemp -d --tmpdir halvorinde-download.XXXXXX OUTPUT_VARIABLE work
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(folder ${work}/download)
set(prefix ${work}/wine-prefix)
set(wine_env WINEPREFIX=${prefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
function(finish)
    if(EXISTS ${prefix})
        execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
    endif()
    file(REMOVE_RECURSE ${work})
endfunction()
function(fail message)
    finish()
    message(FATAL_ERROR "${message}")
endfunction()

file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed)
if(failed)
    fail("cannot unpack ${ZIP}")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
list(SORT files)
list(SORT expected_files)
if(NOT files STREQUAL expected_files)
    fail("${ZIP} holds\n  ${files}\nexpected exactly\n  ${expected_files}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${folder}/LICENSE-freeglut.txt ${GLUT_LICENSE}
                RESULT_VARIABLE differ)
if(differ)
    fail("LICENSE-freeglut.txt in the download is not ${GLUT_LICENSE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${folder}/LICENSE.txt ${LICENSE} RESULT_VARIABLE differ)
if(differ)
    fail("LICENSE.txt in the download is not ${LICENSE}")
endif()
file(READ ${folder}/README.txt readme)
foreach(needed "Halvorinde ${VERSION}" Halvorinde.exe HalvorindeProbe.exe libglut.dll LICENSE.txt LICENSE-freeglut.txt)
    string(FIND "${readme}" "${needed}" at)
    if(at EQUAL -1)
        fail("README.txt does not mention ${needed}:\n${readme}")
    endif()
endforeach()

string(TOLOWER "${files}" shipped_lowercase)
file(GLOB binaries RELATIVE ${folder} ${folder}/*.exe ${folder}/*.dll)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${OBJDUMP} -p ${folder}/${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
    if(failed)
        fail("${OBJDUMP} cannot read ${binary}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    list(TRANSFORM imports REPLACE "DLL Name: " "")
    foreach(dll IN LISTS imports)
        string(TOLOWER "${dll}" dll)
        if(NOT dll IN_LIST shipped_lowercase AND NOT dll IN_LIST windows_dlls)
            fail("${binary} imports ${dll}, which is neither in the download nor one Windows provides")
        endif()
    endforeach()
endforeach()

foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${OBJDUMP} --section-headers --syms ${folder}/${binary} OUTPUT_VARIABLE dump
                    RESULT_VARIABLE failed)
    if(failed)
        fail("${OBJDUMP} cannot read ${binary}")
    endif()
    if(dump MATCHES " (\\.debug_[a-z_]+) ")
        fail("${binary} is not stripped: it has a ${CMAKE_MATCH_1} section")
    endif()
    if(binary MATCHES "[.]exe$" AND NOT dump MATCHES "\nSYMBOL TABLE:\nno symbols\n")
        string(REGEX MATCH "\nSYMBOL TABLE:\n[^\n]*\n[^\n]*" symbols "${dump}")
        fail("${binary} is not stripped: it has a symbol table${symbols}")
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${wine_env} ${WINEBOOT} -i
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${WINESERVER} -w)
if(failed)
    fail("wineboot could not make a fresh prefix:\n${log}")
endif()
list(JOIN tests ":" filter)
list(LENGTH tests count)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=WINEPATH --unset=WINEDLLPATH
                        HALVORINDE_TEST_VIEWER=${folder}/Halvorinde.exe
                        HALVORINDE_TEST_PROBE=${folder}/HalvorindeProbe.exe HALVORINDE_TEST_WINEPREFIX=${prefix}
                        ${TESTS} --gtest_filter=${filter}
                WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
message("${log}")
if(failed OR NOT log MATCHES "\\[  PASSED  \\] ${count} tests[.]")
    fail("the unpacked programs fail the Windows tests ${tests}")
endif()
finish()
