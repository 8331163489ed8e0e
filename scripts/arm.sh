#!/usr/bin/env bash
# Cross-builds Dictumbox for 64-bit (arm64) or 32-bit (armhf) ARM Linux, a
# Raspberry Pi's: the static program with the tests that need no terminal
# run under qemu, packed as a tarball laid out for /usr/local whose program
# is tried on each Pi's processor, then the Debian package
# (scripts/package.sh).
# Usage: arm.sh arm64|armhf
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=$1
bash "$root/scripts/setup.sh" build "$arch"
cd "$root"
bash scripts/build.sh "$arch"
bash scripts/run_tests.sh "$arch"
tarball=$(bash scripts/pack.sh "build/$arch")
echo "$arch: $tarball"
# The program as the tarball gives it, on every Pi it is for.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
tar -C "$unpacked" -xzf "$tarball"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$arch/CMakeCache.txt")
bash scripts/run_on_pis.sh "$arch" "$unpacked/usr/local/bin/dictumbox" "$version" "the $arch tarball"
bash scripts/package.sh "$arch"
