#!/usr/bin/env bash
# Builds each release file a second time and checks that it has the same
# bytes as the first: the Debian packages beside DEB (for each architecture
# in ARCHES, a comma-separated list: the binary package, its -dbgsym, and
# the source package's .dsc and tarball) and the Windows download in
# WINDOWS_DIR, as scripts/test made them, again from a clone of the same
# commit at another path, later and under another umask; and the source
# release's tarball, made once from SOURCE_DIR and once from the clone. A
# difference is shown with diffoscope (DIFFOSCOPE). The work tree's uncommitted changes go
# into the clone too, so that both builds have the same sources. WINDOWS_DIR
# is "" where the Windows programs were not built. The tarball must also
# carry the commit's time, which a build from it takes as SOURCE_DATE_EPOCH.
# Untracked files planted in the clone must stay out of every tarball.
# The Debian builds need root (through sudo for a user).
# Usage: reproducible.sh SOURCE_DIR DEB ARCHES WINDOWS_DIR WORK_DIR DIFFOSCOPE
set -euo pipefail
if [[ $EUID -ne 0 ]]; then
    exec sudo -n --preserve-env=HALVORINDE_DEBIAN_MIRROR "$0" "$@"
fi
source_dir="$1" deb="$2" arches="$3" windows_dir="$4" work="$5" diffoscope="$6"
# shellcheck source=../../scripts/lib/setup.sh
source "$source_dir/scripts/lib/setup.sh"
# shellcheck source=../../scripts/lib/windows.sh
source "$source_dir/scripts/lib/windows.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$source_dir/scripts/lib/debian_build.sh"
# It runs beside the rest of the suite: two cores, as ctest is told.
job_count() { echo 2; }
failures=0

# same NAME FIRST SECOND: FIRST and SECOND have the same bytes, or the
# report of how they differ.
same() {
    if cmp -s "$2" "$3"; then
        echo "$1: the same bytes"
        return 0
    fi
    echo "FAIL: two builds of $1 differ:"
    "$diffoscope" --text - --max-text-report-size 200000 "$2" "$3" || true
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/first" "$work/second"
first_tarball="$("$source_dir/scripts/source-release" "$work/first" | tail -n 1)"

clone="$work/second/another/path/halvorinde"
git clone -q "$source_dir" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$source_dir" rev-parse HEAD)"
git -C "$source_dir" diff --binary HEAD > "$work/uncommitted.diff"
if [[ -s "$work/uncommitted.diff" ]]; then
    git -C "$clone" apply "$work/uncommitted.diff"
fi
# Files git does not track, as a work tree has them, go into no tarball.
stray=(stray-untracked.txt debian/stray-untracked)
for file in "${stray[@]}"; do
    echo "not tracked" >"$clone/$file"
done

# Files made with a umask of 077 would not be readable by others.
umask 077
# The second builds take the packages their roots need from the first's
# cache, and their roots from the first's kept roots: the same packages.
export HALVORINDE_APT_ARCHIVES HALVORINDE_KEPT_ROOTS
HALVORINDE_APT_ARCHIVES="$(apt_archives "$source_dir")"
HALVORINDE_KEPT_ROOTS="$(kept_roots "$source_dir")"
packages="$(dirname "$deb")"
IFS=, read -r -a arch_list <<<"$arches"
# The architectures' builds at once, each in a root of its own; each
# build's log follows as it ends. The tests the first build ran are no part
# of the packages.
builds=()
for arch in "${arch_list[@]}"; do
    build_debian_package "$clone" "$arch" DEB_BUILD_OPTIONS=nocheck >"$work/$arch.deb" 2>"$work/$arch.log" &
    builds+=("$!")
done
for index in "${!arch_list[@]}"; do
    arch="${arch_list[$index]}"
    status=0
    wait "${builds[$index]}" || status=$?
    cat "$work/$arch.log"
    [[ $status -eq 0 ]] || { echo "FAIL: the second build of the $arch packages exited $status"; exit 1; }
done
for arch in "${arch_list[@]}"; do
    second_deb="$(cat "$work/$arch.deb")"
    second="$(dirname "$second_deb")"
    for name in "$(basename "$second_deb")" "$(basename "$second_deb" | sed 's/^halvorinde_/halvorinde-dbgsym_/')"; do
        same "$name" "$packages/$name" "$second/$name"
    done
done
# The source package: its .dsc, the release tarball and the Debian part.
upstream="$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)"
upstream="${upstream%-*}"
for name in $(cd "$second" && ls halvorinde_*.dsc halvorinde_*.tar.*); do
    same "$name" "$packages/$name" "$second/$name"
done
if ! ls "$second/halvorinde_$upstream.orig.tar.gz" "$second"/halvorinde_*.debian.tar.* >/dev/null; then
    echo "FAIL: the source package has no .orig.tar.gz or no .debian.tar"
    failures=$((failures + 1))
fi
if [[ -n $windows_dir ]]; then
    # The pinned freeglut source as it was fetched and checked, not fetched again.
    mkdir -p "$clone/build/windows"
    cp -a "$windows_dir/freeglut-source" "$clone/build/windows/"
    build_windows_download "$clone" "$clone/build/windows"
    same "the Windows download" "$windows_dir"/package/halvorinde-*-win64.zip "$clone"/build/windows/package/*.zip
fi
umask 022
second_tarball="$("$clone/scripts/source-release" "$work/second" | tail -n 1)"
same "the source tarball" "$first_tarball" "$second_tarball"

for tarball in "$second"/halvorinde_*.tar.* "$second_tarball"; do
    for file in "${stray[@]}"; do
        if tar -tf "$tarball" | grep -q "$file\$"; then
            echo "FAIL: ${tarball##*/} holds $file, which git does not track"
            failures=$((failures + 1))
        fi
    done
done

commit_time="$(git -C "$source_dir" log -1 --format=%ct)"
mkdir "$work/unpacked"
tar -xzf "$second_tarball" -C "$work/unpacked"
tarball_time="$(SOURCE_DATE_EPOCH='' source_date_epoch "$work/unpacked"/*/)"
if [[ $tarball_time != "$commit_time" ]]; then
    echo "FAIL: a build from the source tarball takes $tarball_time as SOURCE_DATE_EPOCH, not the commit's $commit_time"
    failures=$((failures + 1))
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures release file(s) not reproducible; the builds are kept in $work"
    exit 1
fi
rm -rf "$work"
echo "All release files are reproducible"
