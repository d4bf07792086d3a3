# The Windows download, halvorinde-<version>-win64.zip from CPack's ZIP
# generator: both programs, every DLL they load that Windows does not
# provide, our licence, GLUT's licence (HALVORINDE_GLUT_LICENSE, which must
# go with every copy of its DLL) and a short README.txt, all in the ZIP's
# top folder, since Windows finds a program's DLLs beside it.
set(HALVORINDE_GLUT_LICENSE "" CACHE FILEPATH "The licence text of the GLUT whose DLL the programs load")
if(NOT HALVORINDE_GLUT_LICENSE)
    message(FATAL_ERROR "Set HALVORINDE_GLUT_LICENSE to the licence text of the GLUT the programs are built with")
endif()

# The DLLs Windows itself provides. Every other DLL the programs import, or
# those DLLs import in turn, must be found in the bin folder of a prefix
# in HALVORINDE_WINDOWS_PREFIXES, and goes into the ZIP. CMake reads the
# import tables with objdump; its install(TARGETS RUNTIME_DEPENDENCIES)
# refuses to when cross-compiling, so this asks it directly, about the
# installed programs: beside those in the build tree it would find the
# DLLs copied there for the tests.
set(system_dlls advapi32 gdi32 glu32 kernel32 msvcrt opengl32 user32 winmm)
list(TRANSFORM system_dlls REPLACE "^(.+)$" "^\\1[.]dll$")
set(dll_folders ${HALVORINDE_WINDOWS_PREFIXES})
list(TRANSFORM dll_folders APPEND /bin)
install(TARGETS Halvorinde HalvorindeProbe RUNTIME DESTINATION .)
install(CODE "set(system_dlls \"${system_dlls}\")
              set(dll_folders \"${dll_folders}\")
              set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
              set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
              set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
              set(strip \"${CMAKE_STRIP}\")")
install(CODE [[
    set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(GET_RUNTIME_DEPENDENCIES
         EXECUTABLES "${installed}/$<TARGET_FILE_NAME:Halvorinde>" "${installed}/$<TARGET_FILE_NAME:HalvorindeProbe>"
         PRE_EXCLUDE_REGEXES ${system_dlls} DIRECTORIES ${dll_folders}
         RESOLVED_DEPENDENCIES_VAR dlls UNRESOLVED_DEPENDENCIES_VAR missing)
    if(missing)
        message(FATAL_ERROR "The programs need DLLs that are neither found nor Windows' own: ${missing}")
    endif()
    file(INSTALL ${dlls} DESTINATION "${CMAKE_INSTALL_PREFIX}")
    # Stripped like the programs, when they are.
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(dll IN LISTS dlls)
            get_filename_component(name "${dll}" NAME)
            execute_process(COMMAND "${strip}" --strip-unneeded "${installed}/${name}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])

configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in README.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${HALVORINDE_GLUT_LICENSE} DESTINATION . RENAME LICENSE-freeglut.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME halvorinde)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME halvorinde-${PROJECT_VERSION}-win64)
else()
    set(CPACK_PACKAGE_FILE_NAME halvorinde-${PROJECT_VERSION}-win32)
endif()
# Unpacked, the files are where the ZIP is unpacked, not in a folder of their own.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# CPack's ZIP keeps the files in the order the folder lists them, with
# their owners; reproducible_zip.cmake makes it again with a fixed order, times
# and modes.
find_program(ZIP zip REQUIRED)
set(CPACK_HALVORINDE_ZIP ${ZIP})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.cmake)
include(CPack)
