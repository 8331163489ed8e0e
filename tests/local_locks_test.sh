#!/usr/bin/env bash
# Boards on FUSE file systems whose locks stay on each machine: every run
# there says so on standard error, and goes on. A real sshfs mount, served
# by a local sftp-server so that no network is needed, under its own name
# and under smbnetfs's; the same board reached past the mount says nothing.
# Usage: local_locks_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/netfs_volume.sh
source "$root/tests/netfs_volume.sh"
sftp_server=/usr/lib/openssh/sftp-server
[ "$(id -u)" -eq 0 ] || netfs_skip "a FUSE mount in a mount namespace of the test's takes root"
[ -c /dev/fuse ] || netfs_skip "this kernel offers no FUSE"
command -v sshfs >/dev/null || netfs_skip "sshfs is not installed (bash scripts/setup.sh netfs)"
[ -x "$sftp_server" ] || netfs_skip "no sftp-server (bash scripts/setup.sh netfs)"
if [ -z "${NETFS_PRIVATE:-}" ]; then
  NETFS_PRIVATE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'umount -l "$work/mount" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/served/board" "$work/mount"
printf '#!/bin/sh\nexec %s -d %s\n' "$sftp_server" "$work/served" >"$work/sftp"
chmod +x "$work/sftp"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# What a run in the folder says on standard error, and its status.
run_in() {
  cp "$root"/examples/board/* "$1"/
  printf '1\r\n' >"$1/pointer.ndx"
  status=0
  (cd "$1" && setsid -w "$program" </dev/null >/dev/null 2>"$work/said") || status=$?
  said=$(cat "$work/said")
}

warning() {
  echo "dictumbox: this board's file system ($1) keeps its locks on each machine;" \
    "runs on other machines are not kept apart"
}

# The name the mount goes by, and the options that give it.
for mount_as in "sshfs|" "smbnetfs|,subtype=smbnetfs"; do
  name=${mount_as%%|*}
  sshfs -o "ssh_command=$work/sftp${mount_as#*|}" any: "$work/mount"
  grep -q " fuse.$name " /proc/self/mountinfo || fail "the mount is not fuse.$name"
  run_in "$work/mount/board"
  [ "$status" -eq 0 ] || fail "$name: the run ended with $status"
  [ "$said" = "$(warning "$name")" ] || fail "$name: the run said '$said'"
  umount "$work/mount"
done

run_in "$work/served/board"
[ "$status" -eq 0 ] || fail "past the mount: the run ended with $status"
[ -z "$said" ] || fail "past the mount: the run said '$said'"

if ((failures > 0)); then
  echo "local locks: $failures failed"
  exit 1
fi
echo "local locks: runs on sshfs and smbnetfs warn that their locks stay on each machine"
