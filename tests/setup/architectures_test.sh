#!/usr/bin/env bash
# Checks make_root_runnable (scripts/lib/architectures.sh) on made-up roots
# laid out as bookworm's and trixie's unpacked packages are: after it,
# every path that qemu -L ROOT looks up stays inside ROOT. An absolute
# link, as ppc64el's loader in /lib64 is, must point into the root; a
# merged-/usr root must get its /lib, /bin and /lib64 links; what is there
# already, and /dev, stay as they are. Each root must have the loader's
# cache and preload list of its own, empty unless it had them, so that qemu
# never hands the loader this machine's. And what package_architectures and
# make_test_roots say became of each architecture, with made-up package
# builds and roots.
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

# package_architectures with a made-up scripts/package whose answer each
# architecture's name picks: one line for each, in the order asked, what
# became of it; then make_test_roots, with a made-up ensure_test_root that
# cannot make riscv64's root, and what the test build and the report get.
tab=$'\t'
mkdir -p "$work/made"
touch "$work/made/good.deb" "$work/made/riscv64.deb"
cat >"$work/package" <<'EOF_PACKAGE'
#!/bin/sh
case "$2" in
good | riscv64) echo "$(dirname "$0")/made/$2.deb" ;;
unserved) echo "Not built: unserved for trixie: the mirror answers 404 for x.deb" >&2; exit 77 ;;
quiet77) echo "E: something" >&2; exit 77 ;;
twice) echo /a.deb; echo /b.deb ;;
*) echo "E: broken" >&2; exit 3 ;;
esac
EOF_PACKAGE
chmod +x "$work/package"
results="$(HALVORINDE_PACKAGE_COMMAND="$work/package" package_architectures "$work" \
    good unserved quiet77 broken twice riscv64 2>/dev/null)"
expected="built${tab}good${tab}$work/made/good.deb
unserved${tab}unserved${tab}Not built: unserved for trixie: the mirror answers 404 for x.deb
failed${tab}quiet77${tab}scripts/package --arch quiet77 exited 77 without saying in one line what the mirror lacks
failed${tab}broken${tab}scripts/package --arch broken exited 3 (see build/architectures/broken.log)
failed${tab}twice${tab}scripts/package --arch twice exited 0 (see build/architectures/twice.log)
built${tab}riscv64${tab}$work/made/riscv64.deb"
[[ $results == "$expected" ]] || fail "package_architectures printed:"$'\n'"$results"$'\n'"expected:"$'\n'"$expected"

ensure_test_root() { [[ $2 != riscv64 ]] && echo "/roots/$2"; }
ready="$(make_test_roots "$work" <<<"$results")"
[[ "$(grep -c . <<<"$ready")" -eq 6 && "$(sed -n 1p <<<"$ready")" == "ready${tab}good${tab}$work/made/good.deb${tab}/roots/good" &&
    "$(sed -n 6p <<<"$ready")" == "failed${tab}riscv64${tab}its test root could not be made" &&
    "$(sed -n 2,5p <<<"$ready")" == "$(sed -n 2,5p <<<"$results")" ]] ||
    fail "make_test_roots printed:"$'\n'"$ready"
options="$(arch_test_options <<<"$ready")"
[[ $options == "-DHALVORINDE_ARCH_PACKAGES=good=$work/made/good.deb"$'\n'"-DHALVORINDE_ARCH_ROOTS=good=/roots/good" ]] ||
    fail "arch_test_options printed: $options"
status=0
# shellcheck disable=SC2310 # report_architectures returns each of its failures
report="$(report_architectures <<<"$ready" 2>&1)" || status=$?
[[ $status -eq 1 && $report == "Not served: Not built: unserved for trixie: the mirror answers 404 for x.deb
Failed: quiet77: scripts/package --arch quiet77 exited 77 without saying in one line what the mirror lacks
Failed: broken: scripts/package --arch broken exited 3 (see build/architectures/broken.log)
Failed: twice: scripts/package --arch twice exited 0 (see build/architectures/twice.log)
Failed: riscv64: its test root could not be made" ]] || fail "report_architectures said (status $status):"$'\n'"$report"
# shellcheck disable=SC2310 # report_architectures returns each of its failures
report_architectures <<<"unserved${tab}x${tab}Not built: x" 2>/dev/null || fail "an architecture the mirror lacks failed the report"

end_of_cases
