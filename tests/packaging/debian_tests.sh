# shellcheck shell=bash
# Sourced by the autopkgtest checks: what debian/tests/control names, and
# the test files it does not name, so that a check passes only when every
# test the package has ran.

# debian_tests TESTS_DIR: one line per test of TESTS_DIR/control: NAME,
# RESTRICTIONS and COMMAND apart by the unit separator (a tab would merge
# empty fields), COMMAND empty for a test that is a file of its own.
debian_tests() {
    awk 'BEGIN { RS = ""; FS = "\n" }
    {
        restrictions = ""; field = ""
        for (i = 1; i <= NF; i++) {
            line = $i
            if (line ~ /^#/) continue
            if (line ~ /^[ \t]/) { value[field] = value[field] " " line; continue }
            field = tolower(substr(line, 1, index(line, ":") - 1))
            value[field] = substr(line, index(line, ":") + 1)
        }
        restrictions = value["restrictions"]; gsub(/,/, " ", restrictions)
        if ("test-command" in value) {
            printf "command-%d\037%s\037%s\n", NR, restrictions, value["test-command"]
        } else {
            n = split(value["tests"], name, /[ \t,]+/)
            for (t = 1; t <= n; t++) if (name[t] != "") printf "%s\037%s\037\n", name[t], restrictions
        }
        delete value
    }' "$1/control"
}

# unnamed_test_files TESTS_DIR: the files in TESTS_DIR, but control, that
# control names as no test, one a line.
unnamed_test_files() {
    local names file
    names=" $(debian_tests "$1" | cut -d $'\037' -f 1 | tr '\n' ' ') "
    for file in "$1"/*; do
        file="${file##*/}"
        [[ $file == control || $names == *" $file "* ]] || echo "$file"
    done
}
