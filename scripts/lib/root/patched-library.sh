#!/usr/bin/env bash
# Runs inside a fresh root of the release a fix is for (scripts/reproduce
# --patched): runs the reproducer FOLDER against the release's packages,
# builds SOURCE from the newest Debian source package the mirror serves for
# the release with PATCH applied, its own tests (dh_auto_test) included,
# puts the patched packages in place of the installed ones and runs the
# reproducer again. Writes one verdict line to VERDICT; fails only where it
# could not get that far.
# Usage: patched-library.sh SOURCE PATCH FOLDER JOBS VERDICT
set -euo pipefail
source_package="$1" patch="$2" folder="$3" jobs="$4" verdict="$5"
export HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive
say() {
    echo "$*" >"$verdict"
    echo "== $*"
}

# The reproducers' exit status: 0 the fault shows, 1 it does not.
status=0
"$folder/reproduce" || status=$?
if [[ $status -ne 0 ]]; then
    say "does not reproduce before the patch (status $status): nothing for the patch to prove"
    exit 0
fi

mkdir /build
cd /build
# A mirror may list a version whose files it does not hold: the newest one
# it can serve.
got=""
for version in $(apt-cache showsrc --only-source "$source_package" | sed -n 's/^Version: //p' | sort -u -r -V); do
    if apt-get source -q --only-source "$source_package=$version" >source.log 2>&1; then
        got="$version"
        break
    fi
    echo "== $source_package $version: not served by the mirror"
done
if [[ -z $got ]]; then
    say "cannot build: the mirror serves no complete source package of $source_package"
    exit 0
fi
tree="$(find . -mindepth 1 -maxdepth 1 -type d)"
echo "== $source_package $got, with $(basename "$(dirname "$patch")")/fix.patch"
patch -d "$tree" -p1 --no-backup-if-mismatch <"$patch"
apt-get build-dep -q -y --arch-only "$tree" >build-dep.log 2>&1 || { tail -n 20 build-dep.log; exit 1; }
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -B -uc -us) >build.log 2>&1; then
    tail -n 40 build.log
    say "not fixed: $source_package $got with the patch fails to build or its own tests (dh_auto_test) fail"
    exit 0
fi
# What the library's own tests said (automake's and meson's summaries).
tests="$(grep -E '^# (TOTAL|PASS|FAIL):|^(Ok|Fail): ' build.log || true)"
if [[ -n $tests ]]; then
    while IFS= read -r line; do
        echo "   its tests: $line"
    done <<<"$tests"
    tests="its own tests (dh_auto_test) pass"
else
    tests="dh_auto_test passes (the package has no tests of its own)"
fi

# The patched packages in place of those the root has installed (the
# release's build may be newer than the newest source the mirror serves).
debs=()
for deb in ./*.deb; do
    name="$(dpkg-deb -f "$deb" Package)"
    if [[ "$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)" == "install ok installed" ]]; then
        debs+=("$deb")
    fi
done
[[ ${#debs[@]} -gt 0 ]] || { echo "none of the built packages is installed"; exit 1; }
dpkg -i "${debs[@]}" >install.log 2>&1 || { tail -n 20 install.log; exit 1; }
echo "== installed: ${debs[*]#./}"

status=0
"$folder/reproduce" || status=$?
case $status in
0) say "not fixed by the patch: the fault still shows with $source_package $got patched" ;;
1) say "fixed by the patch: $source_package $got patched builds, $tests, and the fault is gone" ;;
*) say "could not run the reproducer against the patched build (status $status)" ;;
esac
