# halvorinde_hardening: Debian's hardening flags for the two programs, as
# dpkg-buildflags gives them with every hardening feature on (stack
# protector, fortify, format checks, RELRO with bind-now, and whatever else
# the release's dpkg adds), when HALVORINDE_DEBIAN_HARDENING is on; empty
# otherwise. Optimisation and debug info stay the build type's.
option(HALVORINDE_DEBIAN_HARDENING "Build the programs with Debian's hardening flags (dpkg-buildflags)" OFF)
add_library(halvorinde_hardening INTERFACE)
if(NOT HALVORINDE_DEBIAN_HARDENING)
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# DEB_<flags>_MAINT_STRIP drops -g and -O2, dpkg-buildflags' own way.
# Run from the source folder, so that its file-prefix map keeps our paths
# out of the binaries.
# A cross build asks for the flags of the architecture it builds for.
set(host_arch "")
if(HALVORINDE_DEBIAN_ARCH)
    set(host_arch DEB_HOST_ARCH=${HALVORINDE_DEBIAN_ARCH})
endif()
function(debian_build_flags kind out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${host_arch} DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            "DEB_${kind}_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()
debian_build_flags(CPPFLAGS cppflags)
debian_build_flags(CXXFLAGS cxxflags)
debian_build_flags(LDFLAGS ldflags)
message(STATUS "Debian's hardening flags: ${cppflags} ${cxxflags} ${ldflags}")
target_compile_options(halvorinde_hardening INTERFACE ${cppflags} ${cxxflags})
target_link_options(halvorinde_hardening INTERFACE ${ldflags})

# Position-independent executables: Debian's compilers make them by
# default, which dpkg-buildflags then leaves to them; say so for any other.
include(CheckPIESupported)
check_pie_supported()
set_property(TARGET halvorinde_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
