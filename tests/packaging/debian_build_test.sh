#!/usr/bin/env bash
# Checks the parts of scripts/lib/debian_build.sh that read what the mirror
# says, against made-up files: the architectures a suite's Release file
# lists, and the one line naming what the mirror lacks when apt's log shows
# it answering 404 (and no line, and a failure, when the log shows another
# fault); and that a kept root or package is taken again only for the
# inputs it was made of: the mirror's index, the variant and packages, the
# sources as git tracks them and the build's environment.
# Usage: debian_build_test.sh SCRIPTS_LIB
set -euo pipefail
# shellcheck source=../../scripts/lib/setup.sh
source "$1/setup.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$1/debian_build.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"

# architectures_case NAME EXPECTED < RELEASE: EXPECTED one line, spaces between.
architectures_case() {
    cat >"$work/Release"
    local out
    out="$(release_file_architectures "$work/Release" | tr '\n' ' ')"
    [[ ${out% } == "$2" ]] || fail "$1: expected '$2', got '${out% }'"
}
architectures_case bookworm "amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x" <<'EOF_RELEASE'
Origin: Debian
Codename: bookworm
Architectures: all amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x
Components: main contrib non-free-firmware non-free
EOF_RELEASE
architectures_case all-not-first "amd64 riscv64" <<'EOF_RELEASE'
Codename: trixie
Architectures: amd64 all riscv64
Description: the last field
EOF_RELEASE

# unservable_case NAME EXPECTED < LOG: EXPECTED is the line, or "" for none.
unservable_case() {
    cat >"$work/log"
    local out status=0
    # shellcheck disable=SC2310 # unservable_report returns each of its failures
    out="$(unservable_report "$work/log" trixie armel 2>&1)" || status=$?
    if [[ -z $2 ]]; then
        [[ $status -ne 0 && -z $out ]] || fail "$1: expected no line and a failure, got status $status: $out"
    else
        [[ $status -eq 0 && $out == "$2" ]] || fail "$1: expected '$2', got status $status: $out"
    fi
}
unservable_case packages "Not built: armel for trixie: the mirror answers 404 for libc6-dev_2.41-12+deb13u5_armel.deb libc6_2.41-12+deb13u5_armel.deb zlib1g_1:1.3.dfsg~really_armel.deb" <<'EOF_LOG'
Err:1 http://mirror.example/debian trixie/main armel libc6 armel 2.41-12+deb13u5
  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6_2.41-12%2bdeb13u5_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6-dev_2.41-12%2bdeb13u5_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/z/zlib/zlib1g_1%3a1.3.dfsg%7ereally_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6_2.41-12%2bdeb13u5_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Unable to fetch some archives, maybe run apt-get update or try with --fix-missing?
EOF_LOG
unservable_case index "Not built: armel for trixie: the mirror answers 404 for dists/trixie/main/binary-armel/Packages.xz" <<'EOF_LOG'
E: Failed to fetch http://mirror.example/debian/dists/trixie/main/binary-armel/Packages.xz  404  Not Found [IP: 192.0.2.1 80]
EOF_LOG
unservable_case another-fault "" <<'EOF_LOG'
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6_2.41_armel.deb  Connection failed [IP: 192.0.2.1 80]
E: Unable to correct problems, you have held broken packages.
EOF_LOG

