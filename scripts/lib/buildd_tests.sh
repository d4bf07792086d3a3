# shellcheck shell=bash
# Sourced after setup.sh, architectures.sh and debian_build.sh: the
# package's build-time tests run as another architecture's build daemon
# runs them, with that architecture's programs throughout. The tests are
# cross-built as the package is (build-package.sh, HALVORINDE_TEST_TREE);
# then dh_auto_test runs in a root of the architecture's build
# dependencies, where perl, make, ctest, the test programs, Xvfb, Mesa and
# the viewer are all that architecture's, each started under a static
# qemu-user through a binfmt_misc handler of a user namespace's own
# (enter/buildd-tests.sh): this machine's binfmt and dpkg stay as they are,
# and nothing of this machine's is in the root but the emulator.

# buildd_root_packages ROOT: what the build daemon's root holds for the
# test phase: the source package's Build-Depends, build profiles and
# versions left out and debhelper for its compat level, and the essential
# tools that the step runs with: the shell that make runs the rules'
# recipes with, coreutils, and libc-bin with its C.UTF-8 locale.
buildd_root_packages() {
    awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
        on && /^[ \t]/ { print; next } { on = 0 }' "$1/debian/control" |
        tr ',' '\n' | sed -e 's/<[^>]*>//g' -e 's/([^)]*)//g' -e 's/[[:space:]]//g' -e '/^$/d' \
            -e 's/^debhelper-compat$/debhelper/'
    echo dash
    echo coreutils
    echo libc-bin
}

# static_qemu ROOT: the folder of qemu-user-static's programs for the
# machine's release, unpacked from its package into
# ROOT/build/qemu-user-static; never installed, since the package's own
# scripts would register them with this machine's binfmt_misc.
static_qemu() {
    local dir="$1/build/qemu-user-static" version download
    version="$(apt-cache policy qemu-user-static | awk '/Candidate:/ { print $2 }')"
    [[ -n $version && $version != "(none)" ]] || { echo "apt knows no qemu-user-static" >&2; return 1; }
    if [[ "$(cat "$dir/version" 2>/dev/null)" != "$version" ]]; then
        rm -rf "$dir"
        download="$(mktemp -d)"
        if ! (cd "$download" && apt-get download -q "qemu-user-static=$version" >&2 &&
            dpkg-deb -x qemu-user-static_*.deb "$dir"); then
            rm -rf "$download"
            return 1
        fi
        rm -rf "$download"
        echo "$version" >"$dir/version"
    fi
    echo "$dir"
}

# binfmt_fields QEMU_DIR ARCH: the magic and mask fields of the binfmt_misc
# line that qemu-user-static gives ARCH's programs, and the path of their
# static emulator, between tabs.
binfmt_fields() {
    local name conf
    name="$(qemu_program "$2")" || return 1
    conf="$1/usr/lib/binfmt.d/$name.conf"
    [[ -f $conf ]] || { echo "qemu-user-static has no $conf" >&2; return 1; }
    IFS=: read -r _ _ _ _ magic mask _ <"$conf"
    printf '%s\t%s\t%s\n' "$magic" "$mask" "$1/usr/bin/$name-static"
}

# ensure_buildd_root ROOT ARCH: ARCH's root for the test phase, in
# ROOT/build/test-roots/RELEASE/ARCH-buildd: buildd_root_packages as ARCH's
# packages, only unpacked (mmdebstrap's extract variant: no maintainer
# script runs), their downloads kept with the build roots'. Made again when
# the mirror's line, the packages or the recipe change; prints its path.
ensure_buildd_root() {
    local root="$1" arch="$2" source release dir wanted index line packages
    source="$(debian_source)" || return 1
    release="${source#* }"
    dir="$root/build/test-roots/$release/$arch-buildd"
    packages="$(buildd_root_packages "$root" | tr '\n' ',')"
    packages="${packages%,}"
    wanted="$source $arch $packages $({ declare -f ensure_buildd_root make_root_runnable; } | sha256sum | cut -c1-16)"
    if [[ -d $dir && "$(cat "$dir.made-of" 2>/dev/null)" == "$wanted" ]]; then
        echo "$dir"
        return 0
    fi
    rm -rf --one-file-system "$dir" "$dir.new" "$dir.made-of" || return 1
    index="$(mktemp -d)"
    line="$(root_source_line "${source%% *}" "$release" "$index")" || { rm -rf "$index"; return 1; }
    rm -rf "$index"
    mkdir -p "$(apt_archives "$root")" "$dir.new"
    HALVORINDE_APT_CACHE="$(apt_archives "$root")" mmdebstrap --quiet --mode=root --variant=extract \
        --arch="$arch" --include="$packages" --skip=cleanup/apt/cache \
        --hook-dir="$root/scripts/lib/hooks/apt-cache" "$release" "$dir.new" "$line" >&2 || return 1
    # Without dash's maintainer script, /bin/sh is not made.
    [[ -e $dir.new/usr/bin/sh || -e $dir.new/bin/sh ]] || ln -s dash "$dir.new/usr/bin/sh" || return 1
    make_root_runnable "$dir.new" && mkdir -p "$dir.new/proc" "$dir.new/dev" "$dir.new/tmp" || return 1
    mv "$dir.new" "$dir"
    echo "$wanted" >"$dir.made-of"
    echo "$dir"
}

# run_buildd_tests ROOT ARCH TREE LOG: unpacks TREE (the tar of the source
# tree with its cross build, which build-package.sh wrote) into ARCH's
# buildd root at /build, where it was built, and runs the package's test
# step there as dh runs it, under ARCH's emulator with JOBS jobs: debian/rules'
# override_dh_auto_test where the rules have one for ARCH, else
# dh_auto_test. Its output goes to LOG, headed as dh heads it; fails when
# the step fails.
run_buildd_tests() {
    local root="$1" arch="$2" tree="$3" log="$4" chroot qemu fields magic mask emulator source
    chroot="$(ensure_buildd_root "$root" "$arch")" || return 1
    qemu="$(static_qemu "$root")" || return 1
    fields="$(binfmt_fields "$qemu" "$arch")" || return 1
    IFS=$'\t' read -r magic mask emulator <<<"$fields"
    rm -rf --one-file-system "$chroot/build"
    mkdir -p "$chroot/build"
    tar -xf "$tree" -C "$chroot/build" || return 1
    source="$(cd "$chroot/build" && echo halvorinde-*)"
    # shellcheck disable=SC2016 # expanded in the root's shell
    local step='cd "/build/$0" && echo "   dh_auto_test -O--buildsystem=cmake" &&
        if LC_ALL=C make -f debian/rules -qp nonexistent 2>/dev/null | grep -q "^override_dh_auto_test:"; then
            debian/rules override_dh_auto_test
        else
            dh_auto_test -O--buildsystem=cmake
        fi'
    unshare --user --map-root-user --mount --pid --fork --kill-child \
        bash "$root/scripts/lib/enter/buildd-tests.sh" "$chroot" "$emulator" "$magic" "$mask" \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent LANG=C.UTF-8 \
        DEB_BUILD_OPTIONS="parallel=$(job_count)" DEB_HOST_ARCH="$arch" \
        sh -c "$step" "$source" >"$log" 2>&1
}
