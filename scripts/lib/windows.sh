# Sourced by scripts/windows and scripts/test: cross-builds the Windows
# programs with mingw-w64 against freeglut built from Debian's source
# package, and makes a Wine prefix to run them in.

# The cross compiler, Wine, and dpkg-source to unpack and check freeglut.
windows_packages=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev)

# fetch_freeglut_source DIR: Debian's freeglut source, unpacked in DIR/src.
# apt works from a private configuration under DIR, so the machine's own
# apt setup is never changed; the one deb-src entry is copied from the
# machine's first Debian source. apt checks every file against the hashes
# in the archive's signed index, and dpkg-source -x checks the tarballs
# against the .dsc's checksums (it cannot check the .dsc's own signature
# without Debian's keyring, and says so; the index already vouches for it).
fetch_freeglut_source() {
    local dir="$1"
    [[ -f "$dir/src/CMakeLists.txt" ]] && return 0
    rm -rf "$dir" && mkdir -p "$dir"/{sources.list.d,lists/partial,cache/archives/partial,download}
    local entry sources
    sources=$(ls /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
    if [[ -n "$sources" ]]; then
        # The first stanza of the machine's deb822 sources, as deb-src.
        entry=$(awk 'BEGIN { RS = ""; FS = "\n" } NR == 1 { for (i = 1; i <= NF; i++) print ($i ~ /^Types:/ ? "Types: deb-src" : $i) }' \
            "$sources")
        printf '%s\n' "$entry" > "$dir/sources.list.d/freeglut.sources"
    else
        entry=$(grep -h -m1 -E '^deb +(\[[^]]*\] +)?(https?|file)://' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1 || true)
        [[ -n "$entry" ]] || { echo "No Debian source entry found to fetch freeglut from." >&2; exit 1; }
        printf '%s\n' "deb-src${entry#deb}" > "$dir/sources.list.d/freeglut.list"
    fi
    local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$dir/sources.list.d"
               -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache")
    [[ $EUID -eq 0 ]] && apt+=(-o APT::Sandbox::User=root)
    "${apt[@]}" update >&2
    (cd "$dir/download" && "${apt[@]}" source --download-only freeglut >&2)
    dpkg-source --require-strong-checksums -x "$dir"/download/freeglut_*.dsc "$dir/src" >&2
}

# build_windows ROOT OUT: the Windows programs in OUT/halvorinde, freeglut
# in OUT/freeglut, a Wine prefix in OUT/wine-prefix.
build_windows() {
    local root="$1" out="$2" jobs
    jobs="$(job_count)"
    local toolchain="$root/cmake/mingw-w64-x86_64.cmake"
    fetch_freeglut_source "$out/freeglut-source"

    if [[ ! -f "$out/freeglut/include/GL/glut.h" ]]; then
        cmake -S "$out/freeglut-source/src" -B "$out/freeglut-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF \
            -DFREEGLUT_BUILD_STATIC_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$out/freeglut" >&2
        cmake --build "$out/freeglut-build" --parallel "$jobs" >&2
        cmake --install "$out/freeglut-build" >&2
    fi

    cmake -S "$root" -B "$out/halvorinde" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DHALVORINDE_WINDOWS_PREFIXES="$out/freeglut" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DHALVORINDE_TOOLS=OFF -DHALVORINDE_WERROR=ON >&2
    cmake --build "$out/halvorinde" --parallel "$jobs" >&2
    # Windows finds a program's DLLs beside it.
    local dll
    for dll in "$out"/freeglut/bin/*.dll; do
        cp "$dll" "$out/halvorinde/viewer/" && cp "$dll" "$out/halvorinde/probe/"
    done

    if [[ ! -f "$out/wine-prefix/system.reg" ]]; then
        WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >&2
        WINEPREFIX="$out/wine-prefix" wineserver -w
    fi
}
