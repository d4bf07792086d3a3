# Sourced after setup.sh by the scripts that test the Debian arm64 package
# (64-bit Raspberry Pi OS too): its programs run under qemu-user on the
# libraries of the root it was cross-built in (scripts/lib/debian_build.sh),
# with no binfmt handler registered.

# qemu-user, whose qemu-aarch64 -L ROOT runs an arm64 program on the root's
# libraries.
arm64_packages=(qemu-user)
