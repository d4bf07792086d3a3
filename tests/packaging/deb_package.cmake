# Builds the Debian package of BUILD_DIR into WORK_DIR and checks its control
# fields, its file list, its copyright file and its changelog. VERSION is the
# project's version, LICENSE its licence file.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(failed OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made no single .deb:\n${log}")
endif()

function(field name out)
    execute_process(COMMAND dpkg-deb -f ${debs} ${name} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
function(expect_field name regex)
    field(${name} value)
    if(NOT value MATCHES "${regex}")
        message(SEND_ERROR "${name}: \"${value}\" does not match \"${regex}\"")
    endif()
endfunction()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "." "[.]" version_regex "${VERSION}")
expect_field(Package "^halvorinde$")
expect_field(Version "^${version_regex}$")
expect_field(Architecture "^${arch}$")
expect_field(Maintainer "^[^<>]+ <[^<>@]+@[^<>@]+>$")
expect_field(Section "^graphics$")
expect_field(Description "^smooth-shaded OpenGL triangle viewer and GL window probe\n .+HalvorindeProbe")
# Computed from the binaries: GLUT for both, the GL and GLU libraries for the viewer.
expect_field(Depends "libglut3")
expect_field(Depends "libglu1")
expect_field(Depends "libc6")
expect_field(Depends "libopengl0|libgl1")

execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" files "${listing}")
list(TRANSFORM files STRIP)
list(SORT files)
set(expected ./usr/bin/Halvorinde ./usr/bin/HalvorindeProbe ./usr/share/doc/halvorinde/changelog.gz
    ./usr/share/doc/halvorinde/copyright ./usr/share/man/man1/Halvorinde.1.gz
    ./usr/share/man/man1/HalvorindeProbe.1.gz)
if(NOT files STREQUAL expected)
    message(SEND_ERROR "the package holds\n  ${files}\nexpected exactly\n  ${expected}")
endif()

# The copyright file: Debian's machine-readable format, with LICENSE's
# copyright line and, unindented, its licence text.
execute_process(COMMAND dpkg-deb -x ${debs} ${WORK_DIR}/root COMMAND_ERROR_IS_FATAL ANY)
set(doc ${WORK_DIR}/root/usr/share/doc/halvorinde)
file(READ ${doc}/copyright copyright)
file(READ ${LICENSE} licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)\n" copyright_line "${licence}")
set(holders "${CMAKE_MATCH_1}")
string(FIND "${licence}" "${copyright_line}" at)
string(LENGTH "${copyright_line}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${licence}" ${at} -1 licence_text)
# The licence paragraph, unindented, with its "." lines blank again.
string(REGEX REPLACE "^.*\nLicense: Expat\n" "\n" copyright_text "${copyright}")
string(REPLACE "\n .\n" "\n\n" copyright_text "${copyright_text}")
string(REPLACE "\n " "\n" copyright_text "${copyright_text}")
if(NOT copyright MATCHES "^Format: https://www[.]debian[.]org/doc/packaging-manuals/copyright-format/1[.]0/\n")
    message(SEND_ERROR "copyright is not in copyright-format 1.0:\n${copyright}")
endif()
if(NOT copyright MATCHES "\nFiles: [*]\nCopyright: ${holders}\nLicense: Expat\n")
    message(SEND_ERROR "copyright does not give \"${holders}\" the copyright of all files under Expat:\n${copyright}")
endif()
if(NOT copyright_text STREQUAL licence_text)
    message(SEND_ERROR "copyright's licence text differs from LICENSE's:\n${copyright_text}")
endif()

# The changelog, gzipped, whose newest entry is this version, as dpkg reads it.
execute_process(COMMAND gzip -dc ${doc}/changelog.gz OUTPUT_FILE ${WORK_DIR}/changelog COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-parsechangelog -l ${WORK_DIR}/changelog --show-field Version
                OUTPUT_VARIABLE changelog_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT changelog_version STREQUAL VERSION)
    message(SEND_ERROR "the changelog's newest entry is version \"${changelog_version}\", not ${VERSION}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
