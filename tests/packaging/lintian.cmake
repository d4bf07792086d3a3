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
# lintian's exit status 2 is that of --fail-on's tags: it is taken only when
# each tag printed is one of these. Any other tag, or a lintian that failed
# to process the package (status 1), fails the test.
cmake_minimum_required(VERSION 3.20)

set(kept_for_older_releases
    "P: halvorinde source: redundant-priority-optional-field [debian/control:3]"
    "P: halvorinde source: redundant-rules-requires-root-no-field [debian/control:11]"
    "P: halvorinde source: package-uses-old-debhelper-compat-version 13")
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
        if(line IN_LIST kept_for_older_releases)
            string(APPEND kept "\n${line}")
        else()
            string(APPEND unexpected "\n${line}")
        endif()
    endforeach()
endif()
if(kept)
    message(STATUS "lintian's hints at what the package keeps for older releases:${kept}")
endif()
if(NOT (status EQUAL 0 OR (status EQUAL 2 AND kept)) OR unexpected)
    message(FATAL_ERROR "lintian exited with ${status} and reports:\n${tags}\n${log}")
endif()
