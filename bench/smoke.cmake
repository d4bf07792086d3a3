# Short benchmark runs, so that it cannot rot: two rounds (each order
# once) on the plain Xvfb and in one display environment (evilwm, quick to
# start), each of which must print the environment's name, every figure in
# its table, the probe's phase table, its plot's path and last the ratios
# line, and draw its plot; a name no environment has must fail, listing the
# ones there are. How fast anything is does not matter here.
set(number "-?[0-9]+[.][0-9]+")
set(positive "(0[.][0-9]*[1-9][0-9]*|[1-9][0-9]*[.][0-9]+)")

# Runs BENCH at `sizes` in `environment`, drawing `plot`; fails unless its
# output shows the environment's name, a row for each of the figures in
# ARGN (regular expressions), each row maybe with a note, the phase table
# and last the plot's path and the ratios line, and its plot is a PNG.
# Leaves the output in `out`.
function(expect_bench environment sizes plot)
    file(REMOVE ${plot})
    set(arguments --rounds 2 --sizes ${sizes} --redraws 2 --plot ${PLOT})
    if(NOT environment STREQUAL "plain Xvfb")
        list(APPEND arguments --environment ${environment})
    endif()
    execute_process(COMMAND ${BENCH} ${arguments} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(failed)
        message(FATAL_ERROR "the benchmark failed in ${environment}:\n${out}\n${err}")
    endif()
    if(NOT out MATCHES "^environment: ${environment}\nrenderer: ours ([^\n;]+); floor ([^\n]+)\nrounds: 2\n")
        message(SEND_ERROR "the output does not start with the environment's name, ${environment}, and the "
                           "renderer each probe got:\n${out}")
    elseif(NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
        message(SEND_ERROR "ours and the floor got different renderers in ${environment}:\n${out}")
    endif()
    set(ratios "")
    foreach(figure ${ARGN})
        set(numbers " +${number} +${number} +${number} +${number} +${number} +${number} +${number}")
        if(NOT out MATCHES "\n${figure} +(ms|KiB)${numbers}(  [^\n]+)?\n")
            message(SEND_ERROR "no table row for ${figure} in ${environment}:\n${out}")
        endif()
        string(APPEND ratios " ${figure}=${number}")
    endforeach()
    if(NOT out MATCHES "\nprobe phases [(]median ms of 6 stamped runs each[)]:\nphase +ours med +floor med +ours-floor\n")
        message(SEND_ERROR "no phase table in ${environment}:\n${out}")
    endif()
    foreach(phase start setup current end)
        # Each phase takes some time in both: a stamp missed or taken at the wrong call would leave one none.
        if(NOT out MATCHES "\nphase_${phase} +${positive} +${positive} +${number}\n")
            message(SEND_ERROR "no phase_${phase} row with a time for each in ${environment}:\n${out}")
        endif()
    endforeach()
    # glutCreateWindow waits for its map; the floor does not.
    if(NOT out MATCHES "\nphase_map +${positive} +0[.]00 +${positive}\n")
        message(SEND_ERROR "no phase_map row with a wait for ours and none for the floor in ${environment}:\n${out}")
    endif()
    if(NOT out MATCHES "\nplot: ${plot}\nratios:${ratios}\n$")
        message(SEND_ERROR "the output does not end with the plot's path, ${plot}, and the ratios line:\n${out}")
    endif()
    file(READ ${plot} magic LIMIT 8 HEX)
    if(NOT magic STREQUAL "89504e470d0a1a0a")
        message(SEND_ERROR "${plot} is not a PNG")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

expect_bench("plain Xvfb" 320 ${PLOT} first_frame probe rss redraw320)

# evilwm's screen, 1024 x 768, shows a window of 320 x 320 but no 4096 x
# 4096 one: that is measured at the largest size it shows, and its row says so.
get_filename_component(dir ${PLOT} DIRECTORY)
get_filename_component(stem ${PLOT} NAME_WE)
expect_bench(Evilwm 320,4096 "${dir}/${stem}-Evilwm.png" first_frame probe rss redraw320 "redraw[0-9]+")
if(NOT out MATCHES "\nredraw[0-9]+ [^\n]+  in place of 4096: the most the 1024x768 screen shows of a window at [(][0-9]+,[0-9]+[)]\n")
    message(SEND_ERROR "no row says what was measured in place of 4096 x 4096:\n${out}")
endif()

execute_process(COMMAND ${BENCH} --rounds 1 --environment NoSuchEnvironment RESULT_VARIABLE failed
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT failed OR NOT err MATCHES "no environment NoSuchEnvironment; there are: Softpipe .* Evilwm .* and all")
    message(SEND_ERROR "an unknown environment did not fail with the names of the known ones:\n${out}\n${err}")
endif()
