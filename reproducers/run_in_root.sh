#!/usr/bin/env bash
# run_in_root.sh ARCH PROGRAM.c FAULT: builds PROGRAM.c with ARCH's cross
# compiler against the root in REPRODUCE_ROOT (a root of ARCH's libraries,
# unpacked only, its absolute links made relative and an empty
# etc/ld.so.cache of its own, so that the emulated loader reads nothing of
# this machine's), runs it under qemu-user on a private Xvfb and says whether
# FAULT's outcome shows. Exit 0: it shows, 1: it does not, 77: cannot run.
set -euo pipefail
arch="$1" program="$2" fault="$3"
root="${REPRODUCE_ROOT:-}"
[[ -n $root && -d $root ]] || { echo "cannot run: needs a $arch root (scripts/reproduce --arch $arch)"; exit 77; }
triplet="$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)"
qemu="qemu-$arch"
for tool in "$triplet-gcc" "$qemu" Xvfb; do
    command -v "$tool" >/dev/null || { echo "cannot run: no $tool"; exit 77; }
done
work="$(mktemp -d)"
xvfb=""
# shellcheck disable=SC2317,SC2329 # run by the EXIT trap
cleanup() {
    [[ -z $xvfb ]] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
"$triplet-gcc" --sysroot="$root" "$program" -o "$work/program" -lGL -lX11
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] || ! kill -0 "$xvfb" 2>/dev/null && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "cannot run: Xvfb did not start"; exit 77; }
status=0
# qemu writes the target's core dump into the working folder.
cd "$work"
ulimit -c 0
DISPLAY=":$(cat "$work/display")" timeout 120 "$qemu" -L "$root" ./program >out 2>&1 || status=$?
echo "$qemu $(basename "$program" .c): status $status, '$(head -n 1 "$work/out")'"
case $fault in
s390x-colours)
    # Right: middle 255 0 0. The fault: red and green swapped, blue full.
    if [[ $status -eq 0 ]] && grep -q '^middle 0 255 255, corner 0 0 0$' "$work/out"; then
        echo "the fault reproduces"
        exit 0
    fi
    echo "the fault does not reproduce (expected: middle 0 255 255, corner 0 0 0)" ;;
mips64el-bus-error)
    if [[ $status -eq 135 ]] && grep -q 'Bus error' "$work/out"; then
        echo "the fault reproduces"
        exit 0
    fi
    echo "the fault does not reproduce (expected: status 135, Bus error)" ;;
esac
exit 1
