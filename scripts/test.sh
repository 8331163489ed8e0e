#!/usr/bin/env bash
# Builds Dictumbox with its tests and runs them all through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build test

cd "$root"
# CI sets DICTUMBOX_WERROR=ON; a build by hand keeps warnings as warnings.
cmake --preset default -DDICTUMBOX_WERROR="${DICTUMBOX_WERROR:-OFF}"
cmake --build --preset default
bash scripts/run_tests.sh default
