#!/usr/bin/env bash
# Run by scripts/test-release as the first process of a private mount and
# PID namespace: mounts the release root CHROOT on itself, so that the
# builds inside, which make mount namespaces of their own, can make its
# mounts private; then /proc, a /dev of its own (dev.sh), /sys and a fresh
# /tmp in it, and this machine's folder KEPT (unless "") at the root's
# /root/.cache/halvorinde, what the suite keeps between runs; then runs
# COMMAND in it, in an IPC namespace of its own too. The mounts end with the
# namespace.
# Usage: release-root.sh CHROOT KEPT COMMAND...
set -euo pipefail
r="$1" kept="$2"
shift 2
mount --bind "$r" "$r"
mount -t proc proc "$r/proc"
"$(dirname "${BASH_SOURCE[0]}")/dev.sh" "$r"
mount --rbind /sys "$r/sys"
mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
if [[ -n $kept ]]; then
    mkdir -p "$r/root/.cache/halvorinde"
    mount --bind "$kept" "$r/root/.cache/halvorinde"
fi
exec unshare --ipc chroot "$r" "$@"
