# shellcheck shell=bash
# Sourced after setup.sh, architectures.sh and debian_build.sh by
# scripts/bench --arch ARCH: ARCH's package and its test root, as
# scripts/test-architectures has them, and the benchmark's floors built for
# ARCH as the package is built, so that both run under one emulator.

# source_tree_hash ROOT: one hash of every file of the work tree in ROOT
# that git does not ignore, which is all a package is made of; empty
# outside a git work tree.
source_tree_hash() {
    git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
    # A file deleted but not yet committed is simply left out.
    (cd "$1" && git ls-files -z -co --exclude-standard | sort -z | { xargs -0 -r sha256sum 2>/dev/null || true; }) |
        sha256sum | cut -d' ' -f1
}

# current_arch_package ROOT ARCH: the path of ARCH's package for the
# sources in ROOT. The last one that scripts/package --arch ARCH made
# (build/architectures/ARCH.deb, as package_architectures leaves it) is
# taken when it was made of the sources as they are now; otherwise it is
# made again. Fails, saying why, when it cannot be made.
current_arch_package() {
    local root="$1" arch="$2" logs sources deb stamp
    logs="$root/build/architectures"
    stamp="$logs/$arch.sources"
    sources="$(source_tree_hash "$root")"
    deb="$(cat "$logs/$arch.deb" 2>/dev/null)" || deb=""
    if [[ -n $sources && -f $deb && "$(cat "$stamp" 2>/dev/null)" == "$sources $(sha256sum <"$deb")" ]]; then
        echo "== $arch's package is current: $deb" >&2
        echo "$deb"
        return 0
    fi
    echo "== $arch's package (scripts/package --arch $arch)" >&2
    rm -f "$stamp"
    local result kind
    result="$(package_architectures "$root" "$arch")" || return 1
    IFS=$'\t' read -r kind _ deb <<<"$result"
    if [[ $kind != built ]]; then
        report_architectures <<<"$result" || true
        return 1
    fi
    [[ -z $sources ]] || echo "$sources $(sha256sum <"$deb")" >"$stamp"
    echo "$deb"
}

# floor_sources ROOT: what the floors are built of, for telling whether a
# build of them is current.
floor_sources() {
    (cd "$1" && cat bench/floor_*.cpp bench/floor_window.h bench/CMakeLists.txt CMakeLists.txt debian/rules) |
        sha256sum | cut -d' ' -f1
}

# ensure_cross_floors ROOT ARCH: the benchmark's two floors cross-built for
# ARCH as the package is: in a fresh buildd root of the machine's release
# with ARCH added to that root's dpkg only, Debian's cross compiler
# (crossbuild-essential-ARCH) and ARCH's -dev packages, configured by
# dh_auto_configure with the dpkg-buildflags of ARCH and debian/rules's
# DEB_BUILD_MAINT_OPTIONS, and stripped as dh_strip strips
# (root/build-floors.sh). Kept in ROOT/build/bench-floors/RELEASE/ARCH and
# built again only when the mirror's line or the floors' sources change; the
# root goes after the build. Prints the folder.
ensure_cross_floors() {
    local root="$1" arch="$2" source release dir wanted chroot options version status=0
    source="$(debian_source)" || return 1
    release="${source#* }"
    dir="$root/build/bench-floors/$release/$arch"
    wanted="$source $arch $(floor_sources "$root")"
    if [[ -x $dir/halvorinde-floor-viewer && -x $dir/halvorinde-floor-probe &&
        "$(cat "$dir.made-of" 2>/dev/null)" == "$wanted" ]]; then
        echo "$dir"
        return 0
    fi
    echo "== The floors cross-built for $arch" >&2
    options="$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS *= *//p' "$root/debian/rules")"
    version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" || return 1
    chroot="$root/build/package/$release/floor-root-$arch"
    rm -rf "$dir" "$dir.made-of"
    make_fresh_root "$root" "$chroot" buildd || return 1
    in_debian_root "$root" "$chroot" dpkg --add-architecture "$arch" &&
        in_debian_root "$root" "$chroot" bash "/src/halvorinde-$version/scripts/lib/root/build-floors.sh" \
            "$version" "$arch" "$(job_count)" "$options" >&2 || status=$?
    rm -rf --one-file-system "$chroot"
    [[ $status -eq 0 ]] || return 1
    mkdir -p "$(dirname "$dir")"
    mv "$root/build/package/$release/floors-$arch" "$dir"
    echo "$wanted" >"$dir.made-of"
    echo "$dir"
}