# A made-up mirror: its index is the file $work/index.
release_name() { echo bookworm; }
debian_mirror() { echo http://mirror.example/debian; }
root_source_line() {
    cp "$work/index" "$3/Release" && echo "deb $1 $2 main"
}
echo "Suite: stable" >"$work/index"

# Kept roots: one per variant and packages, each of the index it was made from.
tree="$work/kept-tree"
mkdir -p "$tree/scripts/lib/hooks/apt-cache"
echo hook >"$tree/scripts/lib/hooks/apt-cache/copy-debs.sh"
export HALVORINDE_KEPT_ROOTS="$work/kept"
buildd="$(kept_root "$tree" "$work/index" "deb m bookworm main" buildd "")"
# shellcheck disable=SC2310 # kept_root returns each of its failures
[[ "$(kept_root "$tree" "$work/index" "deb m bookworm main" buildd "")" == "$buildd" ]] ||
    fail "kept_root: the same inputs give another root"
with_packages="$(kept_root "$tree" "$work/index" "deb m bookworm main" buildd reprotest,faketime)"
[[ ${with_packages##*/} == buildd+reprotest+faketime-* ]] || fail "kept_root: packages not in the name: $with_packages"
echo "Suite: stable (updated)" >"$work/newer-index"
newer="$(kept_root "$tree" "$work/newer-index" "deb m bookworm main" buildd "")"
[[ $newer != "$buildd" && ${newer##*/} == buildd-* ]] || fail "kept_root: a new index gives the same root: $newer"
# shellcheck disable=SC2310 # copy_kept_root returns each of its failures
copy_kept_root "$buildd" "$work/copy" 2>/dev/null && fail "copy_kept_root: copied a root that was never kept"
[[ ! -e $work/copy ]] || fail "copy_kept_root: left a copy of a root that was never kept"
mkdir -p "$work/made/etc" && echo made >"$work/made/etc/marker"
keep_root "$work/made" "$buildd"
keep_root "$work/made" "$with_packages"
# shellcheck disable=SC2310 # copy_kept_root returns each of its failures
copy_kept_root "$buildd" "$work/copy" 2>/dev/null || fail "copy_kept_root: no copy of a kept root"
[[ "$(cat "$work/copy/etc/marker" 2>/dev/null)" == made ]] || fail "copy_kept_root: the copy lacks the root's files"
keep_root "$work/made" "$newer"
[[ ! -e $buildd && -d $newer ]] || fail "keep_root: the root of the older index is still kept"
[[ -d $with_packages ]] || fail "keep_root: a root of other packages went with the older index's"

# A kept package: taken again for the same inputs only.
src="$work/src"
mkdir -p "$src/debian" "$src/build/package/bookworm"
printf 'halvorinde (1.0-1) unstable; urgency=medium\n\n  * Test.\n\n -- A <a@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\n' \
    >"$src/debian/changelog"
git -C "$src" init -q && git -C "$src" add . &&
    git -C "$src" -c user.name=t -c user.email=t@example.org commit -q -m sources
deb="$src/build/package/bookworm/halvorinde_1.0-1_amd64.deb"
echo package >"$deb"
record_debian_package "$deb" "$(debian_package_inputs "$src" amd64)"
# kept_case NAME EXPECTED ARG...: kept_debian_package ARG... prints DEB (kept) or fails (built).
kept_case() {
    local out status=0
    # shellcheck disable=SC2310 # kept_debian_package returns each of its failures
    out="$(kept_debian_package "${@:3}" 2>/dev/null)" || status=$?
    if [[ $2 == kept ]]; then
        [[ $status -eq 0 && $out == "$deb" ]] || fail "$1: expected $deb, got status $status: $out"
    else
        [[ $status -ne 0 && -z $out ]] || fail "$1: expected a new build, got $out"
    fi
}
kept_case same-inputs kept "$src" amd64
kept_case another-architecture built "$src" arm64
kept_case another-environment built "$src" amd64 DEB_BUILD_OPTIONS=nocheck
echo "Suite: stable (updated)" >"$work/index"
kept_case new-index built "$src" amd64
echo "Suite: stable" >"$work/index"
echo "changed" >>"$src/debian/changelog"
kept_case uncommitted-change built "$src" amd64
git -C "$src" checkout -q debian/changelog
echo "untracked" >"$src/untracked"
kept_case untracked-file kept "$src" amd64
echo other >"$deb"
kept_case package-changed built "$src" amd64

end_of_cases
