# shellcheck shell=bash
# Sourced by the scripts in scripts/: installs the Debian or Ubuntu packages
# the project needs when some are missing.

# The programs, their manual pages, the snapshot tool, the benchmark (built
# with the display environments, and with them XTest's library), X11's
# message table from xcb-proto's descriptions (read by its own parser,
# xcbgen), and a virtual X server to show them on.
# shellcheck disable=SC2034 # read by the scripts that source this
build_packages=(g++ make cmake pkg-config libglut-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri
                libx11-dev libxtst-dev libpng-dev xcb-proto python3-xcbgen xvfb gzip dpkg-dev)
# What the benchmark needs on top: gnuplot draws its plot.
# shellcheck disable=SC2034 # read by the scripts that source this
bench_packages=(gnuplot-nox)
# The display environments the programs are tried and measured in: Xephyr,
# Xvnc, a TCP forward, evilwm with XTest's keyboard, lavapipe for zink,
# Xorg's dummy driver, weston and sway with Xwayland, mutter on a private
# session bus (dbus-daemon) and KWin with Breeze's window frames, xhost to
# let the tests into mutter's and sway's Xwayland, i3, xfwm4 with a session
# bus of its own.
environment_packages=(xserver-xephyr tigervnc-standalone-server socat evilwm libxtst-dev mesa-vulkan-drivers
                      xserver-xorg-core xserver-xorg-video-dummy weston xwayland mutter dbus-daemon kwin-wayland
                      kwin-style-breeze sway x11-xserver-utils i3-wm xfwm4)
# What the reproducers of the faults below the programs run: plain clients,
# their compiler, and Python for the wire faults' small proxies.
reproducer_packages=(xvfb mesa-utils x11-utils gcc libc6-dev libgl-dev libx11-dev python3 valgrind)
# What the test suite, its static checks, its package checks (lintian) and
# the benchmark's smoke run need on top; the display environments;
# mmdebstrap for the root the by-hand build is tried in; git for the source
# release's test; ccache, through which the presets compile; diffoscope to
# show how two builds of a release file differ;
# blhc for the package's build logs and piuparts for its install, removal
# and upgrades.
# shellcheck disable=SC2034 # read by the scripts that source this
test_packages=(git libgtest-dev binutils ccache clang-format clang-tidy cppcheck shellcheck dpkg-dev file gzip groff-base gnuplot-nox
               lintian blhc piuparts "${environment_packages[@]}" mmdebstrap diffoscope-minimal
               "${reproducer_packages[@]}")

