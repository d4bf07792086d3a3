#!/usr/bin/env bash
# Checks scripts/lib/buildd_tests.sh on made-up runs: what the build
# daemon's root is given from debian/control; the binfmt fields taken from
# qemu-user-static's files, and none for an architecture it leaves to the
# kernel; and what buildd_result makes of a run: passed only when the log
# shows both test programs' tests all passed, qemu's fault taken only on
# mips64el and only while its Xvfb dies of it, and every other outcome a
# failure.
# Usage: buildd_result_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
# shellcheck source=../../scripts/lib/setup.sh
source "$source_dir/scripts/lib/setup.sh"
# shellcheck source=../../scripts/lib/architectures.sh
source "$source_dir/scripts/lib/architectures.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$source_dir/scripts/lib/debian_build.sh"
# shellcheck source=../../scripts/lib/buildd_tests.sh
source "$source_dir/scripts/lib/buildd_tests.sh"
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The root's packages: every Build-Depends by name, debhelper for its
# compat, no profile or version, and the essential tools the step uses.
packages=" $(buildd_root_packages "$source_dir" | tr '\n' ' ')"
for wanted in cmake xvfb libgl1-mesa-dri libgtest-dev debhelper dash coreutils grep libc-bin; do
    [[ $packages == *" $wanted "* ]] || fail "the buildd root lacks $wanted: $packages"
done
[[ $packages != *"<"* && $packages != *"("* && $packages != *"debhelper-compat"* ]] ||
    fail "the buildd root's packages keep a profile, a version or debhelper-compat: $packages"

mkdir -p "$work/qemu/usr/lib/binfmt.d"
printf '%s\n' ':qemu-s390x:M::\x7f\x45\x4c\x46\x02\x02:\xff\xff\xff\xff\xff\xfe:/usr/libexec/qemu-binfmt/s390x-binfmt-P:OPF' \
    >"$work/qemu/usr/lib/binfmt.d/qemu-s390x.conf"
expected="$(printf '%s\t%s\t%s' '\x7f\x45\x4c\x46\x02\x02' '\xff\xff\xff\xff\xff\xfe' "$work/qemu/usr/bin/qemu-s390x-static")"
# shellcheck disable=SC2310 # binfmt_fields returns each of its failures
[[ "$(binfmt_fields "$work/qemu" s390x)" == "$expected" ]] || fail "s390x's binfmt fields: $(binfmt_fields "$work/qemu" s390x)"
# shellcheck disable=SC2310 # binfmt_fields returns each of its failures
[[ "$(binfmt_fields "$work/qemu" i386)" == $'\t\t' ]] || fail "i386 got an emulator: $(binfmt_fields "$work/qemu" i386)"

# A log as dh_auto_test writes it, with the test lines of PROGRAMS, each
# test passed, and the summary line SUMMARY.
write_log() {
    local summary="$1" number=0 program
    shift
    echo "   dh_auto_test -O--buildsystem=cmake"
    printf '\tcd obj-s390x-linux-gnu && make -j2 test ARGS\\+=--verbose ARGS\\+=-j2\n'
    for program in "$@"; do
        number=$((number + 1))
        echo "$number: Test command: /build/h/obj/tests/package_build/$program \"--gtest_filter=A.B$number\""
        echo "$number/$# Test #$number: A.B$number ......   Passed    1.00 sec"
    done
    printf '\n%s\n' "$summary"
    echo "   create-stamp debian/debhelper-build-stamp"
}

# result_case NAME ARCH XVFB_DIES STEP_STATUS EXPECTED_KIND RAN < LOG:
# buildd_result's kind of line for ARCH when Xvfb dies (yes/no) and the
# test step ends with STEP_STATUS writing LOG; RAN says whether the test
# step must have run (yes/no).
result_case() {
    local name="$1" arch="$2" kind
    cat >"$work/log"
    : >"$work/ran"
    # shellcheck disable=SC2317 # called by buildd_result
    xvfb_dies_under_qemu() { [[ $xvfb_dies == yes ]]; }
    # shellcheck disable=SC2317 # called by buildd_result
    run_buildd_tests() { echo yes >"$work/ran" && cp "$work/log" "$4" && return "$step_status"; }
    xvfb_dies="$3" step_status="$4"
    kind="$(buildd_result "$work/root" "$arch" "$work/tree.tar" 2>/dev/null | cut -f1)"
    [[ $kind == "$5" ]] || fail "$name: expected '$5', got '$kind'"
    [[ "$(cat "$work/ran")" == "${6/no/}" ]] || fail "$name: the test step ran: '$(cat "$work/ran")', expected $6"
}
mkdir -p "$work/root/tests/packaging"
cp "$source_dir/tests/packaging/build_ran_tests.cmake" "$work/root/tests/packaging/"
both=(halvorinde_package_build_tests halvorinde_package_build_handler_tests)
result_case "all passed" s390x no 0 buildd-passed yes \
    < <(write_log "100% tests passed, 0 tests failed out of 2" "${both[@]}")
result_case "all passed, its Xvfb fault there or not" s390x yes 0 buildd-passed yes \
    < <(write_log "100% tests passed, 0 tests failed out of 2" "${both[@]}")
result_case "a failed test" s390x no 2 failed yes \
    < <(write_log "50% tests passed, 1 tests failed out of 2" "${both[@]}")
result_case "one test program left out" armel no 0 failed yes \
    < <(write_log "100% tests passed, 0 tests failed out of 1" halvorinde_package_build_tests)
result_case "the tests switched off" ppc64el no 0 failed yes \
    < <(printf '   dh_auto_test -O--buildsystem=cmake\n   create-stamp debian/debhelper-build-stamp\n')
result_case "mips64el while its Xvfb dies under qemu" mips64el yes 2 qemu-only no \
    < <(write_log "50% tests passed, 1 tests failed out of 2" "${both[@]}")
result_case "mips64el once its Xvfb starts, a failed test" mips64el no 2 failed yes \
    < <(write_log "50% tests passed, 1 tests failed out of 2" "${both[@]}")
result_case "mips64el once its Xvfb starts, all passed" mips64el no 0 buildd-passed yes \
    < <(write_log "100% tests passed, 0 tests failed out of 2" "${both[@]}")
result_case "mipsel is not mips64el" mipsel yes 2 failed yes \
    < <(write_log "50% tests passed, 1 tests failed out of 2" "${both[@]}")
end_of_cases
