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
# recipes with, coreutils, grep, and libc-bin with its C.UTF-8 locale.
buildd_root_packages() {
    awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
        on && /^[ \t]/ { print; next } { on = 0 }' "$1/debian/control" |
        tr ',' '\n' | sed -e 's/<[^>]*>//g' -e 's/([^)]*)//g' -e 's/[[:space:]]//g' -e '/^$/d' \
            -e 's/^debhelper-compat$/debhelper/'
    echo dash
    echo coreutils
    echo grep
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
# static emulator, between tabs; three empty fields where it gives none,
# since this machine's kernel runs them itself (i386 on amd64, as Debian's
# i386 build daemons do).
binfmt_fields() {
    local name conf magic mask
    name="$(qemu_program "$2")" || return 1
    conf="$1/usr/lib/binfmt.d/$name.conf"
    if [[ ! -f $conf ]]; then
        printf '\t\t\n'
        return 0
    fi
    IFS=: read -r _ _ _ _ magic mask _ <"$conf" || return 1
    printf '%s\t%s\t%s\n' "$magic" "$mask" "$1/usr/bin/$name-static"
}

# ensure_buildd_root ROOT ARCH: ARCH's root for the test phase, in
# ROOT/build/test-roots/RELEASE/ARCH-buildd: buildd_root_packages as ARCH's
# packages, only unpacked (mmdebstrap's extract variant: no maintainer
# script runs), their downloads kept with the build roots'. Made again when
# the mirror's line, the packages or the recipe change; prints its path.
ensure_buildd_root() {
    local root="$1" arch="$2" source release dir wanted line packages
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
    # shellcheck disable=SC2310 # suite_source_line returns each of its failures
    line="$(suite_source_line "${source%% *}" "$release")" || return 1
    mkdir -p "$(apt_archives "$root")" "$dir.new"
    HALVORINDE_APT_CACHE="$(apt_archives "$root")" mmdebstrap --quiet --mode=root --variant=extract \
        --arch="$arch" --include="$packages" --skip=cleanup/apt/cache \
        --hook-dir="$root/scripts/lib/hooks/apt-cache" "$release" "$dir.new" "$line" >&2 || return 1
    # The downloads go into the cache, and out of the root.
    "$root/scripts/lib/hooks/apt-cache/copy-debs.sh" "$dir.new/var/cache/apt/archives" "$(apt_archives "$root")"
    rm -f "$dir.new"/var/cache/apt/archives/*.deb
    # Without dash's maintainer script, /bin/sh is not made.
    [[ -e $dir.new/usr/bin/sh || -e $dir.new/bin/sh ]] || ln -s dash "$dir.new/usr/bin/sh" || return 1
    make_root_runnable "$dir.new" && mkdir -p "$dir.new/proc" "$dir.new/dev" "$dir.new/tmp" || return 1
    mv "$dir.new" "$dir"
    echo "$wanted" >"$dir.made-of"
    echo "$dir"
}

# buildd_root_run ROOT ARCH COMMAND...: runs COMMAND in ARCH's buildd root
# (ensure_buildd_root), every program under ARCH's static emulator, with a
# clean environment and no home, as a build daemon gives a build.
buildd_root_run() {
    local root="$1" arch="$2" chroot qemu fields magic mask emulator
    chroot="$(ensure_buildd_root "$root" "$arch")" || return 1
    qemu="$(static_qemu "$root")" || return 1
    fields="$(binfmt_fields "$qemu" "$arch")" || return 1
    IFS=$'\t' read -r magic mask emulator <<<"$fields"
    unshare --user --map-root-user --mount --pid --fork --kill-child \
        bash "$root/scripts/lib/enter/buildd-tests.sh" "$chroot" "$emulator" "$magic" "$mask" \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent LANG=C.UTF-8 "${@:3}"
}

# run_buildd_tests ROOT ARCH TREE LOG: unpacks TREE (the tar of the source
# tree with its cross build, which build-package.sh wrote) into ARCH's
# buildd root at /build, where it was built, and runs the package's test
# step there as dh runs it: debian/rules' override_dh_auto_test where the
# rules have one for ARCH, else dh_auto_test, with DEB_HOST_ARCH set as
# dpkg-buildpackage sets it. Its output goes to LOG, headed as dh heads it;
# fails when the step fails.
run_buildd_tests() {
    local root="$1" arch="$2" tree="$3" log="$4" chroot source
    chroot="$(ensure_buildd_root "$root" "$arch")" || return 1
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
    buildd_root_run "$root" "$arch" DEB_BUILD_OPTIONS="parallel=$(job_count)" DEB_HOST_ARCH="$arch" \
        sh -c "$step" "$source" >"$log" 2>&1
}

# The architectures whose build-time tests cannot run under qemu-user for a
# fault of qemu's alone, which their build daemons' kernels do not have:
# mips64el, whose Xvfb dies of SIGBUS as it starts (libunwind, which the X
# server loads to print backtraces, reads the code after a call with an
# 8-byte load from a 4-byte aligned address; a MIPS kernel completes such
# a load in its address-error handler, qemu-user raises SIGBUS).
# shellcheck disable=SC2034 # read by the scripts that source this
buildd_qemu_only=(mips64el)

# xvfb_dies_under_qemu ROOT ARCH: succeeds when ARCH's own Xvfb, started
# in its buildd root, dies under qemu-user of an uncaught SIGBUS before it
# takes a display (status 138: qemu reports the signal by its MIPS number,
# 10); fails when it starts (and ends it then).
xvfb_dies_under_qemu() {
    # shellcheck disable=SC2016 # expanded in the root's shell
    local probe='Xvfb -displayfd 1 -nolisten tcp -noreset >/tmp/display 2>/tmp/xvfb.log & pid=$!
        i=0
        while [ ! -s /tmp/display ] && kill -0 "$pid" 2>/dev/null && [ "$i" -lt 120 ]; do sleep 1; i=$((i + 1)); done
        if [ -s /tmp/display ]; then kill "$pid"; exit 1; fi
        status=0; wait "$pid" || status=$?
        [ "$status" -eq 138 ] && grep -q "uncaught target signal 10 (Bus error)" /tmp/xvfb.log'
    buildd_root_run "$1" "$2" sh -c "$probe"
}

# buildd_result ROOT ARCH TREE: ARCH's build-time tests as its build daemon
# runs them (run_buildd_tests), their log in
# ROOT/build/architectures/ARCH.buildd-tests.log, and one line of what
# became of them, its fields between tabs: "buildd-passed ARCH LOG" when
# dh_auto_test ran tests of both test programs and all passed
# (tests/packaging/build_ran_tests.cmake reads the log); "qemu-only ARCH
# WHY" for an architecture of buildd_qemu_only whose Xvfb still dies under
# qemu, where the tests are not run; "failed ARCH WHY" otherwise.
buildd_result() {
    local root="$1" arch="$2" tree="$3" log
    log="$root/build/architectures/$arch.buildd-tests.log"
    mkdir -p "${log%/*}"
    rm -f "$log"
    if [[ " ${buildd_qemu_only[*]} " == *" $arch "* ]] && xvfb_dies_under_qemu "$root" "$arch" </dev/null; then
        printf 'qemu-only\t%s\t%s\n' "$arch" \
            "its Xvfb dies of SIGBUS under qemu-user (an unaligned 8-byte load in libunwind, which a MIPS kernel completes): the build-time tests cannot run here"
        return 0
    fi
    if run_buildd_tests "$root" "$arch" "$tree" "$log" </dev/null &&
        cmake -DLOG="$log" -P "$root/tests/packaging/build_ran_tests.cmake" >/dev/null; then
        printf 'buildd-passed\t%s\t%s\n' "$arch" "$log"
    else
        printf 'failed\t%s\t%s\n' "$arch" "its build-time tests, run as its build daemon runs them, failed (see ${log#"$root"/})"
    fi
}
