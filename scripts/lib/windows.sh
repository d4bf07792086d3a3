# shellcheck shell=bash
# Sourced by scripts/windows and scripts/test: cross-builds the Windows
# programs with mingw-w64 against a pinned freeglut built from Debian's
# source package, and makes a Wine prefix to run them in.

# The cross compiler, Wine, dpkg-source to unpack and check freeglut,
# Debian's keys to check the archive's index with, zip to make the download
# with, and a small window manager for the tests that resize a Windows
# program's window.
# shellcheck disable=SC2034 # read by the scripts that source this
windows_packages=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev debian-archive-keyring zip evilwm)

# The one freeglut the Windows programs are built against, whatever release
# the host runs: Debian's source package of this version, from the suite
# that carries it. The files' checksums are in freeglut.sha256 beside this.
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

# build_windows ROOT OUT: the Windows programs and their download (see
# build_windows_download), and a Wine prefix in OUT/wine-prefix.
build_windows() {
    local out="$2"
    build_windows_download "$@"

    if [[ ! -f "$out/wine-prefix/system.reg" ]]; then
        local wineboot wineserver
        wineboot="$(wine_program wineboot)" && wineserver="$(wine_program wineserver)"
        WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY='' "$wineboot" -i >&2
        WINEPREFIX="$out/wine-prefix" "$wineserver" -w
    fi
}

# build_windows_download ROOT OUT: the Windows programs in OUT/halvorinde,
# freeglut in OUT/freeglut, and the download, halvorinde-<version>-win64.zip,
# made anew in OUT/package. The linker, strip and CPack stamp
# SOURCE_DATE_EPOCH's time where they would stamp the build time; a
# subshell, so that it is set for this build alone.
build_windows_download() (
    local source_tree="$1" out="$2" jobs
    jobs="$(job_count)"
    export SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH="$(source_date_epoch "$source_tree")"
    local toolchain="$source_tree/cmake/mingw-w64-x86_64.cmake"
    fetch_freeglut_source "$out/freeglut-source"

    # freeglut is kept from one commit to the next, so its DLL carries no
    # time (stripped in the download, it gets SOURCE_DATE_EPOCH's), nor OUT's path.
    build_freeglut "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_C_FLAGS="-ffile-prefix-map=$out=." \
        -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp

    cmake -S "$source_tree" -B "$out/halvorinde" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DHALVORINDE_WINDOWS_PREFIXES="$out/freeglut" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DHALVORINDE_TOOLS=OFF -DHALVORINDE_WERROR=ON \
        -DHALVORINDE_GLUT_LICENSE="$out/freeglut-source/src/COPYING" >&2
    cmake --build "$out/halvorinde" --parallel "$jobs" >&2
    # Windows finds a program's DLLs beside it.
    local dll
    for dll in "$out"/freeglut/bin/*.dll; do
        cp "$dll" "$out/halvorinde/viewer/" && cp "$dll" "$out/halvorinde/probe/"
    done
    rm -f "$out"/package/*.zip
    cpack --config "$out/halvorinde/CPackConfig.cmake" -G ZIP -B "$out/package" >&2
)

# wine_program NAME: the path of Wine's program NAME (wine, wineserver,
# wineboot), found as the tests find it.
wine_program() {
    cmake -DPROGRAM="$1" -P "$(dirname "${BASH_SOURCE[0]}")/../../cmake/wine_programs.cmake"
}
