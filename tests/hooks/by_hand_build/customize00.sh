#!/bin/sh
# mmdebstrap's customize hook (--hook-dir) for tests/by_hand_build.sh: the
# sources (the tar HALVORINDE_SOURCES_TAR) unpacked into the root's /src, and
# the by-hand build run there as a new user's shell would run it, without
# this run's environment.
set -eu
if [ "${MMDEBSTRAP_VERBOSITY:-1}" -ge 3 ]; then
    set -x
fi
rootdir="$1"
mkdir "$rootdir/src"
tar -C "$rootdir/src" -xf "$HALVORINDE_SOURCES_TAR"
exec chroot "$rootdir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash /src/tests/by_hand_build.sh --in-root
