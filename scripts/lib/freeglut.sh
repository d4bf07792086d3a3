# shellcheck shell=bash
# Sourced by scripts/lib/windows.sh and scripts/fuzz: fetches and builds the
# pinned freeglut from Debian's source package, for the Windows programs
# and for the fuzzing build's instrumented GLUT.

# The one freeglut the Windows programs and the fuzzing build are built
# against, whatever release the host runs: Debian's source package of this
# version, from the suite that carries it. The files' checksums are in freeglut.sha256 beside this.
freeglut_version=3.4.0-1
freeglut_suite=bookworm

# fetch_freeglut_source DIR: the pinned freeglut source, unpacked in DIR/src.
# apt works from a private configuration under DIR, so the machine's own
# apt setup is never changed, with one deb-src entry for the pinned suite
# on the machine's Debian mirror. apt checks every file against the
# archive's signed index (and that index's validity, whatever the machine's
# apt accepts for its own suites), the files are checked against the
# checksums kept here, and dpkg-source -x checks the tarballs against the .dsc.
fetch_freeglut_source() {
    local dir="$1" sums
    sums="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/freeglut.sha256"
    if [[ -f "$dir/src/CMakeLists.txt" ]] && (cd "$dir/download" && sha256sum --quiet --strict -c "$sums") >&2; then
        return 0
    fi
    local mirror
    mirror="$(debian_mirror)"
    rm -rf "$dir" && mkdir -p "$dir"/{sources.list.d,lists/partial,cache/archives/partial,download}
    printf '%s\n' "Types: deb-src" "URIs: $mirror" "Suites: $freeglut_suite" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "Check-Valid-Until: yes" \
        > "$dir/sources.list.d/freeglut.sources"
    local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$dir/sources.list.d"
               -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache")
    [[ $EUID -eq 0 ]] && apt+=(-o APT::Sandbox::User=root)
    "${apt[@]}" update >&2
    (cd "$dir/download" && "${apt[@]}" source --download-only "freeglut=$freeglut_version" >&2)
    if ! (cd "$dir/download" && sha256sum --strict -c "$sums") >&2; then
        echo "freeglut's source files do not match $sums." >&2
        exit 1
    fi
    dpkg-source --require-strong-checksums -x "$dir/download/freeglut_$freeglut_version.dsc" "$dir/src" >&2
}

# build_freeglut OUT [OPTION...]: freeglut from OUT/freeglut-source built in
# OUT/freeglut-build and installed in OUT/freeglut, with OPTIONs for CMake
# (a toolchain, say); built anew when the pinned version or the OPTIONs change.
build_freeglut() {
    local out="$1"
    shift
    local stamp="$freeglut_version $*"
    [[ "$(cat "$out/freeglut/version" 2>/dev/null)" != "$stamp" ]] || return 0
    rm -rf "$out/freeglut-build" "$out/freeglut"
    # freeglut 3.4.0 asks for CMake 3.0's policies, which CMake 4 no longer
    # has; it builds the same with 3.5's, without the warning that they too
    # will go. CMake before 4 ignores the variable, and from the environment
    # does not warn that it is unused.
    CMAKE_POLICY_VERSION_MINIMUM=3.5 cmake -Wno-deprecated -S "$out/freeglut-source/src" -B "$out/freeglut-build" \
        -DCMAKE_BUILD_TYPE=Release -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF \
        -DFREEGLUT_BUILD_STATIC_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$out/freeglut" "$@" >&2
    cmake --build "$out/freeglut-build" --parallel "$(job_count)" >&2
    cmake --install "$out/freeglut-build" >&2
    echo "$stamp" > "$out/freeglut/version"
}
