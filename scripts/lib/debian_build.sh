# shellcheck shell=bash
# Sourced after setup.sh: builds the Debian source and binary packages as
# Debian builds them, with dpkg-buildpackage in a fresh root that mmdebstrap
# makes of the machine's release, natively or cross for any architecture the
# release has. A foreign architecture is added to the root's dpkg only, never
# to this machine's; the root's mounts live in a private mount namespace.
#
# A build's root (build/package/RELEASE/root-ARCH, about 1.3 GB) goes once
# the packages are out of it: each build has a fresh one. The packages the
# roots download are kept in build/package/RELEASE/apt-archives (or
# HALVORINDE_APT_ARCHIVES, which another work tree may share) and taken from
# there next time.

# What the machine needs: mmdebstrap for the roots, lintian for the checks.
# shellcheck disable=SC2034 # read by the scripts that source this
debian_build_packages=(mmdebstrap dpkg-dev lintian)

# Status of a build that the mirror cannot serve.
debian_unservable=77

# release_architectures [RELEASE]: the architectures of RELEASE (the
# machine's by default), one a line, as the mirror's Release file lists
# them in its Architectures field.
release_architectures() {
    local release="${1:-$(release_name)}" mirror dir status=0
    mirror="$(debian_mirror)" || return 1
    dir="$(mktemp -d)"
    root_source_line "$mirror" "$release" "$dir" >/dev/null && release_file_architectures "$dir/Release" || status=1
    rm -rf "$dir"
    return "$status"
}

# release_file_architectures RELEASE_FILE: the architectures that a suite's
# Release (or InRelease) file lists, one a line, without "all".
release_file_architectures() {
    awk '/^Architectures:/ { for (i = 2; i <= NF; i++) if ($i != "all") print $i; exit }' "$1"
}

# apt_archives ROOT: the folder of the packages the roots download.
apt_archives() {
    echo "${HALVORINDE_APT_ARCHIVES:-$1/build/package/$(release_name)/apt-archives}"
}

# debian_build_root ROOT ARCH: the path of the root the last build of ARCH
# for the machine's release was made in, for the sources in ROOT.
debian_build_root() {
    echo "$1/build/package/$(release_name)/root-$2"
}

# debian_root_run ROOT ARCH COMMAND...: runs COMMAND as root in ARCH's build
# root; see in_debian_root.
debian_root_run() {
    in_debian_root "$1" "$(debian_build_root "$1" "$2")" "${@:3}"
}

