# Runs Debian's lintian (LINTIAN) on PACKAGE, a Debian package or a .changes
# (the source package and the binary packages it names), with every tag
# shown and no override honoured, and fails on any tag but the few below,
# printing them. lintian leaves temporary files behind, so it gets WORK_DIR
# for them.
#
# The one source package builds on bookworm and trixie as on unstable, and
# keeps what their dpkg and debhelper need; unstable's lintian hints at
# that, and those hints alone, each exactly as lintian prints it, are taken:
# - Priority: optional and Rules-Requires-Root: no are dpkg's defaults from
#   1.22.13 on. bookworm's and trixie's lintian ask for both fields
#   (recommended-field, silent-on-rules-requiring-root), and bookworm's dpkg
#   1.21 would build the package as (fake)root without the second.
# - debhelper compat 14 is stable from debhelper 14 on; bookworm's and
#   trixie's lintian take it as experimental, and bookworm's debhelper
#   13.11 has 13 as its highest stable level.
# Standards-Version is unstable's policy, which a new upload states and its
# backports keep; bookworm's and trixie's lintian know older ones, and each
# says so in the line taken below.
# What only an upload to the archive can fill in, each line as printed
# everywhere: the bug that the first upload closes (the Intent To Package
# a sponsor files), and the project's public home (Homepage, the watch
# file that finds its releases there, and debian/upstream/metadata with its
# repository and bug tracker, which unstable's lintian asks for);
# docs/packaging.md says how.
# lintian's exit status 2 is that of --fail-on's tags: it is taken only when
# each tag printed is one of these. Any other tag, or a lintian that failed
# to process the package (status 1), fails the test.
cmake_minimum_required(VERSION 3.20)

set(taken
    "P: halvorinde source: redundant-priority-optional-field [debian/control:3]"
    "P: halvorinde source: redundant-rules-requires-root-no-field [debian/control:16]"
    "P: halvorinde source: package-uses-old-debhelper-compat-version 13"
    "W: halvorinde source: newer-standards-version 4.7.4 (current is 4.6.2)"
    "W: halvorinde source: newer-standards-version 4.7.4 (current is 4.7.2)"
    "W: halvorinde: initial-upload-closes-no-bugs [usr/share/doc/halvorinde/changelog.Debian.gz:1]"
    "I: halvorinde source: debian-watch-file-is-missing"
    "P: halvorinde source: no-homepage-field"
    "P: halvorinde source: upstream-metadata-file-is-missing")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${LINTIAN} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
message(STATUS "${version} on ${PACKAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK_DIR}
                        ${LINTIAN} --pedantic --display-info --no-override --tag-display-limit 0
                        --fail-on error,warning,info,pedantic ${PACKAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE log)
file(REMOVE_RECURSE ${WORK_DIR})
string(STRIP "${tags}" tags)
set(unexpected "")
set(kept "")
if(NOT tags STREQUAL "")
    string(REGEX MATCHALL "[^\n]+" lines "${tags}")
    foreach(line IN LISTS lines)
        if(line IN_LIST taken)
            string(APPEND kept "\n${line}")
        else()
            string(APPEND unexpected "\n${line}")
        endif()
    endforeach()
endif()
if(kept)
    message(STATUS "lintian's tags that are taken, as said above:${kept}")
endif()
if(NOT (status EQUAL 0 OR (status EQUAL 2 AND kept)) OR unexpected)
    message(FATAL_ERROR "lintian exited with ${status} and reports:\n${tags}\n${log}")
endif()
