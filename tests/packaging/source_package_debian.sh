#!/usr/bin/env bash
# The source package DSC that scripts/package made carries debian/ exactly
# as git tracks it in SOURCE_DIR (the work tree's uncommitted changes to
# tracked files included, as scripts/package takes them, with the modes a
# umask of 022 gives, as on the build daemons): the same files,
# bytes and modes, and no patch to the upstream tarball.
# Usage: source_package_debian.sh SOURCE_DIR DSC WORK_DIR
set -euo pipefail
source_dir="$1" dsc="$2" work="$3"
# shellcheck source=../../scripts/lib/setup.sh
source "$source_dir/scripts/lib/setup.sh"

rm -rf "$work"
mkdir -p "$work/git" "$work/package"
# The sources may be another user's (the suite run by one user on root's
# clone), which git reads only where its own configuration says so.
export GIT_CONFIG_GLOBAL="$work/gitconfig"
git config --global safe.directory '*'
git_in "$source_dir" -c tar.umask=0022 archive --format=tar "$(tracked_commit "$source_dir" 2>/dev/null)" -- debian |
    tar -xf - -C "$work/git"
debian_tar="$(dirname "$dsc")/$(awk '$NF ~ /\.debian\.tar\./ { print $NF; exit }' "$dsc")"
[[ -f $debian_tar ]] || { echo "FAIL: $dsc names no debian tarball beside it" >&2; exit 1; }
tar -xf "$debian_tar" -C "$work/package"

# listing DIR: each file and folder under DIR with its type and mode.
listing() {
    (cd "$1" && find debian -printf '%y %m %p\n' | LC_ALL=C sort)
}
failures=0
# shellcheck disable=SC2310 # listing fails only where its folder is gone, which diff then shows
if ! diff -u <(listing "$work/git") <(listing "$work/package"); then
    echo "FAIL: ${debian_tar##*/} holds other files or modes than git's debian/ (- git, + the source package)"
    failures=$((failures + 1))
fi
if ! diff -r "$work/git/debian" "$work/package/debian"; then
    echo "FAIL: ${debian_tar##*/}'s files differ from git's debian/"
    failures=$((failures + 1))
fi
rm -rf "$work"
[[ $failures -eq 0 ]] && echo "${debian_tar##*/} is git's debian/: the same files, bytes and modes"
