# shellcheck shell=bash
# Sourced by scripts/windows and scripts/test: cross-builds the Windows
# programs with mingw-w64 against a pinned freeglut built from Debian's
# source package (scripts/lib/freeglut.sh), and makes a Wine prefix to run
# them in.

# The cross compiler, Wine, dpkg-source to unpack and check freeglut,
# Debian's keys to check the archive's index with, zip to make the download
# with, and a small window manager for the tests that resize a Windows
# program's window.
# shellcheck disable=SC2034 # read by the scripts that source this
windows_packages=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev debian-archive-keyring zip evilwm)

# shellcheck source=freeglut.sh
source "$(dirname "${BASH_SOURCE[0]}")/freeglut.sh"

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
