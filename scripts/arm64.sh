#!/usr/bin/env bash
# Cross-builds the static arm64 Linux program (a Raspberry Pi's), runs the
# tests that need no terminal under qemu, and packs the tarball.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" cmake ninja-build g++-aarch64-linux-gnu qemu-user-static libgtest-dev
cd "$root"
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 >/dev/null
ctest --preset arm64
(cd build/arm64 && rm -f ./*.tar.gz && cpack >/dev/null)
echo "arm64: $(ls build/arm64/dictumbox-*-linux-aarch64.tar.gz)"
