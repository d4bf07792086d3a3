# Every Debian architecture that a row of README's tables says is tested
# "in CI" (its second cell) is among TESTED, the architectures whose
# packages this suite tests. KNOWN lists the Debian architecture names to
# look for in a row's first cell.
cmake_minimum_required(VERSION 3.20)

file(STRINGS ${README} rows REGEX "^[|][^|]+[|] *in CI")
set(claimed "")
foreach(row IN LISTS rows)
    string(REGEX MATCH "^[|]([^|]+)[|]" first "${row}")
    set(cell " ${CMAKE_MATCH_1} ")
    foreach(arch IN LISTS KNOWN)
        if(cell MATCHES "[^a-z0-9]${arch}[^a-z0-9]")
            list(APPEND claimed ${arch})
        endif()
    endforeach()
endforeach()
if(NOT claimed)
    message(FATAL_ERROR "${README} names no architecture as tested in CI")
endif()
list(REMOVE_DUPLICATES claimed)
set(untested ${claimed})
list(REMOVE_ITEM untested ${TESTED})
if(untested)
    message(FATAL_ERROR "${README} says CI tests ${claimed}, but this suite tests no package of: ${untested}")
endif()
message(STATUS "${README} says CI tests ${claimed}; this suite tests ${TESTED}")
