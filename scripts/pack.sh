#!/usr/bin/env bash
# Packs a build folder with CPack (extra arguments go to cpack) and prints
# the package's path. Every file in it carries the time of the last commit
# (SOURCE_DATE_EPOCH, unless one is set), so that two builds of one commit
# give the same bytes; and the mode a system needs, whatever the umask of
# the one who packs (scripts/check_modes.sh checks every entry).
# Usage: pack.sh BUILD-FOLDER [CPACK-ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || stat -c %Y "$root/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH
# The folders CPack makes on the way take the umask: under 077 they were
# 0700, and the tarball's /usr with them.
umask 022
cd "$build"
rm -f ./*.deb ./*.tar.gz ./*.zip
log=$(mktemp)
trap 'rm -rf "$log" "$log.tree"' EXIT
cpack "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "pack: $build FAILED" >&2; exit 1; }
# A tarball unpacked into / must leave /usr and /usr/local as they are: it
# holds no entry for either (their mode and time would be the tarball's).
# It is packed again from its own files, in name order, each with the
# commit's time and root's numeric owner (tar --delete would corrupt it).
for made in "$PWD"/*.tar.gz; do
  [ -e "$made" ] || continue
  rm -rf "$log.tree"
  mkdir "$log.tree"
  tar -C "$log.tree" -xzf "$made"
  (cd "$log.tree" && find . -mindepth 1 ! -path ./usr ! -path ./usr/local -printf '%P\0' | sort -z |
    tar --null --no-recursion --files-from=- --format=gnu --numeric-owner --owner=0 --group=0 \
      --mtime="@$SOURCE_DATE_EPOCH" -cf - | gzip -9n) >"$made"
  rm -rf "$log.tree"
done
made=()
for file in "$PWD"/*.deb "$PWD"/*.tar.gz "$PWD"/*.zip; do
  [ -e "$file" ] && made+=("$file")
done
bash "$root/scripts/check_modes.sh" "${made[@]}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
printf '%s\n' "${made[@]}"
