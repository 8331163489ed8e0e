#!/usr/bin/env bash
# Cross-builds the static arm64 Linux program (a Raspberry Pi's), runs the
# tests that need no terminal under qemu, and packs the tarball.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build arm64
cd "$root"
bash scripts/build.sh arm64
ctest --preset arm64
(cd build/arm64 && rm -f ./*.tar.gz && cpack >/dev/null)
echo "arm64: $(ls build/arm64/dictumbox-*-linux-aarch64.tar.gz)"
