#!/usr/bin/env bash
# Runs scripts/test.sh as from a SysOp's terminal: on a pseudo-terminal of
# its own (made by script), whose every byte is kept; fails where a test
# drew Dictumbox's screen on it, since the caller's terminal must hold the
# test output alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
typescript=$(mktemp)
trap 'rm -f "$typescript"' EXIT
status=0
script --quiet --flush --return --command "bash $(printf '%q' "$root/scripts/test.sh")" \
  "$typescript" </dev/null || status=$?
# The screen's own marks: the banner's clear, its box's text, the summary.
marks=$'\e\\[2J|Dictumbox version|Auto\\.Asc has been created'
if offset=$(grep -aboE -m1 "$marks" "$typescript"); then
  # CTest prints a test's Start line when it starts and its result line when
  # it ends: the tests started but not ended before the first mark are the
  # ones that can have drawn it.
  drawers=$(head -c "${offset%%:*}" "$typescript" | tr -d '\r' | awk '
    /^ *Start +[0-9]+: / { sub(/^ *Start +[0-9]+: /, ""); running[$0] = 1; next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, ""); delete running[$1] }
    END { for (name in running) print name }' | sort | paste -sd ' ')
  echo "test_on_terminal: a test drew Dictumbox's screen on the caller's terminal" \
    "(running then: ${drawers:-none that CTest had started})" >&2
  exit 1
fi
echo "test_on_terminal: the terminal holds the test output alone"
exit "$status"
