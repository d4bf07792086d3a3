# shellcheck shell=bash
# What the shell tests share, sourced by each: fail counts a failed case and
# goes on to the next; end_of_cases ends the script, failing on any.

failures=0

# fail MESSAGE...: names a failed case on stdout.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# end_of_cases: exits 1 with the number of failed cases, or says all passed.
end_of_cases() {
    if [[ $failures -ne 0 ]]; then
        echo "$failures case(s) failed"
        exit 1
    fi
    echo "All cases passed"
}
