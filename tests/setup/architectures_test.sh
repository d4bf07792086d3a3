#!/usr/bin/env bash
# Checks make_root_runnable (scripts/lib/architectures.sh) on made-up roots
# laid out as bookworm's and trixie's unpacked packages are: after it,
# every path that qemu -L ROOT looks up stays inside ROOT. An absolute
# link, as ppc64el's loader in /lib64 is, must point into the root; a
# merged-/usr root must get its /lib, /bin and /lib64 links; what is there
# already, and /dev, stay as they are. Each root must have the loader's
# cache and preload list of its own, empty unless it had them, so that qemu
# never hands the loader this machine's.
# Usage: architectures_test.sh SETUP_SH ARCHITECTURES_SH
set -euo pipefail
# shellcheck source=../../scripts/lib/setup.sh
source "$1"
# shellcheck source=../../scripts/lib/architectures.sh
source "$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"

# expect_inside ROOT PATH FILE: PATH under ROOT resolves to ROOT/FILE.
expect_inside() {
    local resolved
    resolved="$(realpath -m "$1/$2")"
    [[ $resolved == "$(realpath "$1")/$3" ]] || fail "$2 in $(basename "$1") leads to $resolved, not to $3"
}

# Bookworm's ppc64el: /lib is a folder; its loader link in /lib64 is absolute.
old="$work/bookworm-ppc64el"
mkdir -p "$old/lib/powerpc64le-linux-gnu" "$old/lib64" "$old/usr/lib/powerpc64le-linux-gnu" "$old/dev"
touch "$old/lib/powerpc64le-linux-gnu/ld64.so.2" "$old/usr/lib/powerpc64le-linux-gnu/libGL.so.1"
ln -s /lib/powerpc64le-linux-gnu/ld64.so.2 "$old/lib64/ld64.so.2"
ln -s /usr/lib/powerpc64le-linux-gnu/libGL.so.1 "$old/usr/lib/powerpc64le-linux-gnu/libGL.so"
ln -s libGL.so.1 "$old/usr/lib/powerpc64le-linux-gnu/libGL.so.relative"
ln -s /proc/self/fd "$old/dev/fd"
make_root_runnable "$old"
expect_inside "$old" lib64/ld64.so.2 lib/powerpc64le-linux-gnu/ld64.so.2
expect_inside "$old" usr/lib/powerpc64le-linux-gnu/libGL.so usr/lib/powerpc64le-linux-gnu/libGL.so.1
[[ "$(readlink "$old/usr/lib/powerpc64le-linux-gnu/libGL.so.relative")" == libGL.so.1 ]] ||
    fail "a relative link was changed"
[[ -d $old/lib && ! -L $old/lib ]] || fail "bookworm's /lib folder was replaced"
[[ "$(readlink "$old/dev/fd")" == /proc/self/fd ]] || fail "/dev was changed"

# Trixie's riscv64 and mips64el alike: everything in /usr, nothing in /lib.
new="$work/trixie-merged"
mkdir -p "$new/usr/lib/riscv64-linux-gnu" "$new/usr/lib64" "$new/usr/bin"
touch "$new/usr/lib/ld-linux-riscv64-lp64d.so.1" "$new/usr/lib64/ld.so.1"
make_root_runnable "$new"
expect_inside "$new" lib/ld-linux-riscv64-lp64d.so.1 usr/lib/ld-linux-riscv64-lp64d.so.1
expect_inside "$new" lib64/ld.so.1 usr/lib64/ld.so.1
[[ -d $new/bin && ! -e $new/sbin && ! -e $new/lib32 ]] || fail "the /usr links are not what /usr holds"

# expect_own_empty ROOT FILE: ROOT holds FILE, an empty file of its own.
expect_own_empty() {
    [[ -f $1/$2 && ! -L $1/$2 && ! -s $1/$2 ]] || fail "$(basename "$1") has no empty $2 of its own"
}
for made in "$old" "$new"; do
    expect_own_empty "$made" etc/ld.so.cache
    expect_own_empty "$made" etc/ld.so.preload
done
# A cache the root already has is its own, and stays.
cached="$work/with-cache"
mkdir -p "$cached/etc"
echo "the root's own" >"$cached/etc/ld.so.cache"
make_root_runnable "$cached"
[[ "$(cat "$cached/etc/ld.so.cache")" == "the root's own" ]] || fail "the root's own cache was replaced"

end_of_cases
