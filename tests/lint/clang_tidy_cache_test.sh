#!/usr/bin/env bash
# The clang-tidy result cache (clang_tidy_cached.py) on a made-up project and
# a clang-tidy that only counts its runs: a clean result is taken again, from
# a clone at another path too; a change to anything clang-tidy reads (a
# header, a comment, the configuration) runs it again; a finding is never
# kept; a cache that cannot be written keeps nothing and fails nothing. The
# preprocessing is the real clang's, of the real clang-tidy's version.
# Usage: clang_tidy_cache_test.sh CLANG_TIDY PYTHON
set -euo pipefail
real_tidy="$1" python="$2"
cached="$(dirname "${BASH_SOURCE[0]}")/clang_tidy_cached.py"
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HALVORINDE_LINT_CACHE="$work/cache"

# A clang-tidy that gives the real one's version, notes each run and finds
# whatever says FINDING.
cat >"$work/clang-tidy" <<EOF
#!/usr/bin/env bash
if [[ \$1 == --version ]]; then exec "$real_tidy" --version; fi
echo run >>"$work/runs"
source="\${*: -1}"
if cat "\$source" "\$(dirname "\$source")"/*.h | grep -q FINDING; then
    echo "\$source:1:1: warning: a finding [made-up-check]"
fi
EOF
chmod +x "$work/clang-tidy"

# project DIR: a source, its header and their compile database in DIR.
project() {
    mkdir -p "$1/src" "$1/build"
    printf '#pragma once\nint twice(int value);\n' >"$1/src/a.h"
    printf '#include "a.h"\nint twice(int value) { return 2 * value; }\n' >"$1/src/a.cpp"
    printf '[{"directory": "%s", "command": "c++ -I%s/src -O2 -c %s/src/a.cpp -o a.o", "file": "%s/src/a.cpp"}]\n' \
        "$1/build" "$1" "$1" "$1" >"$1/build/compile_commands.json"
}

# check_case NAME DIR RUNS: the cached check on DIR's source passes, and
# clang-tidy has run RUNS times in all by then.
check_case() {
    local output status=0 runs
    output="$("$python" "$cached" "$work/clang-tidy" "$2/build" "$2" "$2/src/a.cpp" 2>&1)" || status=$?
    runs="$(wc -l <"$work/runs" 2>/dev/null || echo 0)"
    [[ $status -eq 0 ]] || fail "$1: exited $status: $output"
    [[ $runs -eq $3 ]] || fail "$1: clang-tidy ran $runs times in all, not $3"
    last_output="$output"
}

if ! command -v "clang++-$("$real_tidy" --version | sed -n 's/.*LLVM version \([0-9]*\).*/\1/p')" >/dev/null; then
    echo "No clang++ of clang-tidy's version: the cache would not be used"
    exit 77
fi

project "$work/first"
check_case "a first check" "$work/first" 1
check_case "the same sources again" "$work/first" 1
[[ $last_output == *"found nothing in this translation unit before"* ]] ||
    fail "a result taken again says nothing of it: $last_output"
project "$work/elsewhere/second"
check_case "the same sources in a clone at another path" "$work/elsewhere/second" 1

echo 'int thrice(int value);' >>"$work/first/src/a.h"
check_case "a header changed" "$work/first" 2
sed -i 's|return 2 \* value;|return 2 * value; // NOLINT|' "$work/first/src/a.cpp"
check_case "only a comment changed" "$work/first" 3
printf 'Checks: "-*,bugprone-*"\n' >"$work/first/.clang-tidy"
check_case "the configuration changed" "$work/first" 4
check_case "all as the last check" "$work/first" 4

# A cache folder that cannot be made (a file is in its way, as /nonexistent
# is for a user who is not root): the check still passes, and keeps nothing.
: >"$work/not-a-folder"
HALVORINDE_LINT_CACHE="$work/not-a-folder/cache" check_case "a cache that cannot be written" "$work/first" 5
HALVORINDE_LINT_CACHE="$work/not-a-folder/cache" check_case "that cache again" "$work/first" 6

echo '// FINDING' >>"$work/first/src/a.h"
check_case "a finding" "$work/first" 7
check_case "the same finding again" "$work/first" 8
[[ $last_output == *"warning: a finding"* ]] || fail "a finding checked again is not shown: $last_output"
end_of_cases
