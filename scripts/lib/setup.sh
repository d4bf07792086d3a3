# Sourced by the scripts in scripts/: installs the Debian or Ubuntu packages
# the project needs when some are missing.

# The programs, their manual pages, the snapshot tool and a virtual X
# server to show them on; dpkg-buildflags for the release build's hardening.
build_packages=(g++ make cmake pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
                libx11-dev libpng-dev xvfb gzip dpkg-dev)
# What building the Debian package needs on top: dpkg-shlibdeps, and file,
# with which CPack finds the binaries to run it on.
package_packages=(dpkg-dev file gzip)
# What the benchmark needs on top: gnuplot draws its plot.
bench_packages=(gnuplot-nox)
# What the test suite, its static checks, its package checks (lintian) and
# the benchmark's smoke run need on top; the display environments the programs
# are tried in: Xephyr, Xvnc, a TCP forward, evilwm with XTest's keyboard,
# lavapipe for zink, Xorg's dummy driver, weston with Xwayland; mmdebstrap
# for the root the by-hand build is tried in.
test_packages=(libgtest-dev binutils clang-format clang-tidy cppcheck dpkg-dev file gzip groff-base gnuplot-nox
               lintian xserver-xephyr tigervnc-standalone-server socat evilwm libxtst-dev mesa-vulkan-drivers
               xserver-xorg-core xserver-xorg-video-dummy weston xwayland mmdebstrap)

# ensure_packages PACKAGE...: installs those of PACKAGE... that are missing.
ensure_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "This script installs its dependencies with apt-get (Debian or Ubuntu)." >&2
        echo "On this system, install these packages (or their equivalents) yourself: $*" >&2
        exit 1
    fi
    local missing=() package
    for package in "$@"; do
        if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" != ii* ]]; then
            missing+=("$package")
        fi
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0

    local as_root=()
    if [[ $EUID -ne 0 ]]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages: ${missing[*]}" >&2
            echo "Install them as root: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    if ! "${as_root[@]}" apt-get update -q >&2 ||
        ! DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
            "${missing[@]}" >&2; then
        echo "Could not install: ${missing[*]}" >&2
        echo "Install them as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

# debian_mirror: prints the URI of the Debian archive that this machine's
# apt sources name (the entry for its own release), or the one given in
# HALVORINDE_DEBIAN_MIRROR, which is needed where apt names no Debian
# archive (Ubuntu).
debian_mirror() {
    if [[ -n "${HALVORINDE_DEBIAN_MIRROR:-}" ]]; then
        echo "$HALVORINDE_DEBIAN_MIRROR"
        return 0
    fi
    local codename="" uri="" id=""
    [[ -r /etc/os-release ]] && id=$(. /etc/os-release && echo "${ID:-}") &&
        codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [[ $id == debian && -n $codename ]]; then
        # deb822 stanzas first, then one-line entries; the stanza or line must
        # be a binary source for this release, signed by Debian's keys if it
        # says by which.
        uri=$(awk -v release="$codename" 'BEGIN { RS = ""; FS = "\n" }
            {
                types = uris = suites = signed = enabled = ""
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^Types:/) types = " " substr($i, 7) " "
                    if ($i ~ /^URIs:/) { split(substr($i, 6), u, " "); uris = u[1] }
                    if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
                    if ($i ~ /^Signed-By:/) signed = $i
                    if ($i ~ /^Enabled: *no/) enabled = "no"
                }
                if (types ~ / deb / && suites ~ (" " release " ") && enabled != "no" &&
                    (signed == "" || signed ~ /debian-archive-keyring/)) { print uris; exit }
            }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
        [[ -n $uri ]] || uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            awk -v release="$codename" '$1 == "deb" {
                    i = 2; opts = ""
                    if ($2 ~ /^\[/) { while ($i !~ /\]$/) opts = opts " " $(i++); opts = opts " " $(i++) }
                    if ($(i + 1) == release && (opts !~ /signed-by/ || opts ~ /debian-archive-keyring/)) {
                        print $i; exit
                    }
                }' || true)
    fi
    if [[ -z $uri ]]; then
        echo "This machine's apt sources name no Debian archive for its release." >&2
        echo "Set HALVORINDE_DEBIAN_MIRROR to the URI of a Debian mirror." >&2
        return 1
    fi
    echo "${uri%/}"
}

# How many build and test jobs to run at once.
job_count() {
    nproc 2>/dev/null || echo 2
}

# build_release ROOT: configures and builds the release preset, its output on stderr.
build_release() {
    (cd "$1" && cmake --preset release >&2 && cmake --build --preset release --parallel "$(job_count)" >&2)
}

# build_package ROOT: the release build's Debian package, made anew in
# ROOT/build/release/package; prints its path.
build_package() {
    local out="$1/build/release/package"
    build_release "$1"
    rm -f "$out"/*.deb
    cpack --config "$1/build/release/CPackConfig.cmake" -G DEB -B "$out" >&2
    ls "$out"/*.deb
}
