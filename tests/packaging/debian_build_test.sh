#!/usr/bin/env bash
# Checks the parts of scripts/lib/debian_build.sh that read what the mirror
# says, against made-up files: the architectures a suite's Release file
# lists, and the one line naming what the mirror lacks when apt's log shows
# it answering 404 (and no line, and a failure, when the log shows another
# fault).
# Usage: debian_build_test.sh SCRIPTS_LIB
set -euo pipefail
# shellcheck source=../../scripts/lib/setup.sh
source "$1/setup.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$1/debian_build.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"

# architectures_case NAME EXPECTED < RELEASE: EXPECTED one line, spaces between.
architectures_case() {
    cat >"$work/Release"
    local out
    out="$(release_file_architectures "$work/Release" | tr '\n' ' ')"
    [[ ${out% } == "$2" ]] || fail "$1: expected '$2', got '${out% }'"
}
architectures_case bookworm "amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x" <<'EOF_RELEASE'
Origin: Debian
Codename: bookworm
Architectures: all amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x
Components: main contrib non-free-firmware non-free
EOF_RELEASE
architectures_case all-not-first "amd64 riscv64" <<'EOF_RELEASE'
Codename: trixie
Architectures: amd64 all riscv64
Description: the last field
EOF_RELEASE

# unservable_case NAME EXPECTED < LOG: EXPECTED is the line, or "" for none.
unservable_case() {
    cat >"$work/log"
    local out status=0
    out="$(unservable_report "$work/log" trixie armel 2>&1)" || status=$?
    if [[ -z $2 ]]; then
        [[ $status -ne 0 && -z $out ]] || fail "$1: expected no line and a failure, got status $status: $out"
    else
        [[ $status -eq 0 && $out == "$2" ]] || fail "$1: expected '$2', got status $status: $out"
    fi
}
unservable_case packages "Not built: armel for trixie: the mirror answers 404 for libc6-dev_2.41-12+deb13u5_armel.deb libc6_2.41-12+deb13u5_armel.deb zlib1g_1:1.3.dfsg~really_armel.deb" <<'EOF_LOG'
Err:1 http://mirror.example/debian trixie/main armel libc6 armel 2.41-12+deb13u5
  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6_2.41-12%2bdeb13u5_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6-dev_2.41-12%2bdeb13u5_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/z/zlib/zlib1g_1%3a1.3.dfsg%7ereally_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6_2.41-12%2bdeb13u5_armel.deb  404  Not Found [IP: 192.0.2.1 80]
E: Unable to fetch some archives, maybe run apt-get update or try with --fix-missing?
EOF_LOG
unservable_case index "Not built: armel for trixie: the mirror answers 404 for dists/trixie/main/binary-armel/Packages.xz" <<'EOF_LOG'
E: Failed to fetch http://mirror.example/debian/dists/trixie/main/binary-armel/Packages.xz  404  Not Found [IP: 192.0.2.1 80]
EOF_LOG
unservable_case another-fault "" <<'EOF_LOG'
E: Failed to fetch http://mirror.example/debian/pool/main/g/glibc/libc6_2.41_armel.deb  Connection failed [IP: 192.0.2.1 80]
E: Unable to correct problems, you have held broken packages.
EOF_LOG

end_of_cases
