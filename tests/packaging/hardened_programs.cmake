# Unpacks the Debian package DEB into WORK_DIR and checks with readelf that
# both programs in it are hardened and stripped as Debian builds them:
# position-independent, with full RELRO (relocations read-only and every
# symbol bound at start-up), and with no symbol table, debug info or
# .comment and .note sections. READELF, when given, is the target's own
# readelf (another architecture's package); else the build machine's.
if(NOT READELF)
    set(READELF readelf)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND dpkg-deb -x ${DEB} ${WORK_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB programs ${WORK_DIR}/usr/bin/*)
list(LENGTH programs count)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected the two programs in usr/bin, found: ${programs}")
endif()

function(expect program elf regex what)
    if(NOT elf MATCHES "${regex}")
        message(SEND_ERROR "${program} is not ${what}: readelf shows no \"${regex}\"")
    endif()
endfunction()
function(expect_no program elf regex what)
    if(elf MATCHES "${regex}")
        message(SEND_ERROR "${program} is not ${what}: readelf shows \"${CMAKE_MATCH_0}\"")
    endif()
endfunction()

foreach(program IN LISTS programs)
    execute_process(COMMAND ${READELF} --file-header --dynamic --program-headers --section-headers --wide ${program}
                    OUTPUT_VARIABLE elf COMMAND_ERROR_IS_FATAL ANY)
    expect(${program} "${elf}" "Type: +DYN " "position-independent")
    expect(${program} "${elf}" "\\(FLAGS_1\\) +Flags:[^\n]* PIE" "position-independent")
    expect(${program} "${elf}" "\n +GNU_RELRO " "read-only after relocation (RELRO)")
    expect(${program} "${elf}" "\\(FLAGS\\) +[^\n]*BIND_NOW" "bound at start-up (bind-now)")
    expect_no(${program} "${elf}" "\\] \\.symtab " "stripped of its symbol table")
    expect_no(${program} "${elf}" "\\] \\.debug_[a-z_]+ " "stripped of debug info")
    expect_no(${program} "${elf}" "\\] \\.comment " "stripped of .comment")
    expect_no(${program} "${elf}" "\\] \\.note " "stripped of .note")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
