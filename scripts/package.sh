#!/usr/bin/env bash
# Builds the Debian package (linked dynamically, as Debian prefers) and
# checks it with lintian: no error and no warning may remain.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build package
cd "$root"
bash scripts/build.sh package
(cd build/package && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls build/package/*.deb)
echo "package: $deb"
report=$(lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 || true)
[ -z "$report" ] || echo "$report"
if echo "$report" | grep -qE '^(E|W): '; then
  echo "lintian: errors or warnings above" >&2
  exit 1
fi
echo "lintian: no error and no warning"
