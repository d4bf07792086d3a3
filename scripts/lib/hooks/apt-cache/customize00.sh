#!/bin/sh
# mmdebstrap's customize hook (--hook-dir): the packages the root downloaded
# go into HALVORINDE_APT_CACHE for the next root, and out of the root.
# mmdebstrap's own emptying of the archive is skipped (cleanup/apt/cache), so
# that the cache's packages are still there to be told from new ones.
set -eu
if [ "${MMDEBSTRAP_VERBOSITY:-1}" -ge 3 ]; then
    set -x
fi
rootdir="$1"
"$(dirname "$0")/copy-debs.sh" "$rootdir/var/cache/apt/archives" "$HALVORINDE_APT_CACHE"
rm -f "$rootdir"/var/cache/apt/archives/*.deb