# in_debian_root ROOT CHROOT COMMAND...: runs COMMAND as root in CHROOT,
# with /proc, /dev, a fresh /tmp, the sources in ROOT (read-only, at
# /src/halvorinde-VERSION) and the output folder (/out) mounted in a mount
# namespace of its own, which ends with it (enter/build-root.sh). The
# packages in the cache go into the root's apt archive before, and those it
# downloaded into the cache after: copies, not a mount, so that roots using
# one cache at the same time do not wait for each other's apt lock.
in_debian_root() {
    local root="$1" chroot="$2" out version cache status=0
    out="$root/build/package/$(release_name)"
    cache="$(apt_archives "$root")"
    version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" || return 1
    mkdir -p "$cache" "$chroot/src/halvorinde-$version" "$chroot/out" "$out" || return 1
    "$root/scripts/lib/hooks/apt-cache/copy-debs.sh" "$cache" "$chroot/var/cache/apt/archives" || return 1
    unshare --mount --propagation private --pid --fork --kill-child \
        bash "$root/scripts/lib/enter/build-root.sh" "$chroot" "$root" "$out" "$version" \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "${@:3}" ||
        status=$?
    "$root/scripts/lib/hooks/apt-cache/copy-debs.sh" "$chroot/var/cache/apt/archives" "$cache"
    rm -f "$chroot"/var/cache/apt/archives/*.deb
    return "$status"
}

# make_debian_root ROOT ARCH: a fresh build root for ARCH in place of the
# last one: Debian's buildd set (build-essential) of the machine's release
# and architecture, with ARCH added to its dpkg when it is another.
make_debian_root() {
    local chroot
    chroot="$(debian_build_root "$1" "$2")"
    make_fresh_root "$1" "$chroot" buildd || return 1
    if [[ $2 != "$(dpkg --print-architecture)" ]]; then
        in_debian_root "$1" "$chroot" dpkg --add-architecture "$2" || return 1
    fi
}

# make_fresh_root ROOT CHROOT VARIANT [PACKAGE,...]: a fresh root of the
# machine's release and architecture in CHROOT, in place of any there:
# mmdebstrap's VARIANT, with PACKAGE,... on top. The packages it downloads
# go into, and come from, ROOT/build/package/RELEASE/apt-archives. The
# root mmdebstrap made is kept (kept_root), and a later one of the same
# inputs is a copy of it.
make_fresh_root() {
    local root="$1" chroot="$2" variant="$3" include="${4:-}" release cache mirror line dir kept
    release="$(release_name)"
    cache="$(apt_archives "$root")"
    mirror="$(debian_mirror)" || return 1
    dir="$(mktemp -d)"
    line="$(root_source_line "$mirror" "$release" "$dir")" || { rm -rf "$dir"; return 1; }
    kept="$(kept_root "$root" "$dir/Release" "$line" "$variant" "$include")"
    rm -rf "$dir"
    rm -rf --one-file-system "$chroot"
    mkdir -p "$cache" "$(dirname "$chroot")"
    ! copy_kept_root "$kept" "$chroot" || return 0
    # The cache goes in before the downloads and the new packages come out
    # after (hooks/apt-cache); the --skip options keep mmdebstrap from
    # emptying it first. A root is no release file: it gets the usual modes,
    # whatever the umask. Its dpkg does not sync each file it writes (the
    # option stays in the root): a root that is thrown away after one build
    # needs no crash safety. Its /dev is its own (--skip=chroot/mount/dev:
    # the nodes made, not this machine's /dev/shm bound in).
    (umask 022 && HALVORINDE_APT_CACHE="$cache" mmdebstrap --quiet --mode=root --variant="$variant" \
        ${include:+--include="$include"} --dpkgopt=force-unsafe-io --skip=essential/unlink --skip=cleanup/apt/cache \
        --skip=chroot/mount/dev \
        --hook-dir="$root/scripts/lib/hooks/apt-cache" \
        "$release" "$chroot" "$line" >&2) || return 1
    keep_root "$chroot" "$kept"
}

# kept_roots ROOT: the folder of the roots make_fresh_root keeps
# (HALVORINDE_KEPT_ROOTS, which another work tree may share).
kept_roots() {
    echo "${HALVORINDE_KEPT_ROOTS:-$1/build/package/$(release_name)/kept-roots}"
}

# kept_root ROOT INDEX LINE VARIANT INCLUDE: the path at which the root that
# mmdebstrap makes of these inputs is kept: the suite's index as the mirror
# serves it now (INDEX, its Release file), the apt source LINE, the VARIANT
# and the packages on top, this machine's architecture, mmdebstrap's
# version and the recipe. A new index, so any new package, is a new root.
kept_root() {
    local digest
    digest="$({ cat "$2"; echo "$3 $4 $5"; dpkg --print-architecture; mmdebstrap --version
        declare -f make_fresh_root; cat "$1"/scripts/lib/hooks/apt-cache/*; } | sha256sum | cut -c1-16)" || return 1
    echo "$(kept_roots "$1")/$4${5:++${5//,/+}}-$digest"
}

# copy_kept_root KEPT CHROOT: a copy of the kept root KEPT in CHROOT (which
# must not exist); fails, leaving no CHROOT, when there is none.
copy_kept_root() {
    [[ -d $1 ]] || return 1
    if cp -a "$1" "$2"; then
        echo "A copy of ${1##*/}, the root mmdebstrap made before of the same inputs" >&2
        return 0
    fi
    rm -rf --one-file-system "$2"
    return 1
}

