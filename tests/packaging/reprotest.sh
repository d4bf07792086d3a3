#!/usr/bin/env bash
# Debian's reprotest on the source package scripts/package made: its binary
# packages built twice in a fresh build root of the release, the second time
# under every variation reprotest can make there (root/reprotest.sh names
# those it cannot), must have the same bytes. Needs root (through sudo for
# a user).
# Usage: reprotest.sh SOURCE_DIR
set -euo pipefail
if [[ $EUID -ne 0 ]]; then
    exec sudo -n --preserve-env=HALVORINDE_DEBIAN_MIRROR "$0" "$@"
fi
root="$1"
# shellcheck source=../../scripts/lib/setup.sh
source "$root/scripts/lib/setup.sh"
# shellcheck source=../../scripts/lib/debian_build.sh
source "$root/scripts/lib/debian_build.sh"
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
chroot="$root/build/package/$(release_name)/reprotest-root"
# faketime for the time variation, locales-all for the locales.
make_fresh_root "$root" "$chroot" buildd reprotest,faketime,locales-all
status=0
# shellcheck disable=SC2310 # in_debian_root returns each of its failures
in_debian_root "$root" "$chroot" bash "/src/halvorinde-$version/tests/packaging/root/reprotest.sh" \
    "/out/halvorinde_$version.dsc" || status=$?
rm -rf --one-file-system "$chroot"
exit "$status"
