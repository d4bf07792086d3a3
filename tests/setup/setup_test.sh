#!/usr/bin/env bash
# Checks scripts/lib/setup.sh against tables of made-up machines: which
# Debian mirror debian_mirror takes from a machine's os-release, apt sources
# and the archives' Release files as apt fetched them, and which apt source
# line release_source_line gives a fresh root for a suite's index. Nothing
# of this machine's own apt setup is read. And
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

# mirror_case NAME OS-RELEASE EXPECTED < MACHINE: MACHINE holds the
# machine's apt source files, each after a line "--- FILE-NAME"
# (sources.list, x.list, x.sources), and the Release files that apt-get
# update fetched for them, each after a line "--- fetched URI SUITE"; apt
# reads them through a configuration of the case's own (APT_CONFIG).
# EXPECTED is the URI, or "error: TEXT" for a failure whose message holds
# TEXT. OS-RELEASE is the file's lines, separated by ";".
mirror_case() {
    local name="$1" os_release="$2" expected="$3" dir="$work/$1" out status=0
    mkdir -p "$dir/etc/sources.list.d" "$dir/etc/apt.conf.d" "$dir/etc/preferences.d" "$dir/lists/partial" "$dir/cache"
    tr ';' '\n' <<<"$os_release" >"$dir/os-release"
    printf '%s\n' "Dir::Etc \"$dir/etc\";" "Dir::State::lists \"$dir/lists\";" "Dir::Cache \"$dir/cache\";" \
        'APT::Architecture "amd64";' 'APT::Architectures { "amd64"; };' >"$dir/apt.conf"
    local line file="" fetched=()
    while IFS= read -r line; do
        if [[ $line == "--- fetched "* ]]; then
            file="$dir/fetched-${#fetched[@]}"
            fetched+=("${line#--- fetched }")
            : >"$file"
        elif [[ $line == "--- sources.list" ]]; then
            file="$dir/etc/sources.list"
        elif [[ $line == "--- "* ]]; then
            file="$dir/etc/sources.list.d/${line#--- }"
        else
            echo "$line" >>"$file"
        fi
    done
    # Each fetched Release file, and an index of each of the suite's
    # components, where apt-get update would have put them.
    local i uri suite quoted list
    for i in "${!fetched[@]}"; do
        read -r uri suite <<<"${fetched[$i]}"
        while read -r quoted list _; do
            case "$quoted" in
            "'$uri/dists/$suite/InRelease'") cp "$dir/fetched-$i" "$dir/lists/$list" ;;
            "'$uri/dists/$suite/"*/Packages*) : >"$dir/lists/$list" ;;
            esac
        done < <(APT_CONFIG="$dir/apt.conf" apt-get update --print-uris 2>/dev/null)
    done
    # shellcheck disable=SC2310 # debian_mirror returns each of its failures
    out="$(APT_CONFIG="$dir/apt.conf" debian_mirror "$dir/os-release" 2>&1)" || status=$?
    if [[ $expected == error:* ]]; then
        [[ $status -ne 0 && $out == *"${expected#error: }"* ]] ||
            fail "$name: expected a failure saying '${expected#error: }', got status $status: $out"
    elif [[ $status -ne 0 || $out != "$expected" ]]; then
        fail "$name: expected $expected, got status $status: $out"
    fi
}

bookworm='ID=debian;VERSION_ID="12";VERSION_CODENAME=bookworm'
trixie='ID=debian;VERSION_ID="13";VERSION_CODENAME=trixie'
# testing and unstable both say forky; only the archives tell them apart.
forky='ID=debian;PRETTY_NAME="Debian GNU/Linux forky/sid";VERSION_CODENAME=forky'

