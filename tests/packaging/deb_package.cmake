# Checks the Debian package DEB, as scripts/package built it: its control
# fields, its file list, its copyright file and its changelogs. VERSION is
# the project's version, COPYRIGHT the source package's copyright file,
# CHANGELOG the project's changelog.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(debs ${DEB})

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
# The project's version with a Debian revision.
expect_field(Version "^${version_regex}-[0-9A-Za-z.+~]+$")
expect_field(Architecture "^${arch}$")
expect_field(Maintainer "^[^<>]+ <[^<>@]+@[^<>@]+>$")
expect_field(Section "^graphics$")
expect_field(Description "^smooth-shaded OpenGL triangle viewer and GL window probe\n .+HalvorindeProbe")
# Computed from the binaries: GLUT for both, the GL and GLU libraries for the viewer.
expect_field(Depends "libglut3")
expect_field(Depends "libglu1")
expect_field(Depends "libc6")
expect_field(Depends "libopengl0|libgl1")
# GLX is GLUT's to call, not the programs'.
field(Depends depends)
if(depends MATCHES "libglx")
    message(SEND_ERROR "Depends names a GLX library that neither program calls: ${depends}")
endif()

execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" files "${listing}")
list(TRANSFORM files STRIP)
list(SORT files)
set(expected ./usr/bin/Halvorinde ./usr/bin/HalvorindeProbe ./usr/share/doc/halvorinde/changelog.Debian.gz
    ./usr/share/doc/halvorinde/changelog.gz ./usr/share/doc/halvorinde/copyright ./usr/share/man/man1/Halvorinde.1.gz
    ./usr/share/man/man1/HalvorindeProbe.1.gz)
if(NOT files STREQUAL expected)
    message(SEND_ERROR "the package holds\n  ${files}\nexpected exactly\n  ${expected}")
endif()

# The copyright file: the source package's, as is, in Debian's
# machine-readable format, giving every file the Expat (MIT) licence.
execute_process(COMMAND dpkg-deb -x ${debs} ${WORK_DIR}/root COMMAND_ERROR_IS_FATAL ANY)
set(doc ${WORK_DIR}/root/usr/share/doc/halvorinde)
file(READ ${doc}/copyright copyright)
file(READ ${COPYRIGHT} source_copyright)
if(NOT copyright STREQUAL source_copyright)
    message(SEND_ERROR "the package's copyright file is not ${COPYRIGHT}:\n${copyright}")
endif()
if(NOT copyright MATCHES "^Format: https://www[.]debian[.]org/doc/packaging-manuals/copyright-format/1[.]0/\n")
    message(SEND_ERROR "copyright is not in copyright-format 1.0:\n${copyright}")
endif()
if(NOT copyright MATCHES "\nFiles: [*]\nCopyright: [0-9]+ [^\n]+\nLicense: Expat\n Permission is hereby granted")
    message(SEND_ERROR "copyright does not give all files the Expat licence with its text:\n${copyright}")
endif()

# The project's changelog as is, and Debian's, whose newest entry is the
# package's version, as dpkg reads it; both gzipped.
execute_process(COMMAND gzip -dc ${doc}/changelog.gz OUTPUT_VARIABLE upstream_changelog COMMAND_ERROR_IS_FATAL ANY)
file(READ ${CHANGELOG} source_changelog)
if(NOT upstream_changelog STREQUAL source_changelog)
    message(SEND_ERROR "the package's changelog.gz is not ${CHANGELOG}:\n${upstream_changelog}")
endif()
execute_process(COMMAND gzip -dc ${doc}/changelog.Debian.gz OUTPUT_FILE ${WORK_DIR}/changelog
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-parsechangelog -l ${WORK_DIR}/changelog --show-field Version
                OUTPUT_VARIABLE changelog_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
field(Version package_version)
if(NOT changelog_version STREQUAL package_version)
    message(SEND_ERROR "changelog.Debian's newest entry is version \"${changelog_version}\", not ${package_version}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
