#!/bin/sh
# The packages in folder FROM that TO lacks, copied into TO (as hard links
# where both are on one file system).
# Usage: copy-debs.sh FROM TO
set -eu
find "$1" -maxdepth 1 -name '*.deb' -exec cp -n -l -t "$2" {} + 2>/dev/null ||
    find "$1" -maxdepth 1 -name '*.deb' -exec cp -n -t "$2" {} +
