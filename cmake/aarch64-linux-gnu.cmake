# Cross build for Debian arm64 (64-bit Raspberry Pi OS too) with Debian's
# aarch64-linux-gnu compilers, against an arm64 root that holds the GLUT,
# GL, GLU and X11 development packages (HALVORINDE_ARM64_SYSROOT; scripts/package
# --arch arm64 makes one in build/arm64-sysroot).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HALVORINDE_DEBIAN_ARCH arm64)
set(HALVORINDE_ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot"
    CACHE PATH "The arm64 root to build against")
get_filename_component(HALVORINDE_ARM64_SYSROOT "${HALVORINDE_ARM64_SYSROOT}" ABSOLUTE)

set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${HALVORINDE_ARM64_SYSROOT}")
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Headers and libraries from the root only; programs (gzip, dpkg-buildflags) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
