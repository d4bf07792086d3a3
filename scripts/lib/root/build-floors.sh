#!/usr/bin/env bash
# Runs inside a buildd root with ARCH added to its dpkg: builds the
# benchmark's two floors from the sources at /src/halvorinde-VERSION for ARCH
# as the package is built (its build dependencies, Debian's cross compiler,
# dh_auto_configure with ARCH's dpkg-buildflags and debian/rules's
# DEB_BUILD_MAINT_OPTIONS) and strips them as dh_strip does, into
# /out/floors-ARCH.
# Usage: build-floors.sh VERSION ARCH JOBS MAINT-OPTIONS
set -euo pipefail
version="$1" arch="$2" jobs="$3" options="$4"
apt-get update -q
build_dep() { apt-get build-dep -q -y --no-install-recommends -a "$arch" "/src/halvorinde-$version"; }
# shellcheck disable=SC2310 # build_dep returns each of its failures
build_dep || { apt-get update -q && build_dep; }
apt-get install -q -y --no-install-recommends "crossbuild-essential-$arch" \
    "libx11-dev:$arch" "libpng-dev:$arch" "libxtst-dev:$arch" xcb-proto python3-xcbgen
# The sources come in read-only with the work tree's build folder; the
# build takes a copy without it.
mkdir -p /build/src
tar -C "/src/halvorinde-$version" --exclude=./build --exclude=./.git -cf - . | tar -C /build/src -xf -
cd /build/src
export DEB_BUILD_MAINT_OPTIONS="$options" DEB_BUILD_OPTIONS="parallel=$jobs nocheck"
dpkg-architecture -a "$arch" -c dh_auto_configure --buildsystem=cmake --builddirectory=/build/floors \
    -- -DHALVORINDE_INSTALL_DOCS=OFF -DHALVORINDE_TOOLS=ON
dpkg-architecture -a "$arch" -c dh_auto_build --buildsystem=cmake --builddirectory=/build/floors \
    -- halvorinde-floor-viewer halvorinde-floor-probe
strip="$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-strip"
rm -rf "/out/floors-$arch" && mkdir "/out/floors-$arch"
for program in halvorinde-floor-viewer halvorinde-floor-probe; do
    "$strip" --remove-section=.comment --remove-section=.note -o "/out/floors-$arch/$program" \
        "/build/floors/bench/$program"
done
