# Read by CPack for a cross-built Debian package: dpkg-shlibdeps, which CPack
# runs with CPack's environment, looks for the target's libraries and
# packages, not the build machine's.
set(ENV{DEB_HOST_ARCH} ${CPACK_HALVORINDE_HOST_ARCH})
set(ENV{DPKG_ADMINDIR} ${CPACK_HALVORINDE_ADMINDIR})