mirror_case bookworm-one-line "$bookworm" http://mirror.example/debian <<'EOF'
--- sources.list
# deb http://commented.example/debian bookworm main
deb http://mirror.example/debian bookworm-updates main
deb http://mirror.example/debian bookworm main contrib
deb-src http://source.example/debian bookworm main
deb http://security.example/debian-security bookworm-security main
--- fetched http://mirror.example/debian bookworm-updates
Origin: Debian
Label: Debian
Suite: oldstable-updates
Codename: bookworm-updates
--- fetched http://mirror.example/debian bookworm
Origin: Debian
Label: Debian
Suite: oldstable
Codename: bookworm
--- fetched http://security.example/debian-security bookworm-security
Origin: Debian
Label: Debian-Security
Suite: oldstable-security
Codename: bookworm-security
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
--- fetched http://mirror.example/debian trixie
Origin: Debian
Label: Debian
Suite: stable
Codename: trixie
--- fetched http://mirror.example/debian trixie-updates
Origin: Debian
Label: Debian
Suite: stable-updates
Codename: trixie-updates
--- fetched http://security.example/debian-security trixie-security
Origin: Debian
Label: Debian-Security
Suite: stable-security
Codename: trixie-security
EOF

mirror_case deb822-stable-alias "$trixie" http://alias.example/debian <<'EOF'
--- debian.sources
Types: deb deb-src
URIs: http://alias.example/debian
Suites: stable stable-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
--- fetched http://alias.example/debian stable
Origin: Debian
Label: Debian
Suite: stable
Codename: trixie
EOF

mirror_case sid-named-unstable "$forky" http://unstable.example/debian <<'EOF'
--- debian.sources
Types: deb
URIs: http://unstable.example/debian
Suites: experimental unstable
Components: main
--- fetched http://unstable.example/debian experimental
Origin: Debian
Label: Debian
Suite: experimental
Codename: rc-buggy
--- fetched http://unstable.example/debian unstable
Origin: Debian
Label: Debian
Suite: unstable
Codename: sid
EOF

mirror_case sid-named-sid "$forky" http://sid.example/debian <<'EOF'
--- sources.list
deb http://sid.example/debian sid main
--- fetched http://sid.example/debian sid
Origin: Debian
Label: Debian
Suite: unstable
Codename: sid
EOF

# The security entry first, as in some images; and unstable beside testing,
# as for pinning: testing's codename is the release's.
mirror_case forky-named-testing "$forky" http://testing.example/debian <<'EOF'
--- debian.sources
Types: deb
URIs: http://security.example/debian-security
Suites: testing-security
Components: main

Types: deb
URIs: http://unstable.example/debian
Suites: unstable
Components: main

Types: deb
URIs: http://testing.example/debian
Suites: testing testing-updates
Components: main
--- fetched http://security.example/debian-security testing-security
Origin: Debian
Label: Debian-Security
Suite: testing-security
Codename: forky-security
--- fetched http://unstable.example/debian unstable
Origin: Debian
Label: Debian
Suite: unstable
Codename: sid
--- fetched http://testing.example/debian testing
Origin: Debian
Label: Debian
Suite: testing
Codename: forky
EOF

# stable has moved on to the next release: the archive's codename decides,
# not the name the source gives the suite.
mirror_case codename-wins-over-alias "$bookworm" http://codename.example/debian <<'EOF'
--- sources.list
deb http://alias.example/debian stable main
deb http://codename.example/debian bookworm main
--- fetched http://alias.example/debian stable
Origin: Debian
Label: Debian
Suite: stable
Codename: trixie
--- fetched http://codename.example/debian bookworm
Origin: Debian
Label: Debian
Suite: oldstable
Codename: bookworm
EOF

mirror_case other-origin-ignored "$bookworm" http://mirror.example/debian <<'EOF'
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
--- fetched http://vendor.example/apt bookworm
Origin: Vendor
Label: Debian
Suite: bookworm
Codename: bookworm
--- fetched http://mirror.example/debian bookworm
Origin: Debian
Label: Debian
Suite: oldstable
Codename: bookworm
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
--- fetched http://disabled.example/debian trixie
Origin: Debian
Label: Debian
Suite: stable
Codename: trixie
--- fetched http://enabled.example/debian trixie
Origin: Debian
Label: Debian
Suite: stable
Codename: trixie
EOF

