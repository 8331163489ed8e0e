#!/usr/bin/env bash
# Prints why each test that CTest counted as skipped was skipped: CTest's
# summary names them but not the reason they gave.
# Usage: skip_reasons.sh BUILD-FOLDER
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
  take { print "skipped: " test ": " $0; take = 0; next }
  /: Skipped$/ { take = 1; next }
  /^skipped: / { sub(/^skipped: /, ""); print "skipped: " test ": " $0 }
' "$log"
