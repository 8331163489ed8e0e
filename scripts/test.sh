#!/usr/bin/env bash
# Builds Dictumbox with its tests and runs them all through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" cmake g++ ninja-build pkg-config libgtest-dev libvterm-dev strace mandoc systemd

cd "$root"
cmake --preset default
cmake --build --preset default
ctest --preset default