mirror_case one-line-options "$bookworm" http://options.example/debian <<'EOF'
--- sources.list
deb [signed-by=/usr/share/keyrings/vendor.gpg] http://vendor.example/debian bookworm main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://options.example/debian bookworm main
deb [arch=amd64] http://later.example/debian bookworm main
--- fetched http://vendor.example/debian bookworm
Origin: Vendor
Label: Vendor
Suite: bookworm
Codename: bookworm
--- fetched http://options.example/debian bookworm
Origin: Debian
Label: Debian
Suite: oldstable
Codename: bookworm
--- fetched http://later.example/debian bookworm
Origin: Debian
Label: Debian
Suite: oldstable
Codename: bookworm
EOF

# A snapshot of unstable, as some images' sources name it.
mirror_case snapshot "$forky" http://snapshot.example/archive/debian/20250520T000000Z <<'EOF'
--- debian.sources
Types: deb
URIs: http://snapshot.example/archive/debian/20250520T000000Z
Suites: sid
Components: main
Check-Valid-Until: no
--- fetched http://snapshot.example/archive/debian/20250520T000000Z sid
Origin: Debian
Label: Debian
Suite: unstable
Codename: sid
Valid-Until: Tue, 27 May 2025 08:00:00 UTC
EOF

mirror_case backports-not-taken "$bookworm" http://mirror.example/debian <<'EOF'
--- sources.list
deb http://backports.example/debian bookworm-backports main
deb http://mirror.example/debian bookworm main
--- fetched http://backports.example/debian bookworm-backports
Origin: Debian Backports
Label: Debian Backports
Suite: oldstable-backports
Codename: bookworm-backports
--- fetched http://mirror.example/debian bookworm
Origin: Debian
Label: Debian
Suite: oldstable
Codename: bookworm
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
--- fetched http://security.example/debian-security bookworm-security
Origin: Debian
Label: Debian-Security
Suite: oldstable-security
Codename: bookworm-security
--- fetched http://vendor.example/apt nodistro
Origin: Vendor
Label: Vendor
Suite: nodistro
Codename: nodistro
EOF

# apt-get update has not run yet (a fresh image): apt knows no archive.
mirror_case not-fetched "$bookworm" "error: run apt-get update" <<'EOF'
--- sources.list
deb http://mirror.example/debian bookworm main
EOF

mirror_case not-debian "ID=ubuntu;VERSION_CODENAME=noble" "error: HALVORINDE_DEBIAN_MIRROR" <<'EOF'
--- sources.list
deb http://ubuntu.example/ubuntu noble main
--- fetched http://ubuntu.example/ubuntu noble
Origin: Ubuntu
Label: Ubuntu
Suite: noble
Codename: noble
EOF

# index_case NAME SUITE EXPECTED-LINE < INDEX: the source line a root of
# SUITE gets from a mirror with this Release file, or "error" for a refusal.
index_case() {
    local name="$1" suite="$2" expected="$3" out status=0
    cat >"$work/$name.Release"
    # shellcheck disable=SC2310 # release_source_line returns each of its failures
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
    # shellcheck disable=SC2310 # source_date_epoch returns each of its failures
    out="$(SOURCE_DATE_EPOCH="$3" source_date_epoch "$2" 2>&1)" || status=$?
    [[ $status -eq 0 && $out == "$4" ]] || fail "$1: expected $4, got status $status: $out"
}
epoch_case set-by-the-caller "$epochs/clone" 1234567890 1234567890
epoch_case git-clone "$epochs/clone" "" 1600000000
epoch_case source-release-in-another-clone "$epochs/clone/build/unpacked" "" 1500000000
epoch_case copy-takes-the-changelog "$epochs/copy" "" 1258236800

# A machine that lacks one package, with apt stubbed: which options the
# install gets, with and without a terminal (from script(1)) and in CI. A
# user who is not root reaches the stub through a sudo that runs it as is.
stubs="$work/stubs"
mkdir -p "$stubs"
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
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
