#!/usr/bin/env bash
# Runs the Debian package's autopkgtests (debian/tests) with autopkgtest on
# the packages that scripts/package last built for this machine, in a fresh
# root of its release (debian_autopkgtest). Making the root needs root
# (through sudo for a user).
# Usage: autopkgtest.sh SOURCE_DIR
set -euo pipefail
if [[ $EUID -ne 0 ]]; then
    exec sudo -n --preserve-env=HALVORINDE_DEBIAN_MIRROR "$0" "$@"
fi
# shellcheck source=../../scripts/lib/setup.sh
source "$1/scripts/lib/setup.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$1/scripts/lib/debian_build.sh"
debian_autopkgtest "$1"
