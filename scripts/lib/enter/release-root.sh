#!/usr/bin/env bash
# Run by scripts/test-release as the first process of a private mount and
# PID namespace: mounts the release root CHROOT on itself, so that the
# builds inside, which make mount namespaces of their own, can make its
# mounts private; then /proc, /dev, /sys and a fresh /tmp in it; then runs
# COMMAND in it. The mounts end with the namespace.
# Usage: release-root.sh CHROOT COMMAND...
set -euo pipefail
r="$1"
shift
mount --bind "$r" "$r"
mount -t proc proc "$r/proc"
mount --rbind /dev "$r/dev"
mount --rbind /sys "$r/sys"
mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
exec chroot "$r" "$@"
