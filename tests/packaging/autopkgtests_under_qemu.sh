#!/usr/bin/env bash
# Runs the source package's autopkgtests (TESTS_DIR, debian/tests) on this
# machine against another architecture's package DEB, installed in ROOT: the
# tests call the programs by name, so PATH starts with a folder of wrappers,
# one per program of the package, that run the installed program under
# qemu-user (QEMU -L ROOT). Each test runs as autopkgtest runs it: from the
# source tree's top (TESTS_DIR/../..), with a fresh AUTOPKGTEST_TMP, failing on a status other than 0 (77 skips it when
# it is skippable) and on any stderr unless it allows stderr.
# LEFT_OUT names tests (comma-separated) that a known fault of this
# architecture's GL stack breaks, which the known-fault tests show instead:
# each is named as not run.
# Usage: autopkgtests_under_qemu.sh TESTS_DIR DEB QEMU ROOT WORK_DIR [LEFT_OUT]
set -euo pipefail
tests_dir="$(cd "$1" && pwd)" deb="$2" qemu="$3" root="$4" work="$5" left_out=",${6:-},"
sources="$(cd "$tests_dir/../.." && pwd)"
rm -rf "$work"
mkdir -p "$work/bin"
while read -r program; do
    printf '#!/bin/sh\nexec %q -L %q %q "$@"\n' "$qemu" "$root" "$root/$program" >"$work/bin/${program##*/}"
    chmod +x "$work/bin/${program##*/}"
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(usr/bin/[^/]\+\)$|\1|p')
[[ -n "$(ls "$work/bin")" ]] || { echo "FAIL: $deb holds no programs in usr/bin"; exit 1; }

# shellcheck source=debian_tests.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian_tests.sh"
unnamed="$(unnamed_test_files "$tests_dir")"
[[ -z $unnamed ]] || { echo "FAIL: $tests_dir/control names no test for: $unnamed"; exit 1; }
tests="$(debian_tests "$tests_dir")"
[[ -n $tests ]] || { echo "FAIL: $tests_dir/control names no test"; exit 1; }

failures=0
while IFS=$'\037' read -r name restrictions command; do
    if [[ $left_out == *",$name,"* ]]; then
        echo "$name: NOT RUN (a known fault of this architecture breaks it)"
        continue
    fi
    tmp="$work/$name"
    mkdir -p "$tmp/tmp" "$tmp/artifacts"
    status=0
    (
        cd "$sources"
        export PATH="$work/bin:$PATH" AUTOPKGTEST_TMP="$tmp/tmp" AUTOPKGTEST_ARTIFACTS="$tmp/artifacts"
        if [[ -n $command ]]; then
            exec bash -ec "$command"
        fi
        exec bash "$tests_dir/$name"
    ) </dev/null >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
    if [[ $status -eq 77 && " $restrictions " == *" skippable "* ]]; then
        echo "$name: SKIP"
    elif [[ $status -ne 0 ]]; then
        echo "FAIL: $name exited $status; stdout and stderr:"
        cat "$tmp/stdout" "$tmp/stderr"
        failures=$((failures + 1))
    elif [[ -s $tmp/stderr && " $restrictions " != *" allow-stderr "* ]]; then
        echo "FAIL: $name wrote to stderr:"
        cat "$tmp/stderr"
        failures=$((failures + 1))
    else
        echo "$name: PASS"
    fi
done <<<"$tests"
[[ $failures -eq 0 ]]
