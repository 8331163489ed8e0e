#!/usr/bin/env bash
# The whole test suite, built with the address and undefined-behaviour
# sanitizers; the program the tests start is the sanitized one too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build test
cd "$root"
export ASAN_OPTIONS=abort_on_error=0:exitcode=199:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=198
cmake --preset sanitize
cmake --build --preset sanitize
bash scripts/run_tests.sh sanitize
