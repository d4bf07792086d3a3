# Sourced after setup.sh by the scripts that build or test the Debian arm64
# package (64-bit Raspberry Pi OS too): a cross build on this machine
# against an arm64 root, its programs run under qemu-user for the tests.
# Neither changes dpkg's architectures nor registers a binfmt handler.

# The cross compiler, mmdebstrap for the root, and qemu-user, whose
# qemu-aarch64 -L ROOT runs an arm64 program on the root's libraries.
arm64_packages=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu mmdebstrap qemu-user)

# arm64_root_packages: what the root holds, one line: the C++ runtime that
# matches the cross compiler, the GLUT, GL, GLU and X11 development
# packages, and Mesa's drivers (llvmpipe) for running the tests.
arm64_root_packages() {
    local gcc
    gcc="$(aarch64-linux-gnu-g++ -dumpversion)"
    echo "libc6-dev libstdc++-${gcc%%.*}-dev freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libx11-dev libgl1-mesa-dri"
}

# ensure_arm64_root ROOT: the arm64 root in ROOT/build/arm64-sysroot, made
# from the machine's Debian mirror for its release, and made again only
# when what it holds would change. Prints its path.
ensure_arm64_root() {
    local sysroot="$1/build/arm64-sysroot" source wanted
    source="$(debian_source)" || return 1
    wanted="${source#* } $(arm64_root_packages) $sysroot"
    if [[ -d $sysroot && "$(cat "$sysroot.made-of" 2>/dev/null)" == "$wanted" ]]; then
        echo "$sysroot"
        return 0
    fi
    # mmdebstrap unpacks as root (through sudo for a user); the root is then
    # handed to the user, so that the scripts can make it again or remove it.
    local as_root=()
    [[ $EUID -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" rm -rf "$sysroot.new" || return 1
    rm -rf "$sysroot" "$sysroot.made-of" || return 1
    mkdir -p "$sysroot.new"
    local index line
    index="$(mktemp -d)"
    line="$(root_source_line "${source%% *}" "${source#* }" "$index")" || { rm -rf "$index"; return 1; }
    rm -rf "$index"
    # Only unpacked, so that no arm64 maintainer script, and no emulator, runs.
    "${as_root[@]}" mmdebstrap --quiet --mode=root --variant=extract --arch=arm64 --skip=cleanup/apt/cache \
        --include="$(arm64_root_packages | tr ' ' ',')" "${source#* }" "$sysroot.new" "$line" >&2 || return 1
    [[ $EUID -eq 0 ]] || sudo chown -R "$(id -u):$(id -g)" "$sysroot.new" || return 1
    # A merged-/usr release (Debian 13 on) ships nothing in /lib, /bin and
    # /sbin; they are links into /usr, which the extract variant leaves out.
    local dir
    for dir in bin sbin lib; do
        [[ -e $sysroot.new/$dir ]] || ln -s "usr/$dir" "$sysroot.new/$dir"
    done
    write_arm64_dpkg_database "$sysroot.new" "$sysroot" || return 1
    rm -f "$sysroot.new"/var/cache/apt/archives/*.deb
    mv "$sysroot.new" "$sysroot"
    echo "$wanted" >"$sysroot.made-of"
    echo "$sysroot"
}

# write_arm64_dpkg_database NEW ROOT: the dpkg database of the packages
# unpacked in NEW, which will be ROOT, for dpkg-shlibdeps: their status,
# their symbols and shlibs files, and file lists that name each file where
# it is on this machine, under ROOT, since dpkg-shlibdeps finds the arm64
# libraries there.
write_arm64_dpkg_database() {
    local new="$1" root="$2" db="$1/var/lib/dpkg" deb name file control
    mkdir -p "$db/info"
    : >"$db/status"
    # The info folder's layout that names files by package and architecture.
    echo 1 >"$db/info/format"
    control="$(mktemp -d)"
    for deb in "$new"/var/cache/apt/archives/*.deb; do
        [[ -f $deb ]] || { echo "No package was unpacked in $new" >&2; return 1; }
        name="$(dpkg-deb -f "$deb" Package)" || return 1
        # dpkg names the files of a foreign Multi-Arch: same package with its architecture.
        [[ "$(dpkg-deb -f "$deb" Multi-Arch)" != same ]] || name="$name:arm64"
        { dpkg-deb -f "$deb" && echo "Status: install ok installed" && echo; } >>"$db/status"
        dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e "s|^\./|$root/|" -e 's|/$||' >"$db/info/$name.list" ||
            return 1
        rm -rf "${control:?}"/*
        dpkg-deb -e "$deb" "$control" || return 1
        for file in shlibs symbols; do
            [[ ! -f $control/$file ]] || cp "$control/$file" "$db/info/$name.$file"
        done
    done
    rm -rf "$control"
}

# build_arm64_package ROOT: the Debian arm64 package, cross-built as
# build_package builds the amd64 one, in ROOT/build/release-arm64/package;
# prints its path.
build_arm64_package() {
    local sysroot
    # Called in $(...), where set -e does not hold: each step says if it failed.
    sysroot="$(ensure_arm64_root "$1")" || return 1
    build_package "$1" release-arm64 -DHALVORINDE_ARM64_SYSROOT="$sysroot"
}
