#!/bin/sh
# The packages in folder FROM that TO lacks, copied into TO (as hard links
# where both are on one file system). Each goes in under a name of its own
# first and is renamed into place, so that a run reading TO at the same time
# (TO may be a cache that other runs share) never takes half a package.
# Usage: copy-debs.sh FROM TO
set -eu
for deb in "$1"/*.deb; do
    [ -e "$deb" ] || continue
    name="${deb##*/}"
    [ ! -e "$2/$name" ] || continue
    partial="$(mktemp "$2/.$name.XXXXXX")"
    ln -f "$deb" "$partial" 2>/dev/null || cp -p "$deb" "$partial"
    mv -f "$partial" "$2/$name"
done
