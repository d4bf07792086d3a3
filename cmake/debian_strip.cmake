# Run by CPack before it builds the Debian package: strips the programs in
# it (CPACK_HALVORINDE_PROGRAMS, under the package's root) as Debian's
# dh_strip strips executables, which also drops the compiler's .comment
# section that plain strip keeps.
foreach(program IN LISTS CPACK_HALVORINDE_PROGRAMS)
    execute_process(COMMAND ${CPACK_HALVORINDE_STRIP} --remove-section=.comment --remove-section=.note
                            ${CPACK_TEMPORARY_DIRECTORY}/${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
