#!/usr/bin/env bash
# Runs COMMAND with HOME and the XDG folders in a fresh folder of its own,
# removed after, as the test binaries' main gives theirs: for a test that
# runs plain clients from a script, so that none reads the user's settings
# or writes its cache into the user's home, or fails on one that cannot be
# written (HOME=/nonexistent). Exits with COMMAND's status.
# Usage: in_private_home.sh COMMAND...
set -euo pipefail
dir="$(mktemp -d "${TMPDIR:-/tmp}/halvorinde-home-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
    XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir/runtime"
mkdir "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
status=0
"$@" || status=$?
exit "$status"
