#!/usr/bin/env bash
# usage: tests/by_hand_build.sh SOURCE_DIR WORK_DIR
# The README's by-hand build in a fresh root of this machine's Debian release
# that holds only the compiler, make, CMake and GLUT's, GL's and GLU's
# development packages: `cmake -B build && cmake --build build` must build
# both programs and nothing else. Then, with Xlib's and libpng's development
# packages, xcb-proto and its parser added, the same with the tools on builds the tools too.
# Needs root (or sudo) for mmdebstrap. The root is made under WORK_DIR, its
# mounts live in a private namespace, and WORK_DIR is removed at the end.
set -euo pipefail

packages=g++,make,cmake,libglut-dev,libglu1-mesa-dev,libgl-dev
tool_packages=(libx11-dev libxtst-dev libpng-dev xcb-proto python3-xcbgen)

fail() {
    echo "$*" >&2
    exit 1
}

expect_built() {
    local file
    for file in "$@"; do
        [[ -x $file ]] || fail "$file was not built"
    done
}

# Runs inside the root, from the copy of the sources in /src.
in_root() {
    cd /src
    # The root must lack what only the tests and the tools need.
    local package
    for package in libgtest-dev libpng-dev; do
        if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" == ii* ]]; then
            fail "$package is installed in the root: the test proves nothing"
        fi
    done
    echo "== cmake -B build && cmake --build build"
    cmake -B build
    cmake --build build --parallel "$(nproc)"
    expect_built build/viewer/Halvorinde build/probe/HalvorindeProbe
    [[ ! -e build/tools/halvorinde-snapshot ]] || fail "a plain build built the tools too"

    echo "== with ${tool_packages[*]}: cmake -B build-tools -DHALVORINDE_TOOLS=ON"
    apt-get install -y -q --no-install-recommends "${tool_packages[@]}"
    cmake -B build-tools -DHALVORINDE_TOOLS=ON
    cmake --build build-tools --parallel "$(nproc)"
    expect_built build-tools/viewer/Halvorinde build-tools/probe/HalvorindeProbe \
        build-tools/tools/halvorinde-snapshot build-tools/bench/halvorinde-bench
    echo "== both builds as expected"
}

# Removes WORK_DIR, never through a mount that is somehow still there.
remove_work() {
    if findmnt -rn -o TARGET | grep -qF "$work/"; then
        echo "Still mounted under $work; not removing it." >&2
        return
    fi
    rm -rf --one-file-system "$work"
}

if [[ ${1:-} == --in-root ]]; then
    in_root
    exit 0
fi
[[ $# -eq 2 ]] || fail "usage: $0 SOURCE_DIR WORK_DIR"
if [[ $EUID -ne 0 ]]; then
    exec sudo -n --preserve-env=HALVORINDE_DEBIAN_MIRROR "$0" "$@"
fi
source_dir="$(cd "$1" && pwd)"
work="$(mkdir -p "$2" && cd "$2" && pwd)"
# shellcheck source=../scripts/lib/setup.sh
source "$source_dir/scripts/lib/setup.sh"
mirror="$(debian_mirror)"
suite="$(release_name)"

# A run that was killed leaves its work behind; start afresh.
remove_work
trap remove_work EXIT
mkdir -p "$work"
# The sources as they are, without build output.
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf "$work/sources.tar" .

# The root's apt source, as scripts/test-release makes it: an expired index
# is taken for testing and unstable alone.
source_line="$(root_source_line "$mirror" "$suite" "$work")"

# mmdebstrap mounts /proc, /sys and /dev in the root: in a mount namespace
# of our own, private, so that the mounts go with it however it ends. In a
# chroot (scripts/test-release's, whose own namespace is private already)
# the propagation of / cannot be changed, and is left as it is.
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged

echo "== A fresh $suite root with $packages"
# The null target: mmdebstrap builds the root in a directory of its own
# under TMPDIR, runs the hooks in it and removes it. The customize hook
# (tests/hooks/by_hand_build) brings the sources in and runs the build. Its
# dpkg need not sync each file it writes: the root is gone after the build.
# Its /dev is its own: the nodes made, not this machine's /dev/shm bound in.
TMPDIR="$work" HALVORINDE_SOURCES_TAR="$work/sources.tar" \
    unshare --mount --propagation "$propagation" --pid --fork --kill-child \
    mmdebstrap --quiet --variant=minbase --include="$packages" --dpkgopt=force-unsafe-io --skip=chroot/mount/dev \
    --hook-dir="$source_dir/tests/hooks/by_hand_build" "$suite" /dev/null "$source_line"
