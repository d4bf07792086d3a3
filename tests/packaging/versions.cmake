# The project's version, VERSION (CMakeLists.txt's project()), is the one
# both changelogs name last: the newest "## VERSION" heading of CHANGELOG,
# and the upstream part of DEBIAN_CHANGELOG's newest version, whatever
# epoch, revision or rebuild suffix the packaging gives it.
cmake_minimum_required(VERSION 3.20)

file(STRINGS ${CHANGELOG} headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ([^ ]+)( |$)" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(SEND_ERROR "${CHANGELOG}'s newest entry is \"${newest}\", not version ${VERSION}")
endif()

execute_process(COMMAND dpkg-parsechangelog -l ${DEBIAN_CHANGELOG} --show-field Version
                OUTPUT_VARIABLE debian_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# [epoch:]upstream[-revision]: the revision is what follows the last hyphen.
string(REGEX REPLACE "^[0-9]+:" "" upstream "${debian_version}")
string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
if(NOT upstream STREQUAL VERSION)
    message(SEND_ERROR "${DEBIAN_CHANGELOG}'s newest version ${debian_version} is not of version ${VERSION}")
endif()
