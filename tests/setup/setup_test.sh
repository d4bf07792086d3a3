#!/usr/bin/env bash
# Checks scripts/lib/setup.sh against tables of made-up machines: which
# Debian mirror debian_mirror reads from a machine's os-release and apt
# sources, and which apt source line release_source_line gives a fresh root
# for a suite's index. Nothing of this machine's own apt setup is read. And
# which SOURCE_DATE_EPOCH source_date_epoch takes for made-up source trees;
# and whether ensure_packages lets apt ask before it installs.
# Usage: setup_test.sh SETUP_SH
set -euo pipefail
# shellcheck source=../../scripts/lib/setup.sh
source "$1"
unset HALVORINDE_DEBIAN_MIRROR
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"

# mirror_case NAME OS-RELEASE EXPECTED < FILES: FILES holds the machine's apt
# source files, each after a line "--- FILE-NAME" (sources.list, x.list,
# x.sources). EXPECTED is the URI, or "error: TEXT" for a failure whose
# message holds TEXT. OS-RELEASE is the file's lines, separated by ";".
mirror_case() {
    local name="$1" os_release="$2" expected="$3" dir="$work/$1" out status=0
    mkdir -p "$dir/sources"
    tr ';' '\n' <<<"$os_release" >"$dir/os-release"
    awk -v dir="$dir/sources" '/^--- / { file = dir "/" $2; next } { print > file }'
    local files=("$dir"/sources/*)
    out="$(debian_mirror "$dir/os-release" "${files[@]}" 2>&1)" || status=$?
    if [[ $expected == error:* ]]; then
        [[ $status -ne 0 && $out == *"${expected#error: }"* ]] ||
            fail "$name: expected a failure saying '${expected#error: }', got status $status: $out"
    elif [[ $status -ne 0 || $out != "$expected" ]]; then
        fail "$name: expected $expected, got status $status: $out"
    fi
}

bookworm='ID=debian;VERSION_ID="12";VERSION_CODENAME=bookworm'
trixie='ID=debian;VERSION_ID="13";VERSION_CODENAME=trixie'
# testing and unstable both say forky; only the apt sources tell them apart.
forky='ID=debian;PRETTY_NAME="Debian GNU/Linux forky/sid";VERSION_CODENAME=forky'

mirror_case bookworm-one-line "$bookworm" http://mirror.example/debian <<'EOF'
--- sources.list
# deb http://commented.example/debian bookworm main
deb http://mirror.example/debian bookworm main contrib
deb-src http://source.example/debian bookworm main
deb http://mirror.example/debian bookworm-updates main
deb http://security.example/debian-security bookworm-security main
EOF

mirror_case trixie-deb822 "$trixie" http://mirror.example/debian <<'EOF'
--- debian.sources
Types: deb
# A comment inside the stanza.
URIs: http://mirror.example/debian/
Suites: trixie trixie-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://security.example/debian-security
Suites: trixie-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF

mirror_case deb822-stable-alias "$trixie" http://alias.example/debian <<'EOF'
--- debian.sources
Types: deb deb-src
URIs: http://alias.example/debian
Suites: stable stable-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF

mirror_case sid-named-unstable "$forky" http://unstable.example/debian <<'EOF'
--- debian.sources
Types: deb
URIs: http://unstable.example/debian
Suites: unstable
Components: main
EOF

mirror_case sid-named-sid "$forky" http://sid.example/debian <<'EOF'
--- sources.list
deb http://sid.example/debian sid main
EOF

# The security entry first, as in some images.
mirror_case forky-named-testing "$forky" http://testing.example/debian <<'EOF'
--- debian.sources
Types: deb
URIs: http://security.example/debian-security
Suites: testing-security
Components: main

Types: deb
URIs: http://testing.example/debian
Suites: testing testing-updates
Components: main
EOF

mirror_case codename-wins-over-alias "$bookworm" http://codename.example/debian <<'EOF'
--- sources.list
deb http://alias.example/debian stable main
deb http://codename.example/debian bookworm main
EOF

mirror_case other-keyring-ignored "$bookworm" http://mirror.example/debian <<'EOF'
--- aaa-vendor.sources
Types: deb
URIs: http://vendor.example/apt
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/vendor-archive-keyring.gpg

--- debian.sources
Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF

mirror_case disabled-stanza "$trixie" http://enabled.example/debian <<'EOF'
--- debian.sources
Types: deb
URIs: http://disabled.example/debian
Suites: trixie
Components: main
Enabled: no

Types: deb
URIs: http://enabled.example/debian
Suites: trixie
Components: main
EOF

mirror_case one-line-options "$bookworm" http://options.example/debian <<'EOF'
--- sources.list
deb [signed-by=/usr/share/keyrings/vendor.gpg] http://vendor.example/debian bookworm main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://options.example/debian bookworm main
deb [arch=amd64] http://later.example/debian bookworm main
EOF

mirror_case security-listed-first "$bookworm" http://mirror.example/debian <<'EOF'
--- sources.list
deb http://security.example/debian-security bookworm-security main
deb http://mirror.example/debian bookworm main
EOF

mirror_case no-debian-entry "$bookworm" "error: name no Debian archive" <<'EOF'
--- sources.list
deb http://security.example/debian-security bookworm-security main
deb-src http://source.example/debian bookworm main
--- vendor.sources
Types: deb
URIs: http://vendor.example/apt
Suites: nodistro
Components: main
EOF

mirror_case not-debian "ID=ubuntu;VERSION_CODENAME=noble" "error: HALVORINDE_DEBIAN_MIRROR" <<'EOF'
--- sources.list
deb http://ubuntu.example/ubuntu noble main
EOF

# index_case NAME SUITE EXPECTED-LINE < INDEX: the source line a root of
# SUITE gets from a mirror with this Release file, or "error" for a refusal.
index_case() {
    local name="$1" suite="$2" expected="$3" out status=0
    cat >"$work/$name.Release"
    out="$(release_source_line http://mirror.example/debian "$suite" "$work/$name.Release" 2>"$work/$name.err")" ||
        status=$?
    if [[ $expected == error ]]; then
        [[ $status -ne 0 && -z $out ]] || fail "$name: expected a refusal, got status $status: $out"
    elif [[ $status -ne 0 || $out != "$expected" ]]; then
        fail "$name: expected '$expected', got status $status: $out"
    fi
    # Taking an expired index is said, in one line; nothing is said otherwise.
    local said
    said="$(wc -l <"$work/$name.err")"
    if [[ $expected == *check-valid-until=no* || $expected == error ]]; then
        [[ $said -eq 1 ]] || fail "$name: expected one line on stderr, got: $(cat "$work/$name.err")"
    else
        [[ $said -eq 0 ]] || fail "$name: expected nothing on stderr, got: $(cat "$work/$name.err")"
    fi
}

index_case unstable-expired sid 'deb [check-valid-until=no] http://mirror.example/debian sid main' <<'EOF'
Origin: Debian
Suite: unstable
Codename: sid
Date: Fri, 03 Jan 2020 08:00:00 UTC
Valid-Until: Fri, 10 Jan 2020 08:00:00 UTC
EOF

index_case testing-alias-expired testing 'deb [check-valid-until=no] http://mirror.example/debian testing main' <<'EOF'
-----BEGIN PGP SIGNED MESSAGE-----
Hash: SHA512

Origin: Debian
Suite: testing
Codename: forky
Valid-Until: Fri, 10 Jan 2020 08:00:00 UTC
EOF

index_case stable-expired trixie error <<'EOF'
Origin: Debian
Suite: stable
Codename: trixie
Valid-Until: Fri, 10 Jan 2020 08:00:00 UTC
EOF

index_case unstable-current sid 'deb http://mirror.example/debian sid main' <<'EOF'
Suite: unstable
Codename: sid
Valid-Until: Sat, 01 Jan 2999 00:00:00 UTC
EOF

index_case stable-without-valid-until bookworm 'deb http://mirror.example/debian bookworm main' <<'EOF'
Suite: oldstable
Codename: bookworm
Date: Sat, 11 Jul 2026 10:16:37 UTC
EOF

# Made-up source trees: a git clone, a source release unpacked inside it
# (whose commit is not the clone's), and a copy that has neither git nor the
# time git archive writes.
epochs="$work/epochs"
source_tree() {
    mkdir -p "$1/packaging" "$1/debian"
    printf '%s\n' "$2" >"$1/packaging/source-date-epoch"
    printf '%s\n' 'halvorinde (1.0.0) unstable; urgency=medium' '' '  * A change.' '' \
        ' -- A Developer <developer@example.org>  Sat, 14 Nov 2009 22:13:20 +0000' >"$1/debian/changelog"
}
# shellcheck disable=SC2016 # git archive's placeholder, as committed
source_tree "$epochs/clone" '$Format:%ct$'
git -C "$epochs/clone" init -q
git -C "$epochs/clone" add -A
GIT_COMMITTER_DATE=@1600000000 git -C "$epochs/clone" -c user.name=A -c user.email=a@example.org commit -q -m A
source_tree "$epochs/clone/build/unpacked" 1500000000
# shellcheck disable=SC2016
source_tree "$epochs/copy" '$Format:%ct$'

# epoch_case NAME TREE SOURCE_DATE_EPOCH EXPECTED
epoch_case() {
    local out status=0
    out="$(SOURCE_DATE_EPOCH="$3" source_date_epoch "$2" 2>&1)" || status=$?
    [[ $status -eq 0 && $out == "$4" ]] || fail "$1: expected $4, got status $status: $out"
}
epoch_case set-by-the-caller "$epochs/clone" 1234567890 1234567890
epoch_case git-clone "$epochs/clone" "" 1600000000
epoch_case source-release-in-another-clone "$epochs/clone/build/unpacked" "" 1500000000
epoch_case copy-takes-the-changelog "$epochs/copy" "" 1258236800

# A machine that lacks one package, with apt stubbed: which options the
# install gets, with and without a terminal (from script(1)) and in CI.
stubs="$work/stubs"
mkdir -p "$stubs"
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\necho "  Candidate: 1.0"\n' >"$stubs/apt-cache"
# shellcheck disable=SC2016 # expanded by the stub when it runs
printf '#!/bin/sh\necho "DEBIAN_FRONTEND=$DEBIAN_FRONTEND $*" >>"%s/apt-get.log"\n' "$work" >"$stubs/apt-get"
chmod +x "$stubs"/*
# install_case NAME EXPECTED COMMAND...: COMMAND runs ensure_packages for the
# one package; EXPECTED is "asks" or "goes on".
install_case() {
    local name="$1" expected="$2" logged
    shift 2
    rm -f "$work/apt-get.log"
    PATH="$stubs:$PATH" "$@" >"$work/install.out" 2>&1 </dev/null ||
        fail "$name: ensure_packages failed: $(cat "$work/install.out")"
    logged="$(grep ' install ' "$work/apt-get.log" 2>/dev/null)" || logged=""
    if [[ $logged != DEBIAN_FRONTEND=noninteractive* ]]; then
        fail "$name: apt-get install was not run without package questions: '$logged'"
    elif [[ $expected == asks && " $logged " == *" -y "* ]]; then
        fail "$name: expected apt to ask, it was told yes: $logged"
    elif [[ $expected == "goes on" && " $logged " != *" -y "* ]]; then
        fail "$name: expected apt to go on without asking: $logged"
    fi
}
ensure="source '$1'; ensure_packages some-package"
install_case no-terminal "goes on" env -u CI bash -c "$ensure"
install_case terminal asks env -u CI script -qec "bash -c \"$ensure\"" /dev/null
install_case terminal-in-ci "goes on" env CI=true script -qec "bash -c \"$ensure\"" /dev/null

end_of_cases
