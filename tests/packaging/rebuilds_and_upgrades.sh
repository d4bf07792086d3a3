#!/usr/bin/env bash
# The package as the archive rebuilds and upgrades it, from the source
# package scripts/package made for this machine: a binNMU and a backport
# of it build (root/rebuild.sh, in a fresh build root of the release); then
# Debian's piuparts, in a fresh root of the release, installs, removes and
# purges the package, upgrades to it from the backport (the way from
# RELEASE-backports to the next release) and from it to the binNMU, and
# fails on anything left behind or broken. piuparts works in chroots as
# root, so no subordinate id range is needed; the roots' packages come
# from the cache the package builds share. Needs root (through sudo for a user).
# Usage: rebuilds_and_upgrades.sh SOURCE_DIR WORK_DIR
set -euo pipefail
if [[ $EUID -ne 0 ]]; then
    exec sudo -n --preserve-env=HALVORINDE_DEBIAN_MIRROR "$0" "$@"
fi
root="$1" work="$2"
# shellcheck source=../../scripts/lib/setup.sh
source "$root/scripts/lib/setup.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$root/scripts/lib/debian_build.sh"
job_count() { echo 2; }
release="$(release_name)"
out="$root/build/package/$release"
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
arch="$(dpkg --print-architecture)"
rm -rf "$work" "$out/rebuilds"
mkdir -p "$work/repo"

echo "== A binNMU and a backport of halvorinde $version"
make_fresh_root "$root" "$work/build-root" buildd
status=0
# shellcheck disable=SC2310 # in_debian_root returns each of its failures
in_debian_root "$root" "$work/build-root" bash "/src/halvorinde-$version/tests/packaging/root/rebuild.sh" \
    "/out/halvorinde_$version.dsc" "$release" >"$work/rebuild.log" 2>&1 || status=$?
rm -rf --one-file-system "$work/build-root"
if [[ $status -ne 0 ]]; then
    cat "$work/rebuild.log"
    echo "FAIL: the rebuilds exited $status"
    exit 1
fi
binnmu="$(ls "$out/rebuilds/halvorinde_${version}+b1_${arch}.deb")"
backport="$(ls "$out/rebuilds/halvorinde_${version}"~bpo*+1_"${arch}.deb")"
echo "built: ${binnmu##*/} ${backport##*/}"

# The root piuparts starts each test from: the release, and a repository of
# one package that it takes for the archive's version to upgrade from.
make_fresh_root "$root" "$work/base" minbase
echo "deb [trusted=yes] file://$work/repo ./" >"$work/base/etc/apt/sources.list.d/halvorinde.list"
failures=0
# piuparts_from OLD NEW [OPTION...]: piuparts on NEW, with OLD in the
# repository, its log in WORK_DIR.
piuparts_from() {
    local old="$1" new="$2" log="$work/piuparts-${2##*/}.log"
    rm -f "$work"/repo/*
    cp "$old" "$work/repo/"
    (cd "$work/repo" && dpkg-scanpackages --multiversion . >Packages 2>/dev/null)
    # The upgrade is dpkg's unpacking of the new version over the old.
    if piuparts --existing-chroot="$work/base" --keep-sources-list --bindmount="$work/repo" -d "$release" \
        --log-file="$log" "${@:3}" "$new" >/dev/null 2>&1 &&
        grep -qF "Unpacking halvorinde ($(dpkg-deb -f "$new" Version)) over ($(dpkg-deb -f "$old" Version))" "$log" &&
        grep -q "INFO: PASS: All tests[.]$" "$log"; then
        echo "PASS: piuparts${3:+ $3}: install, upgrade from ${old##*/} to ${new##*/}"
    else
        tail -n 60 "$log"
        echo "FAIL: piuparts${3:+ $3}: install, upgrade from ${old##*/} to ${new##*/} (log: $log)"
        failures=$((failures + 1))
    fi
}
deb="$out/halvorinde_${version}_$arch.deb"
piuparts_from "$backport" "$deb"
piuparts_from "$deb" "$binnmu" --no-install-purge-test
rm -rf --one-file-system "$work/base"
[[ $failures -eq 0 ]]
