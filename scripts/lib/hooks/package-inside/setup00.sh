#!/bin/sh
# mmdebstrap's setup hook (--hook-dir): the package HALVORINDE_DEB, given to
# --include by its absolute path, copied to the same path inside the root,
# where apt reads it.
set -eu
if [ "${MMDEBSTRAP_VERBOSITY:-1}" -ge 3 ]; then
    set -x
fi
rootdir="$1"
mkdir -p "$rootdir${HALVORINDE_DEB%/*}"
cp "$HALVORINDE_DEB" "$rootdir$HALVORINDE_DEB"
