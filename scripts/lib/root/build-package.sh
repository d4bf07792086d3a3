#!/usr/bin/env bash
# Runs inside a build root: builds the source package of version VERSION from
# the release tarball ORIG and the tar of debian/ DEBIAN, then the
# binary packages for ARCH from the unpacked source package, as Debian's
# build daemons do, and copies what it made into /out. Cross builds, and
# those DEB_BUILD_OPTIONS already says nocheck of, skip the tests.
# Usage: build-package.sh ORIG DEBIAN VERSION ARCH JOBS [DPKG-BUILDPACKAGE-OPTION...]
set -euo pipefail
orig="$1" debian="$2" version="$3" arch="$4" jobs="$5"
shift 5
upstream="${version%-*}"
# dpkg-source unpacks under the umask and packs the modes it finds; the
# source package gets the sources' own with 022, as on the build daemons.
umask 022
mkdir /build
cd /build
cp "$orig" "halvorinde_$upstream.orig.tar.gz"
tar -xzf "halvorinde_$upstream.orig.tar.gz"
tar -xf "$debian" -C "halvorinde-$upstream"
dpkg-source -b "halvorinde-$upstream"
rm -rf "halvorinde-$upstream"
dpkg-source -x "halvorinde_$version.dsc" "halvorinde-$upstream"

options="parallel=$jobs${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
profiles=""
build_essential=build-essential
if [[ $arch != "$(dpkg --print-architecture)" ]]; then
    build_essential="crossbuild-essential-$arch"
    options+=" nocheck"
    profiles=cross
fi
# nocheck's build profile goes with the option, so that the tests' own
# build dependencies are not installed either.
if [[ " $options " == *" nocheck "* ]]; then
    profiles+="${profiles:+,}nocheck"
fi
apt-get update -q
# A fresh trixie root's first update has been seen to fetch the index alone:
# build-dep then finds nothing, and a second update fixes that.
build_dep() {
    apt-get build-dep -q -y --no-install-recommends -a "$arch" ${profiles:+-P "$profiles"} "./halvorinde-$upstream"
}
# shellcheck disable=SC2310 # build_dep returns each of its failures
build_dep || { apt-get update -q && build_dep; }
apt-get install -q -y --no-install-recommends "$build_essential"

cd "halvorinde-$upstream"
DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc -a "$arch" ${profiles:+-P"$profiles"} "$@"
cd /build
cp -t /out halvorinde_"$version"* halvorinde-dbgsym_"$version"*

# On request, for another architecture: its build-time tests built as its
# build daemon builds them (debian/rules' configure, without nocheck), to
# be run where that architecture's programs run (buildd-tests.sh); the tree
# with its build folder goes to /out.
if [[ $arch != "$(dpkg --print-architecture)" && ${HALVORINDE_TEST_TREE:-} == yes ]]; then
    apt-get build-dep -q -y --no-install-recommends -a "$arch" -P cross "./halvorinde-$upstream"
    cd "halvorinde-$upstream"
    rm -rf obj-*
    export DEB_BUILD_OPTIONS="parallel=$jobs"
    dpkg-architecture -a "$arch" -c debian/rules override_dh_auto_configure
    dpkg-architecture -a "$arch" -c dh_auto_build -O--buildsystem=cmake
    cd /build
    tar -cf "/out/halvorinde_${version}_$arch.test-tree.tar" "halvorinde-$upstream"
fi
