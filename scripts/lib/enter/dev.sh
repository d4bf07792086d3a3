#!/usr/bin/env bash
# Run by the enter scripts in a root's private mount namespace: a /dev of the
# root's own in CHROOT, on a tmpfs. Of this machine's device nodes only those
# builds and tests open are bound in; a devpts and a /dev/shm of its own.
# Roots in PID namespaces of their own give the same work the same process
# ids, and programs name what they leave in /dev/shm by theirs (faketime's
# semaphore): with this machine's /dev two roots at once would collide.
# Usage: dev.sh CHROOT
set -euo pipefail
dev="$1/dev"
mount -t tmpfs -o mode=755,nosuid tmpfs "$dev"
for node in null zero full random urandom tty; do
    : >"$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
done
mkdir "$dev/pts" "$dev/shm"
# Its terminals belong to group tty (5), where the namespace has that group:
# a user namespace that maps root alone (the buildd test roots) has not.
pts="newinstance,nosuid,noexec,mode=620,ptmxmode=666"
if awk '$1 <= 5 && 5 < $1 + $3 { found = 1 } END { exit !found }' /proc/self/gid_map; then
    pts+=",gid=5"
fi
mount -t devpts -o "$pts" devpts "$dev/pts"
ln -s pts/ptmx "$dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm"
ln -s /proc/self/fd "$dev/fd"
ln -s /proc/self/fd/0 "$dev/stdin"
ln -s /proc/self/fd/1 "$dev/stdout"
ln -s /proc/self/fd/2 "$dev/stderr"