# keep_root CHROOT KEPT: a copy of the fresh root CHROOT kept at KEPT, in
# place of those of the same variant kept from an older index; roots made
# at the same time from the same inputs keep the first.
keep_root() {
    local chroot="$1" kept="$2" name="${2##*/}" new="$2.new.$BASHPID"
    mkdir -p "${kept%/*}" || return 1
    rm -rf --one-file-system "$new"
    cp -a "$chroot" "$new" || { rm -rf --one-file-system "$new"; return 1; }
    mv -T "$new" "$kept" 2>/dev/null || rm -rf --one-file-system "$new"
    find "${kept%/*}" -mindepth 1 -maxdepth 1 -name "${name%-*}-*" ! -name "$name*" \
        -exec rm -rf --one-file-system {} +
}

# debian_autopkgtest ROOT: runs the package's autopkgtests with autopkgtest
# on the machine's architecture, in a fresh root of its release
# (build/package/RELEASE/autopkgtest-root) with autopkgtest's null server
# inside it: the last build's packages installed, and the tests' own
# dependencies, as on a user's machine; the tests that need no root run as
# nobody, whose HOME is /nonexistent, as on Debian's own testbeds and
# sbuild's. autopkgtest's summary, a line per
# test with its result, goes to build/package/RELEASE/autopkgtest-summary.
debian_autopkgtest() {
    local root="$1" chroot version arch
    chroot="$root/build/package/$(release_name)/autopkgtest-root"
    version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" || return 1
    arch="$(dpkg --print-architecture)"
    make_fresh_root "$root" "$chroot" apt autopkgtest || return 1
    rm -f "$root/build/package/$(release_name)/autopkgtest-summary" || return 1
    in_debian_root "$root" "$chroot" autopkgtest -U --user=nobody --summary-file=/out/autopkgtest-summary \
        "/out/halvorinde_${version}_$arch.changes" -- null
}

# unservable_report LOG RELEASE ARCH: when apt's LOG shows the mirror
# answering 404, one line that names the architecture, the release and what
# the mirror lacks, on stderr; fails when it does not.
unservable_report() {
    local missing
    # A package by its file name, an index by its path in the suite.
    missing="$(grep -o 'Failed to fetch [^ ]* *404' "$1" |
        sed -e 's| *404$||' -e 's|^Failed to fetch .*/dists/|dists/|' -e 's|^Failed to fetch .*/||' \
            -e 's/%2[bB]/+/g' -e 's/%7[eE]/~/g' -e 's/%3[aA]/:/g' |
        sort -u | tr '\n' ' ')"
    [[ -n $missing ]] || return 1
    echo "Not built: $3 for $2: the mirror answers 404 for ${missing% }" >&2
}

