#!/usr/bin/env bash
# Cross-builds Dictumbox for 64-bit (arm64) or 32-bit (armhf) ARM Linux, a
# Raspberry Pi's: the static program with the tests that need no terminal
# run under qemu, packed as a tarball laid out for /usr/local, then the
# Debian package (scripts/package.sh).
# Usage: arm.sh arm64|armhf
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=$1
bash "$root/scripts/setup.sh" build "$arch"
cd "$root"
bash scripts/build.sh "$arch"
bash scripts/run_tests.sh "$arch"
echo "$arch: $(bash scripts/pack.sh "build/$arch")"
bash scripts/package.sh "$arch"
