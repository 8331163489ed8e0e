#!/usr/bin/env bash
# Runs the tests of a built preset through CTest, then says why each test
# that CTest counted as skipped was skipped: its summary names them but
# not the reason they gave.
# Usage: run_tests.sh PRESET
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=$1
cd "$root"
status=0
ctest --preset "$preset" || status=$?
log="build/$preset/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
  awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
    take { print "skipped: " test ": " $0; take = 0; next }
    /: Skipped$/ { take = 1; next }
    /^skipped: / { sub(/^skipped: /, ""); print "skipped: " test ": " $0 }
  ' "$log"
fi
exit "$status"