# build_debian_package ROOT ARCH [NAME=VALUE...]: builds the source package
# of the sources in ROOT, from their release tarball (scripts/source-release:
# what git tracks), and the binary packages for ARCH (natively or cross) in
# a fresh root, into ROOT/build/package/RELEASE/, with the build's log as
# halvorinde_VERSION_ARCH.build, and prints the path of the binary package
# halvorinde_VERSION_ARCH.deb. NAME=VALUE... go into the build's
# environment (DEB_BUILD_OPTIONS=nocheck, say). Fails with status 77 when
# the mirror cannot serve what the build needs for ARCH (saying so in one
# line), with 1 on any other failure.
build_debian_package() {
    local root="$1" arch="$2" release out version upstream tarball debian_part log status=0 inputs
    release="$(release_name)"
    out="$root/build/package/$release"
    version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" || return 1
    upstream="${version%-*}"
    inputs="$(debian_package_inputs "$@" 2>/dev/null)" || inputs=""
    make_debian_root "$root" "$arch" || return 1
    mkdir -p "$out" || return 1
    # This architecture's last packages go; the source package is made anew.
    rm -f "$out"/halvorinde*_"${version}_$arch".* || return 1
    # The release tarball, under the name the source package gives it; each
    # build writes the same bytes, so builds at once may share it. debian/
    # as git tracks it beside it, for this build alone.
    tarball="$("$root/scripts/source-release" "$(mktemp -d)")" || return 1
    mv -f "$tarball" "$out/halvorinde_$upstream.orig.tar.gz.$arch" || return 1
    mv -f "$out/halvorinde_$upstream.orig.tar.gz.$arch" "$out/halvorinde_$upstream.orig.tar.gz" || return 1
    rmdir "$(dirname "$tarball")" || return 1
    debian_part="$out/.debian-$arch.tar"
    git_in "$root" -c tar.umask=0022 archive --format=tar "$(tracked_commit "$root" 2>/dev/null)" -- debian \
        >"$debian_part" || return 1
    log="$out/halvorinde_${version}_$arch.build"
    debian_root_run "$root" "$arch" env "${@:3}" bash "/src/halvorinde-$version/scripts/lib/root/build-package.sh" \
        "/out/halvorinde_$upstream.orig.tar.gz" "/out/${debian_part##*/}" "$version" "$arch" "$(job_count)" \
        >"$log" 2>&1 || status=$?
    rm -f "$debian_part"
    rm -rf --one-file-system "$(debian_build_root "$root" "$arch")"
    if [[ $status -ne 0 ]]; then
        if unservable_report "$log" "$release" "$arch"; then
            return "$debian_unservable"
        fi
        cat "$log" >&2
        return 1
    fi
    cat "$log" >&2
    local deb="$out/halvorinde_${version}_$arch.deb"
    [[ -z $inputs ]] || record_debian_package "$deb" "$inputs" || return 1
    echo "$deb"
}

# debian_test_tree ROOT ARCH: the path of the tar of the source tree with
# ARCH's cross-built build-time tests that the last build of ARCH wrote when
# given HALVORINDE_TEST_TREE=yes (build-package.sh).
debian_test_tree() {
    local version
    version="$(dpkg-parsechangelog -l "$1/debian/changelog" -S Version)" || return 1
    echo "$1/build/package/$(release_name)/halvorinde_${version}_$2.test-tree.tar"
}

# debian_package_inputs ROOT ARCH [NAME=VALUE...]: in one line, what
# build_debian_package ROOT ARCH NAME=VALUE... builds from: the tree of what
# git tracks, as the work tree has it (the recipe, scripts/ and debian/,
# among it), the release and its index as the mirror serves it now, the
# architecture and the build's environment. Fails where ROOT is no git work
# tree.
debian_package_inputs() {
    local root="$1" release mirror tree dir index=""
    release="$(release_name)"
    mirror="$(debian_mirror)" || return 1
    tree="$(git_in "$root" rev-parse "$(tracked_commit "$root" 2>/dev/null)^{tree}")" || return 1
    dir="$(mktemp -d)"
    if root_source_line "$mirror" "$release" "$dir" >/dev/null; then
        index="$(sha256sum <"$dir/Release" | cut -d' ' -f1)"
    fi
    rm -rf "$dir"
    [[ -n $index ]] || return 1
    echo "$tree $release $index ${*:2}"
}

# record_debian_package DEB INPUTS: beside the binary package DEB, what it
# was built from (debian_package_inputs) and its digest.
record_debian_package() {
    echo "$2 $(sha256sum <"$1" | cut -d' ' -f1)" >"${1%.deb}.made-of"
}

# kept_debian_package ROOT ARCH [NAME=VALUE...]: the path of ARCH's binary
# package from the last build_debian_package ROOT ARCH NAME=VALUE..., when
# that build was made of what such a build would be made of now and the
# package is as it made it; fails otherwise.
kept_debian_package() {
    local version deb inputs
    version="$(dpkg-parsechangelog -l "$1/debian/changelog" -S Version)" || return 1
    deb="$1/build/package/$(release_name)/halvorinde_${version}_$2.deb"
    [[ -f $deb && -f ${deb%.deb}.made-of ]] || return 1
    inputs="$(debian_package_inputs "$@")" || return 1
    [[ "$(cat "${deb%.deb}.made-of")" == "$inputs $(sha256sum <"$deb" | cut -d' ' -f1)" ]] || return 1
    echo "$deb"
}
