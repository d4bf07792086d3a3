#!/bin/sh
# mmdebstrap's setup hook (--hook-dir): before the root downloads anything,
# the packages kept in HALVORINDE_APT_CACHE go into its apt archive, where
# apt takes them from.
set -eu
if [ "${MMDEBSTRAP_VERBOSITY:-1}" -ge 3 ]; then
    set -x
fi
rootdir="$1"
mkdir -p "$rootdir/var/cache/apt/archives"
"$(dirname "$0")/copy-debs.sh" "$HALVORINDE_APT_CACHE" "$rootdir/var/cache/apt/archives"
