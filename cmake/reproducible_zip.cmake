# Run by CPack after it made the Windows ZIP: makes it again from the same
# files, so that the same files always give the same bytes. zip -X records
# no owners and no extra timestamps; the files go in by name, with a fixed
# mode and, where SOURCE_DATE_EPOCH is set, its time. ZIP keeps local time,
# so zip runs in UTC.
set(files ${CPACK_TEMPORARY_DIRECTORY})
file(GLOB names LIST_DIRECTORIES false RELATIVE ${files} ${files}/*)
list(SORT names)
set(time "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(time "--date=@$ENV{SOURCE_DATE_EPOCH}")
endif()
foreach(name IN LISTS names)
    if(name MATCHES "[.]exe$")
        file(CHMOD ${files}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
             WORLD_READ WORLD_EXECUTE)
    else()
        file(CHMOD ${files}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    if(time)
        execute_process(COMMAND touch ${time} ${files}/${name} COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE ${zip})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_HALVORINDE_ZIP} -X -q ${zip} ${names}
                    WORKING_DIRECTORY ${files} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
