#!/usr/bin/env bash
# Runs inside a root of the release: reprotest builds the binary packages of
# the source package DSC twice, the second time with every variation it can
# make as root in a root of its own, and fails when they differ. Not varied:
# the user and group (no second user, and no sudo), the file order (disorderfs
# needs FUSE) and the host and domain names (no UTS namespace for a chroot).
# The tests are not the packages' and are left out (nocheck).
# Usage: reprotest.sh DSC
set -euo pipefail
dsc="$1"
upstream_dir="halvorinde-$(sed -n 's/^Version: \(.*\)-[^-]*$/\1/p' "$dsc")"
mkdir /build
cd /build
dpkg-source -x "$dsc" "$upstream_dir"
apt-get update -q
apt-get build-dep -q -y --no-install-recommends -P nocheck "./$upstream_dir"
cd "$upstream_dir"
reprotest --verbosity 1 --vary=-user_group,-fileordering,-domain_host --min-cpus=2 \
    -c 'DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -Pnocheck' \
    . '../*.deb' -- null
