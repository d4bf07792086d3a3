#!/usr/bin/env bash
# Two roots entered at once through each of scripts/lib/enter/'s scripts
# stay apart: both make the same names in /dev/shm, /tmp and /dev, the second
# while the first still holds them, and both succeed; and none of it reaches
# this machine. Roots in PID namespaces of their own give the same work the
# same process ids, and programs name what they leave there by them
# (faketime's semaphore in /dev/shm): shared, the second root's fails. The
# roots hold a copy of this machine's sh and sleep. Needs root (through sudo
# for a user).
# Usage: roots_apart_test.sh ENTER_DIR WORK_DIR
set -euo pipefail
if [[ $EUID -ne 0 ]]; then
    exec sudo -n "$0" "$@"
fi
enter="$(cd "$1" && pwd)"
work="$(mkdir -p "$2" && cd "$2" && pwd)"
# shellcheck source=../shell_check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../shell_check.sh"
# One name for both roots, another for each run of the test.
name="$(mktemp -u halvorinde-apart.XXXXXXXX)"
places=(/dev/shm /tmp /dev)

# What a root that shares them leaves on this machine goes; WORK_DIR too,
# never through a mount that is somehow still there.
clean_up() {
    local place
    for place in "${places[@]}"; do
        rm -f "${place:?}/$name"
    done
    if findmnt -rn -o TARGET | grep -qF "$work/"; then
        echo "Still mounted under $work; not removing it." >&2
        return
    fi
    rm -rf --one-file-system "$work"
}
trap clean_up EXIT

# A root of this machine's sh and sleep, with the libraries they load, and
# what the enter scripts mount on. /apart.sh is what each root runs.
r="$work/root"
rm -rf --one-file-system "$work"
mkdir -p "$r/usr" "$r/proc" "$r/dev" "$r/sys" "$r/tmp" "$r/src/halvorinde-0" "$r/out"
for dir in bin sbin lib lib32 lib64 libx32; do
    [[ ! -L /$dir ]] || ln -s "$(readlink "/$dir")" "$r/$dir"
done
# copy_in FILE: FILE at its path in the root, and what it links to.
copy_in() {
    local dir real
    dir="$(realpath "$(dirname "$1")")" real="$(realpath "$1")"
    mkdir -p "$r$dir" "$r${real%/*}"
    cp -P "$1" "$r$dir/"
    cp "$real" "$r$real"
}
for program in sh sleep; do
    path="$(command -v "$program")"
    for file in "$path" $(ldd "$path" | grep -o '/[^ ]*'); do
        copy_in "$file"
    done
done
# apart.sh ROLE SHARED NAME: makes NAME in each place, failing where it is
# there already; the second root (ROLE second) once the first has made its
# own, which it holds until the second is done. SHARED is a folder both
# roots see.
cat >"$r/apart.sh" <<'SCRIPT'
role="$1" shared="$2" name="$3"
wait_for() {
    i=0
    while [ ! -e "$1" ] && [ "$i" -lt 600 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}
[ "$role" = first ] || wait_for "$shared/first"
set -C
status=0
for place in /dev/shm /tmp /dev; do
    if ! true >"$place/$name"; then
        echo "the $role root found $place/$name made already"
        status=1
    fi
done
: >"$shared/$role"
[ "$role" = second ] || wait_for "$shared/second"
exit "$status"
SCRIPT

# In a chroot (scripts/test-release's, private already) the propagation of /
# cannot be changed, and is left as it is.
propagation=private
unshare --mount --propagation private true 2>/dev/null || propagation=unchanged

# enter SCRIPT ROLE SHARED ARGS...: a root entered through SCRIPT with
# ARGS, running apart.sh ROLE SHARED, in namespaces of its own as the
# commands make them; its log in WORK_DIR/ROLE.log.
enter() {
    unshare --mount --propagation "$propagation" --pid --fork --kill-child \
        bash "$enter/$1" "${@:4}" sh /apart.sh "$2" "$3" "$name" >"$work/$2.log" 2>&1
}

# Each enter script, its arguments but the command, and the folder both of
# its roots see.
cases=(
    "build-root.sh|$r $work/sources $work/out 0|/out"
    "release-root.sh|$r $work/kept|/root/.cache/halvorinde"
)
for case in "${cases[@]}"; do
    IFS='|' read -r script args shared <<<"$case"
    read -ra args <<<"$args"
    mkdir -p "$work/sources" "$work/out" "$work/kept"
    rm -f "$work/out"/* "$work/kept"/*
    declare -A started=()
    for role in first second; do
        enter "$script" "$role" "$shared" "${args[@]}" &
        started[$role]=$!
    done
    for role in first second; do
        wait "${started[$role]}" || fail "$script: the $role of two roots at once failed: $(cat "$work/$role.log")"
    done
    for place in "${places[@]}"; do
        [[ ! -e $place/$name ]] || fail "$script: a root's $place/$name is on this machine"
        rm -f "${place:?}/$name"
    done
done
end_of_cases
