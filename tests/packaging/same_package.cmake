# Compares the Debian package OTHER, built for architecture ARCH, with the
# native package NATIVE from the same sources: the same paths with the same
# modes, and the same Depends, since both link the same libraries; only the
# Architecture field differs, and the least versions in Depends, which are
# each architecture's own (armhf's libgcc-s1 gives its unwinder's symbols
# GCC 3.5's version, amd64's GCC 3.0's).
function(package_files deb out)
    execute_process(COMMAND ${DPKG_DEB} --contents ${deb} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "[^\n]* [0-9][0-9]:[0-9][0-9] " "" names "${listing}")
    string(REGEX MATCHALL "(^|\n)[-dlrwxs]+" modes "${listing}")
    set(${out} "${modes}\n${names}" PARENT_SCOPE)
endfunction()
function(package_field deb field out)
    execute_process(COMMAND ${DPKG_DEB} --field ${deb} ${field} OUTPUT_VARIABLE value
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

package_files(${NATIVE} native_files)
package_files(${OTHER} other_files)
if(NOT native_files STREQUAL other_files)
    message(SEND_ERROR "the ${ARCH} package's files differ from the native one's:\n${other_files}\n"
                       "native:\n${native_files}")
endif()
package_field(${NATIVE} Depends native_depends)
package_field(${OTHER} Depends other_depends)
string(REGEX REPLACE " \\([^)]*\\)" "" native_depends "${native_depends}")
string(REGEX REPLACE " \\([^)]*\\)" "" other_depends "${other_depends}")
if(native_depends STREQUAL "" OR NOT other_depends STREQUAL native_depends)
    message(SEND_ERROR "the ${ARCH} package depends on \"${other_depends}\", the native one on \"${native_depends}\"")
endif()
package_field(${OTHER} Architecture architecture)
if(NOT architecture STREQUAL ARCH)
    message(SEND_ERROR "the package's Architecture is ${architecture}, not ${ARCH}")
endif()
