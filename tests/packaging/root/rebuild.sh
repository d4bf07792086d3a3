#!/usr/bin/env bash
# Runs inside a build root of RELEASE: builds the source package DSC again at
# two versions the archive gives a package that did not change, into
# /out/rebuilds: a binNMU (+b1: a changelog entry with binary-only=yes and
# dpkg-buildpackage -B, as the build daemons make one) and a backport
# (~bpoN+1 for RELEASE-backports, source and binary). The tests are left out
# (nocheck): the version is all that differs.
# Usage: rebuild.sh DSC RELEASE
set -euo pipefail
dsc="$1" release="$2"
version="$(sed -n 's/^Version: //p' "$dsc")"
release_number="$(. /etc/os-release && echo "${VERSION_ID:-0}")"
mkdir -p /build /out/rebuilds
cd /build
cp "$(dirname "$dsc")/halvorinde_${version%-*}.orig.tar.gz" .
apt-get update -q
dpkg-source -x "$dsc" sources
apt-get build-dep -q -y --no-install-recommends -P nocheck ./sources
apt-get install -q -y --no-install-recommends build-essential
rm -rf sources

# build_at VERSION DISTRIBUTION OPTIONS CHANGE DPKG-BUILDPACKAGE-OPTION...:
# the source package with a newest changelog entry for VERSION, built.
build_at() {
    local at="$1" distribution="$2" options="$3" change="$4" date
    shift 4
    dpkg-source -x "$dsc" "$at"
    date="$(dpkg-parsechangelog -l "$at/debian/changelog" -S Date)"
    {
        printf 'halvorinde (%s) %s; %s\n\n  * %s\n\n -- Halvorinde developers <halvorinde@example.org>  %s\n\n' \
            "$at" "$distribution" "$options" "$change" "$date"
        cat "$at/debian/changelog"
    } >changelog && mv changelog "$at/debian/changelog"
    (cd "$at" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -Pnocheck "$@")
}
build_at "$version+b1" "$release" "urgency=low, binary-only=yes" "Rebuild against $release's libraries." -B
build_at "$version~bpo$release_number+1" "$release-backports" "urgency=medium" "Rebuild for $release-backports."
cp -t /out/rebuilds ./*.deb ./*.dsc ./*.debian.tar.* ./*.changes
