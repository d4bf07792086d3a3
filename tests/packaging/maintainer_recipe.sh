#!/usr/bin/env bash
# Runs the maintainer's recipe as docs/packaging.md writes it, in a clean
# clone of SOURCE_DIR (with the work tree's uncommitted changes): the
# upstream tarball under the source package's name, then the source package
# made from the git tree with dpkg-source -b. The source package must then
# unpack to git's debian/ and the tarball's tree, whose
# packaging/source-date-epoch holds the commit's time.
# Usage: maintainer_recipe.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir="$1" work="$2"

# The first sh block after the recipe's heading.
recipe="$(awk -v fence='```' '/^\*\*As a maintainer\*\*/ { found = 1 }
    found && $0 == fence "sh" { inside = 1; next } inside && $0 == fence { exit } inside' \
    "$source_dir/docs/packaging.md")"
tarball_step="$(grep -m1 '^scripts/source-release ' <<<"$recipe")" ||
    { echo "FAIL: docs/packaging.md's recipe has no scripts/source-release line" >&2; exit 1; }
grep -q '^dpkg-source -b \. ' <<<"$recipe" ||
    { echo "FAIL: docs/packaging.md's recipe has no dpkg-source -b . step" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# The sources may be another user's (the suite run by one user on root's
# clone), which git reads only where its own configuration says so.
export GIT_CONFIG_GLOBAL="$work/gitconfig"
git config --global safe.directory '*'
clone="$work/halvorinde"
git clone -q "$source_dir" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$source_dir" rev-parse HEAD)"
git -C "$source_dir" diff --binary HEAD >"$work/uncommitted.diff"
[[ ! -s $work/uncommitted.diff ]] || git -C "$clone" apply "$work/uncommitted.diff"

echo "== $tarball_step"
(cd "$clone" && bash -euo pipefail -c "$tarball_step")
echo "== dpkg-source -b ."
(cd "$clone" && dpkg-source -b .)

version="$(dpkg-parsechangelog -l "$clone/debian/changelog" -S Version)"
unpacked="$work/unpacked"
dpkg-source -x "$work/halvorinde_$version.dsc" "$unpacked" >/dev/null
failures=0
if [[ -e $unpacked/debian/patches ]]; then
    echo "FAIL: the source package patches the upstream tarball: $(ls "$unpacked/debian/patches")"
    failures=$((failures + 1))
fi
if ! diff -r "$clone/debian" "$unpacked/debian"; then
    echo "FAIL: the source package's debian/ is not the git tree's"
    failures=$((failures + 1))
fi
stamp="$(cat "$unpacked/packaging/source-date-epoch")"
commit_time="$(git -C "$clone" log -1 --format=%ct HEAD)"
if [[ $stamp != "$commit_time" ]]; then
    echo "FAIL: the source package's packaging/source-date-epoch is '$stamp', not the commit's time $commit_time"
    failures=$((failures + 1))
fi
rm -rf "$work"
[[ $failures -eq 0 ]] && echo "The recipe made the source package; it holds git's debian/ and the commit's time"
