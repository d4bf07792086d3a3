#!/usr/bin/env bash
# Runs the Debian package's autopkgtests (debian/tests) with autopkgtest on
# the packages that scripts/package last built for this machine, in a fresh
# root of its release (debian_autopkgtest), and fails unless every test of
# debian/tests ran and passed: each file there named in its control, and
# each test the control names passed by autopkgtest's summary. Making the
# root needs root (through sudo for a user).
# Usage: autopkgtest.sh SOURCE_DIR
set -euo pipefail
if [[ $EUID -ne 0 ]]; then
    exec sudo -n --preserve-env=HALVORINDE_DEBIAN_MIRROR "$0" "$@"
fi
# shellcheck source=../../scripts/lib/setup.sh
source "$1/scripts/lib/setup.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$1/scripts/lib/debian_build.sh"
# shellcheck source=debian_tests.sh
source "$(dirname "${BASH_SOURCE[0]}")/debian_tests.sh"
tests_dir="$1/debian/tests"
unnamed="$(unnamed_test_files "$tests_dir")"
[[ -z $unnamed ]] || { echo "FAIL: $tests_dir/control names no test for: $unnamed"; exit 1; }

status=0
# shellcheck disable=SC2310 # debian_autopkgtest returns each of its failures
debian_autopkgtest "$1" || status=$?
summary="$1/build/package/$(release_name)/autopkgtest-summary"
echo "autopkgtest's summary:"
cat "$summary" 2>/dev/null || echo "(none)"
failures=0
while IFS=$'\037' read -r name _ _; do
    # autopkgtest names a Test-Command stanza commandN.
    [[ $name != command-* ]] || name="command${name#command-}"
    if ! grep -Eq "^$name +PASS( |$)" "$summary" 2>/dev/null; then
        echo "FAIL: the autopkgtest $name did not pass"
        failures=$((failures + 1))
    fi
done < <(debian_tests "$tests_dir")
[[ $failures -eq 0 && $status -eq 0 ]]
