# Sourced by the scripts in scripts/: installs the Debian or Ubuntu packages
# the project needs when some are missing.

# The programs, their manual pages, the snapshot tool and a virtual X
# server to show them on.
build_packages=(g++ make cmake pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
                libx11-dev libpng-dev xvfb gzip)
# What building the Debian package needs on top (dpkg-shlibdeps, gzip).
package_packages=(dpkg-dev gzip)
# What the benchmark needs on top: gnuplot draws its plot.
bench_packages=(gnuplot-nox)
# What the test suite, its static checks and the benchmark's smoke run need on top.
test_packages=(libgtest-dev binutils clang-format clang-tidy cppcheck dpkg-dev gzip groff-base gnuplot-nox)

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

# How many build and test jobs to run at once.
job_count() {
    nproc 2>/dev/null || echo 2
}

# build_release ROOT: configures and builds the release preset, its output on stderr.
build_release() {
    (cd "$1" && cmake --preset release >&2 && cmake --build --preset release --parallel "$(job_count)" >&2)
}
