#!/usr/bin/env bash
# Packs a build folder with CPack (extra arguments go to cpack) and prints
# the package's path. Every file in it carries the time of the last commit
# (SOURCE_DATE_EPOCH, unless one is set), so that two builds of one commit
# give the same bytes.
# Usage: pack.sh BUILD-FOLDER [CPACK-ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || stat -c %Y "$root/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH
cd "$build"
rm -f ./*.deb ./*.tar.gz ./*.zip
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cpack "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "pack: $build FAILED" >&2; exit 1; }
for made in "$PWD"/*.deb "$PWD"/*.tar.gz "$PWD"/*.zip; do
  [ -e "$made" ] && echo "$made"
done
true