# ensure_packages [--allow-unavailable] PACKAGE...: installs those of
# PACKAGE... that are missing. A package that this release's archive does not
# carry is named, with the release, in one line; then ensure_packages fails,
# or with --allow-unavailable installs the others and prints the ones it
# could not have, one a line, for a caller that can do without them.
ensure_packages() {
    local allow_unavailable=false
    if [[ ${1:-} == --allow-unavailable ]]; then
        allow_unavailable=true
        shift
    fi
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "This script installs its dependencies with apt-get (Debian or Ubuntu)." >&2
        echo "On this system, install these packages (or their equivalents) yourself: $*" >&2
        exit 1
    fi
    local missing=() package
    for package in "$@"; do
        if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null)" != ii* ]] &&
            [[ " ${missing[*]} " != *" $package "* ]]; then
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
    if ! apt_update; then
        echo "apt-get update failed; could not install: ${missing[*]}" >&2
        exit 1
    fi
    # Asked before installing, so that one package the release lacks does
    # not keep all the others out.
    local available=() unavailable=() policy
    for package in "${missing[@]}"; do
        policy="$(apt-cache policy "$package" 2>/dev/null)" || policy=""
        if [[ $policy =~ Candidate:\ [^\(] ]]; then
            available+=("$package")
        else
            unavailable+=("$package")
        fi
    done
    if [[ ${#unavailable[@]} -gt 0 ]]; then
        echo "Not available in $(release_name): ${unavailable[*]}" >&2
        $allow_unavailable || exit 1
        printf '%s\n' "${unavailable[@]}"
    fi
    [[ ${#available[@]} -eq 0 ]] && return 0
    echo "Installing: ${available[*]}" >&2
    # On a terminal apt shows what it will install, with the download size,
    # and asks, as it does for anyone; with no terminal, or in CI, it goes
    # on. No package's own questions either way: debconf takes the defaults
    # (set through env, which sudo does not strip).
    local confirm=(-y)
    if [[ -t 0 && -t 2 && ${CI:-} != true ]]; then
        confirm=()
    fi
    if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install \
        "${confirm[@]}" -q --no-install-recommends "${available[@]}" >&2; then
        echo "Could not install: ${available[*]}" >&2
        exit 1
    fi
}

# apt_update: apt-get update, through sudo when not root.
apt_update() {
    local as_root=()
    [[ $EUID -eq 0 ]] || as_root=(sudo)
    # Others may be installing at the same time: wait for apt's lock.
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q >&2
}

# release_name: the release as apt knows it (sid, where os-release says
# forky), else as os-release names it.
release_name() {
    local source
    if source="$(HALVORINDE_DEBIAN_MIRROR='' debian_source 2>/dev/null)"; then
        echo "${source#* }"
    else
        # shellcheck source=/dev/null # the machine's, not ours
        (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-${ID:-this release}}") || echo "this release"
    fi
}

# debian_mirror [OS_RELEASE]: prints the URI of the Debian archive that the
# apt sources name for this release, or the one given in
# HALVORINDE_DEBIAN_MIRROR, which is needed where apt names no Debian
# archive (Ubuntu). OS_RELEASE defaults to the machine's own.
debian_mirror() {
    if [[ -n "${HALVORINDE_DEBIAN_MIRROR:-}" ]]; then
        echo "$HALVORINDE_DEBIAN_MIRROR"
        return 0
    fi
    local source
    # A machine whose package lists were cleaned, as container images' are,
    # has no index yet for apt to report.
    if [[ $# -eq 0 && -z "$(apt-get indextargets 'Created-By: Packages' 2>/dev/null)" ]]; then
        apt_update || return 1
    fi
    source="$(debian_source "$@")" || return 1
    echo "${source%% *}"
}

# debian_source [OS_RELEASE]: prints "URI SUITE" of the apt source that is
# this release's main Debian archive, SUITE as the source names it, from
# what apt knows of each source's index (apt-get indextargets; APT_CONFIG
# may point apt at another configuration): the one whose Release file says
# Debian for Origin and, as Codename, the release's codename that OS_RELEASE
# gives (not -updates, -security, -backports, nor another vendor's), or else
# sid, since testing and unstable both call themselves the next release
# there.
debian_source() {
    local os_release="${1:-/etc/os-release}" id="" codename=""
    if [[ -r $os_release ]]; then
        # shellcheck source=/dev/null # the machine's, not ours
        id="$(. "$os_release" && echo "${ID:-}")"
        # shellcheck source=/dev/null
        codename="$(. "$os_release" && echo "${VERSION_CODENAME:-}")"
    fi
    local targets=""
    # shellcheck disable=SC2016 # apt's own placeholders
    [[ $id != debian ]] || targets="$(apt-get indextargets 'Created-By: Packages' \
        --format $'$(REPO_URI)\t$(RELEASE)\t$(ORIGIN)\t$(CODENAME)')" || targets=""
    local uri suite origin name named="" unstable=""
    while IFS=$'\t' read -r uri suite origin name; do
        [[ $origin == Debian ]] || continue
        if [[ -n $codename && $name == "$codename" && -z $named ]]; then
            named="${uri%/} $suite"
        elif [[ $name == sid && -z $unstable ]]; then
            unstable="${uri%/} $suite"
        fi
    done <<<"$targets"
    if [[ -n ${named:-$unstable} ]]; then
        echo "${named:-$unstable}"
        return 0
    fi
    if [[ $id == debian && -z $targets ]]; then
        echo "apt has no index of its sources yet: run apt-get update." >&2
    else
        echo "The apt sources name no Debian archive for this release." >&2
        echo "Set HALVORINDE_DEBIAN_MIRROR to the URI of a Debian mirror." >&2
    fi
    return 1
}

# release_source_line MIRROR SUITE INDEX [NOW]: the apt source line for a
# root of SUITE from MIRROR, given the suite's Release or InRelease file.
# Mirrors that serve testing and unstable as a snapshot keep serving an
# index past its Valid-Until; for those two suites such an index is taken,
# with a line that says so, for this one source only. An expired index of
# any other suite is refused: a stable release is tested as it is now, not
# as an old snapshot of it.
release_source_line() {
    local mirror="$1" suite="$2" index="$3" now="${4:-$(date +%s)}" archive valid_until valid_until_seconds
    archive="$(awk '/^Suite:/ { print $2; exit }' "$index")" || return 1
    valid_until="$(awk '/^Valid-Until:/ { sub(/^Valid-Until: */, ""); print; exit }' "$index")" || return 1
    if [[ -n $valid_until ]]; then
        valid_until_seconds="$(date -d "$valid_until" +%s)" || return 1
    fi
    if [[ -z $valid_until ]] || ((valid_until_seconds > now)); then
        echo "deb $mirror $suite main"
        return 0
    fi
    if [[ $archive == testing || $archive == unstable ]]; then
        echo "The mirror's index for $suite ($archive) expired on $valid_until; using it all the same." >&2
        echo "deb [check-valid-until=no] $mirror $suite main"
        return 0
    fi
    echo "The mirror's index for $suite (${archive:-no suite named}) expired on $valid_until;" \
        "only testing's and unstable's may be used past that." >&2
    return 1
}

# suite_source_line MIRROR SUITE: root_source_line's line, for a caller that
# has no use for the index it fetches.
suite_source_line() {
    local index status=0
    index="$(mktemp -d)" || return 1
    # shellcheck disable=SC2310 # root_source_line returns each of its failures
    root_source_line "$1" "$2" "$index" || status=$?
    rm -rf "$index"
    return "$status"
}

# root_source_line MIRROR SUITE DIR: the apt source line for a fresh root of
# SUITE, decided from the suite's index as the mirror serves it now (fetched
# into DIR); see release_source_line.
root_source_line() {
    local mirror="$1" suite="$2" index="$3/Release" name
    for name in InRelease Release; do
        if /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "$mirror/dists/$suite/$name" "$index" \
            >/dev/null 2>&1; then
            release_source_line "$mirror" "$suite" "$index"
            return
        fi
    done
    echo "The mirror $mirror has no index for $suite." >&2
    return 1
}

# tracked_commit ROOT: the commit of what git tracks in the work tree ROOT,
# as the work tree has it: HEAD when no tracked file has changes not
# committed yet; else HEAD's tree with those changes, as a commit with
# HEAD's time and no one's name, so that the same sources give the same
# commit (said on stderr). Untracked files are never in it.
tracked_commit() {
    local root="$1" index tree time
    if git_in "$root" diff --quiet HEAD --; then
        echo HEAD
        return
    fi
    echo "With the changes to tracked files that are not committed" >&2
    index="$(mktemp)"
    cp "$(git_in "$root" rev-parse --path-format=absolute --git-path index)" "$index"
    GIT_INDEX_FILE="$index" git_in "$root" add --update
    tree="$(GIT_INDEX_FILE="$index" git_in "$root" write-tree)"
    rm -f "$index"
    time="@$(git_in "$root" log -1 --format=%ct)"
    GIT_AUTHOR_NAME=source-release GIT_AUTHOR_EMAIL=source-release GIT_AUTHOR_DATE="$time" \
        GIT_COMMITTER_NAME=source-release GIT_COMMITTER_EMAIL=source-release GIT_COMMITTER_DATE="$time" \
        git_in "$root" commit-tree "$tree" -p HEAD -m "Changes not committed"
}

# git_in ROOT ARG...: git on the work tree ROOT, also when sudo made us root
# in a clone of the user's: whoever may run these scripts as root already
# runs the clone's own code.
git_in() {
    git -c safe.directory="$(cd "$1" && pwd -P)" -C "$1" "${@:2}"
}

# How many build and test jobs to run at once.
job_count() {
    nproc 2>/dev/null || echo 2
}

# source_date_epoch ROOT: the time that the release files built from the
# sources in ROOT carry in place of the build time, in seconds since 1970, as
# Debian's reproducible builds take it: SOURCE_DATE_EPOCH when it is set;
# else the time of the commit checked out, where ROOT is a git work tree;
# else the commit's time that git archive wrote into a source release's
# packaging/source-date-epoch; else the date of debian/changelog's newest
# entry, as dpkg-buildpackage takes it.
source_date_epoch() {
    local root="$1" stamp=""
    if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
        echo "$SOURCE_DATE_EPOCH"
    elif [[ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" == "$(cd "$root" && pwd -P)" ]]; then
        git -C "$root" log -1 --format=%ct
    elif stamp="$(cat "$root/packaging/source-date-epoch" 2>/dev/null)" && [[ $stamp =~ ^[0-9]+$ ]]; then
        echo "$stamp"
    else
        dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp
    fi
}

# build_release ROOT [PRESET [CMAKE-OPTION...]]: configures and builds the
# release preset (or PRESET, another release build), its output on stderr.
# The compilers, linkers and CPack stamp SOURCE_DATE_EPOCH's time where they
# would stamp the build time.
build_release() {
    local root="$1" preset="${2:-release}" epoch
    epoch="$(source_date_epoch "$root")"
    (cd "$root" && export SOURCE_DATE_EPOCH="$epoch" && cmake --preset "$preset" "${@:3}" >&2 &&
        cmake --build --preset "$preset" --parallel "$(job_count)" >&2)
}
