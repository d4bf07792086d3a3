# shellcheck shell=bash
# Sourced after setup.sh by the scripts that test the Debian package of
# another architecture: a root of that architecture's libraries with the
# package installed in it, whose programs qemu-user runs on this machine.
# Nothing here changes dpkg's architectures or registers a binfmt handler:
# the architecture exists only inside the root, and qemu is called by name.

# The other architectures that scripts/test tests within the dev suite:
# 64- and 32-bit ARM (Raspberry Pi OS's two); scripts/test-architectures
# tests the rest.
# shellcheck disable=SC2034 # read by the scripts that source this
suite_architectures=(arm64 armhf)

# What testing another architecture needs on this machine: mmdebstrap for
# the root, qemu-user to run its programs, and the target's binutils for
# the hardening check (binutils_package).
# shellcheck disable=SC2034 # read by the scripts that source this
architecture_test_packages=(mmdebstrap qemu-user lintian dpkg-dev)

# binutils_package ARCH: Debian's binutils for ARCH's programs
# (binutils-aarch64-linux-gnu, ...), whose readelf the hardening check takes.
binutils_package() {
    local triplet
    triplet="$(dpkg-architecture -a "$1" -qDEB_HOST_GNU_TYPE 2>/dev/null)" || return 1
    echo "binutils-${triplet//_/-}"
}

# qemu_program ARCH: the name of qemu-user's program for Debian's ARCH.
qemu_program() {
    case "$1" in
        amd64) echo qemu-x86_64 ;;
        arm64) echo qemu-aarch64 ;;
        armel | armhf) echo qemu-arm ;;
        i386) echo qemu-i386 ;;
        mipsel) echo qemu-mipsel ;;
        mips64el) echo qemu-mips64el ;;
        ppc64el) echo qemu-ppc64le ;;
        riscv64) echo qemu-riscv64 ;;
        s390x) echo qemu-s390x ;;
        *)
            echo "No qemu-user program is known for $1" >&2
            return 1
            ;;
    esac
}

# test_root_packages: what the test root holds besides the package and
# what it depends on: Mesa's drivers, since the package only depends on
# the GL dispatch library, and its tests draw with llvmpipe.
test_root_packages=(libgl1-mesa-dri)

