# shellcheck shell=bash
# Sourced by scripts/fuzz: replays a corpus of samples through programs and
# counts what really ran, so that a corpus the run cannot see, a sample it
# cannot read or a program that does not start fails the replay instead of
# passing as a status of 1.

# replay_corpus LABEL CORPUS RUNNER DESCRIBER PROGRAM...: runs every sample
# in the folder CORPUS through every PROGRAM, as `RUNNER PROGRAM SAMPLE
# STDERR` (RUNNER runs one sample and returns the program's status, its
# standard error in the file STDERR); `DESCRIBER PROGRAM SAMPLE` prints what
# a failed sample stands for. A run passes when the program ends by itself,
# on no signal, with status 0 or 1. It fails when a sample is not a readable
# file, a program is not executable or does not start (status 126 or 127),
# or when fewer runs were made than CORPUS holds samples times programs;
# then replay_corpus returns 1. Prints one summary line starting with LABEL.
replay_corpus() {
    local label="$1" corpus="$2" runner="$3" describer="$4"
    shift 4
    local programs=("$@") samples=() sample program status passed=0 failed=0 replayed=0
    if [[ ! -d $corpus || ! -r $corpus || ! -x $corpus ]]; then
        echo "$label: the corpus $corpus cannot be read" >&2
        return 1
    fi
    mapfile -d '' -t samples < <(find "$corpus" -mindepth 1 -maxdepth 1 -print0 | sort -z)
    local expected=$((${#samples[@]} * ${#programs[@]}))
    local stderr_file
    stderr_file="$(mktemp)"
    for program in "${programs[@]}"; do
        if [[ ! -f $program || ! -x $program ]]; then
            echo "FAILED: $program is not an executable file" >&2
            failed=$((failed + ${#samples[@]}))
            continue
        fi
        for sample in "${samples[@]}"; do
            if [[ ! -f $sample || ! -r $sample ]]; then
                failed=$((failed + 1))
                echo "FAILED: the sample $sample is not a readable file" >&2
                continue
            fi
            status=0
            "$runner" "$program" "$sample" "$stderr_file" || status=$?
            [[ $status -eq 126 || $status -eq 127 ]] || replayed=$((replayed + 1))
            if [[ $status -eq 0 || $status -eq 1 ]]; then
                passed=$((passed + 1))
                continue
            fi
            failed=$((failed + 1))
            case $status in
            126 | 127) echo "FAILED: $program did not start (status $status)" >&2 ;;
            *) echo "FAILED (status $status): $("$describer" "$program" "$sample")" >&2 ;;
            esac
            sed 's/^/    /' "$stderr_file" >&2
        done
    done
    rm -f "$stderr_file"
    echo "$label: $passed passed, $failed failed, of ${#samples[@]} samples through ${#programs[@]} programs"
    if [[ $expected -eq 0 ]]; then
        echo "$label: the corpus $corpus holds no samples" >&2
        return 1
    fi
    if [[ $replayed -lt $expected ]]; then
        echo "$label: replayed $replayed of the $expected runs the corpus holds" >&2
        return 1
    fi
    [[ $failed -eq 0 ]]
}
