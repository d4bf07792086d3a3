#!/usr/bin/env bash
# Run as the first process of a new user, mount and PID namespace (unshare
# --user --map-root-user): registers the static emulator QEMU for the
# architecture whose ELF header MAGIC and MASK match (a binfmt_misc "M"
# line's fields) with the namespace's own binfmt_misc instance, which no
# other process sees; mounts /proc, /dev and a fresh /tmp in CHROOT, and
# runs COMMAND there (in an IPC namespace of its own, as the other roots), so that every program it starts, and each of theirs,
# is CHROOT's, run under QEMU. The interpreter is opened at registration
# (flag F), so it need not be inside CHROOT. /dev is the root's own (dev.sh). The mounts and the handler end
# with the namespace.
# Usage: buildd-tests.sh CHROOT QEMU MAGIC MASK COMMAND...
set -euo pipefail
r="$1" qemu="$2" magic="$3" mask="$4"
shift 4
# No emulator (QEMU "") for programs this machine's kernel runs itself.
if [[ -n $qemu ]]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    printf ':buildd-tests:M::%s:%s:%s:F\n' "$magic" "$mask" "$qemu" >/proc/sys/fs/binfmt_misc/register
fi
mount -t proc proc "$r/proc"
"$(dirname "${BASH_SOURCE[0]}")/dev.sh" "$r"
mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
exec unshare --ipc chroot "$r" "$@"
