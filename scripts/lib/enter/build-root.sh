#!/usr/bin/env bash
# Run by in_debian_root (debian_build.sh) as the first process of a private
# mount and PID namespace: mounts /proc, a /dev of its own (dev.sh), a fresh
# /tmp, the sources (read-only, at /src/halvorinde-VERSION) and the output
# folder (/out) in the build root CHROOT, then runs COMMAND in it, in an IPC
# namespace of its own too (System V's shared memory and semaphores). The
# mounts end with the namespace.
# Usage: build-root.sh CHROOT SOURCES OUT VERSION COMMAND...
set -euo pipefail
r="$1" src="$2" out="$3" version="$4"
shift 4
mount -t proc proc "$r/proc"
"$(dirname "${BASH_SOURCE[0]}")/dev.sh" "$r"
mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
mount --bind -o ro "$src" "$r/src/halvorinde-$version"
mount --bind "$out" "$r/out"
exec unshare --ipc chroot "$r" "$@"
