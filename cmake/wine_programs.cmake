# Where Wine's programs are: WINE, WINESERVER and WINEBOOT. Each is looked
# for on PATH first, then where Debian's packaging keeps the ones it puts on
# no PATH: Wine 10's wineserver is only in the 64-bit loader's folder, older
# ones keep theirs in /usr/lib/wine. The Windows programs are 64-bit, so is
# the Wine that runs them.
# Included by the tests; scripts/lib/windows.sh runs it as a script,
# cmake -DPROGRAM=NAME -P wine_programs.cmake, which prints NAME's path.
set(wine_program_dirs /usr/lib/x86_64-linux-gnu/wine /usr/lib/wine)

foreach(program IN ITEMS wine wineserver wineboot)
    string(TOUPPER ${program} variable)
    find_program(${variable} ${program} PATHS ${wine_program_dirs} REQUIRED)
endforeach()

if(CMAKE_SCRIPT_MODE_FILE)
    string(TOUPPER "${PROGRAM}" variable)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "Not one of Wine's programs: ${PROGRAM}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${${variable}}")
endif()