# ensure_test_root ROOT ARCH DEB: a root of ARCH's libraries for the
# machine's release, in ROOT/build/test-roots/RELEASE/ARCH, with the package
# DEB installed and its dependencies as apt resolves its Depends line, plus
# test_root_packages. Made again only when the mirror's line, DEB's bytes,
# the package list or the way it is made change; prints its path. Packages are only unpacked, so
# no maintainer script of ARCH runs and no emulator is needed to make it.
ensure_test_root() {
    local root="$1" arch="$2" deb="$3" source release dir wanted
    source="$(debian_source)" || return 1
    release="${source#* }"
    dir="$root/build/test-roots/$release/$arch"
    [[ -f $deb ]] || { echo "No package at $deb" >&2; return 1; }
    deb="$(realpath "$deb")"
    wanted="$source $arch ${test_root_packages[*]} $(sha256sum "$deb" | cut -d' ' -f1) $dir $(test_root_recipe "$root")"
    if [[ -d $dir && "$(cat "$dir.made-of" 2>/dev/null)" == "$wanted" ]]; then
        echo "$dir"
        return 0
    fi
    local as_root=()
    [[ $EUID -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" rm -rf "$dir.new" || return 1
    rm -rf "$dir" "$dir.made-of" || return 1
    mkdir -p "$dir.new"
    local line
    # shellcheck disable=SC2310 # suite_source_line returns each of its failures
    line="$(suite_source_line "${source%% *}" "$release")" || return 1
    # apt resolves the package's Depends from the mirror, so the test shows
    # that the line is enough. mmdebstrap wants a .deb given by path both
    # here and, at the same path, inside the root, where apt reads it: the
    # setup hook (hooks/package-inside) puts a copy there, taken away after.
    "${as_root[@]}" env HALVORINDE_DEB="$deb" mmdebstrap --quiet --mode=root --variant=extract --arch="$arch" \
        --hook-dir="$root/scripts/lib/hooks/package-inside" \
        --include="$deb" --include="$(IFS=,; echo "${test_root_packages[*]}")" \
        "$release" "$dir.new" "$line" >&2 || return 1
    [[ $EUID -eq 0 ]] || sudo chown -R "$(id -u):$(id -g)" "$dir.new" || return 1
    # mmdebstrap empties the root's /tmp, and the copy with it when the
    # package lies under /tmp (a clone in /tmp).
    if [[ -e $dir.new$deb ]]; then
        rm "$dir.new$deb" && (cd "$dir.new" && local folder="${deb%/*}" && rmdir -p --ignore-fail-on-non-empty "${folder#/}") || return 1
    fi
    make_root_runnable "$dir.new" || return 1
    mv "$dir.new" "$dir"
    echo "$wanted" >"$dir.made-of"
    echo "$dir"
}

# test_root_recipe ROOT: a digest of how a test root is made (these functions
# and the hook), so that a root made by an older recipe is made again.
test_root_recipe() {
    { declare -f ensure_test_root make_root_runnable && cat "$1"/scripts/lib/hooks/package-inside/*; } |
        sha256sum | cut -c1-16
}

# make_root_runnable DIR: what qemu -L DIR needs of a root that was only
# unpacked. qemu looks a path up under DIR first, and a link found there is
# followed as the host's kernel follows it, so an absolute link leads out of
# the root onto this machine's own files (ppc64el's loader in /lib64 is such
# a link): each is made relative. A merged-/usr release (Debian 13 on) ships
# nothing in /bin, /sbin, /lib and the like; they are links into /usr, which
# the extract variant leaves out.
make_root_runnable() {
    local dir="$1" link target name
    for name in bin sbin lib lib32 lib64 libx32; do
        [[ -e $dir/$name || ! -d $dir/usr/$name ]] || ln -s "usr/$name" "$dir/$name" || return 1
    done
    while IFS= read -r -d '' link; do
        target="$(readlink "$link")" || return 1
        ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$dir$target")" "$link" || return 1
    done < <(find "$dir" -path "$dir/dev" -prune -o -type l -lname '/*' -print0)
    # The loader reads /etc/ld.so.cache and /etc/ld.so.preload, which an
    # unpacked root lacks, and qemu then hands it this machine's: on amd64
    # with the multilib packages the i386 loader takes /lib32's libraries.
    # An empty cache of the root's own makes the loader search its default
    # folders, which on Debian are the architecture's multiarch ones too.
    mkdir -p "$dir/etc" || return 1
    for name in ld.so.cache ld.so.preload; do
        [[ -e $dir/etc/$name || -L $dir/etc/$name ]] || : >"$dir/etc/$name" || return 1
    done
}

# package_architectures ROOT ARCH...: each architecture's package made by
# scripts/package --arch ARCH (or HALVORINDE_PACKAGE_COMMAND, which takes the
# same arguments and answers alike), with its build-time tests built too
# (HALVORINDE_TEST_TREE=yes) for buildd_tests.sh, a few at once, each with its log in
# ROOT/build/architectures/ARCH.log. Prints a line for each ARCH, in their
# order, its fields between tabs: "built ARCH DEB" with the package's path;
# "unserved ARCH LINE" with the one "Not built: ..." line scripts/package
# gave for an architecture that the mirror cannot serve (status 77); or
# "failed ARCH WHY". The builds' own output goes to stderr as each one ends.
package_architectures() {
    local root="$1" arch running=0 at_once status
    shift
    local package_command=("${HALVORINDE_PACKAGE_COMMAND:-$root/scripts/package}")
    local logs="$root/build/architectures"
    mkdir -p "$logs"
    # Half the cores, at least three: a build waits on the mirror and on
    # one core's unpacking as much as on the compiler.
    at_once=$(($(job_count) / 2))
    ((at_once >= 3)) || at_once=3
    for arch in "$@"; do
        if ((running >= at_once)); then
            wait -n || true
            running=$((running - 1))
        fi
        (
            status=0
            HALVORINDE_TEST_TREE=yes "${package_command[@]}" --arch "$arch" >"$logs/$arch.deb" 2>"$logs/$arch.log" ||
                status=$?
            echo "$status" >"$logs/$arch.status"
        ) &
        running=$((running + 1))
    done
    wait
    for arch in "$@"; do
        status="$(cat "$logs/$arch.status")"
        if [[ $status -eq 0 && "$(wc -l <"$logs/$arch.deb")" -eq 1 && -f "$(cat "$logs/$arch.deb")" ]]; then
            printf 'built\t%s\t%s\n' "$arch" "$(cat "$logs/$arch.deb")"
        elif [[ $status -eq 77 && "$(grep -c '^Not built: ' "$logs/$arch.log")" -eq 1 ]]; then
            printf 'unserved\t%s\t%s\n' "$arch" "$(grep '^Not built: ' "$logs/$arch.log")"
        else
            sed "s/^/$arch: /" "$logs/$arch.log" >&2
            if [[ $status -eq 77 ]]; then
                printf 'failed\t%s\t%s\n' "$arch" \
                    "scripts/package --arch $arch exited 77 without saying in one line what the mirror lacks"
            else
                printf 'failed\t%s\t%s\n' "$arch" \
                    "scripts/package --arch $arch exited $status (see build/architectures/$arch.log)"
            fi
        fi
    done
}

# make_test_roots ROOT: package_architectures' lines, read on stdin, printed
# again with each "built ARCH DEB" made "ready ARCH DEB DIR": DIR its test
# root (ensure_test_root); or, when that root cannot be made, "failed ARCH
# its test root could not be made".
make_test_roots() {
    local root="$1" lines=() line kind arch deb dir
    mapfile -t lines
    make_test_roots_at_once "$root" "${lines[@]}"
    for line in "${lines[@]}"; do
        IFS=$'\t' read -r kind arch deb <<<"$line"
        if [[ $kind != built ]]; then
            echo "$line"
        elif dir="$(ensure_test_root "$root" "$arch" "$deb" </dev/null)"; then
            printf 'ready\t%s\t%s\t%s\n' "$arch" "$deb" "$dir"
        else
            printf 'failed\t%s\t%s\n' "$arch" "its test root could not be made"
        fi
    done
}

# arch_test_options: the cmake options that give the test build the package
# and the test root of each "ready" line of make_test_roots, read on stdin,
# one a line.
arch_test_options() {
    local kind arch deb dir packages="" roots=""
    while IFS=$'\t' read -r kind arch deb dir; do
        [[ $kind == ready ]] || continue
        packages+="${packages:+;}$arch=$deb"
        roots+="${roots:+;}$arch=$dir"
    done
    echo "-DHALVORINDE_ARCH_PACKAGES=$packages"
    echo "-DHALVORINDE_ARCH_ROOTS=$roots"
}

# report_architectures: says on stderr, for the lines of package_architectures,
# make_test_roots or buildd_result read on stdin, which architecture the
# mirror cannot serve ("Not served: ..."), what became of each one's
# build-time tests as its build daemon runs them, and which failed
# ("Failed: ARCH: WHY"); fails when any did.
report_architectures() {
    local kind arch rest status=0
    while IFS=$'\t' read -r kind arch rest; do
        case $kind in
        unserved) echo "Not served: $rest" >&2 ;;
        buildd-passed) echo "Build-time tests as its build daemon runs them: $arch: all passed" >&2 ;;
        qemu-only) echo "Under qemu-user only: $arch: $rest" >&2 ;;
        unrun) echo "Not run here: $arch: $rest" >&2 ;;
        failed)
            echo "Failed: $arch: $rest" >&2
            status=1
            ;;
        esac
    done
    return "$status"
}

# make_test_roots_at_once ROOT LINE...: the test roots of the "built" lines
# made a few at once (each spends its time on one core, unpacking), for
# make_test_roots to find made; one that fails here is made, or named, there.
make_test_roots_at_once() {
    local root="$1" line kind arch deb running=0 at_once
    shift
    at_once=$(($(job_count) + 1))
    for line in "$@"; do
        IFS=$'\t' read -r kind arch deb <<<"$line"
        [[ $kind == built ]] || continue
        if ((running >= at_once)); then
            wait -n || true
            running=$((running - 1))
        fi
        ensure_test_root "$root" "$arch" "$deb" </dev/null >/dev/null 2>&1 &
        running=$((running + 1))
    done
    wait || true
}
