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
if grep -aqE $'\e\\[2J|Dictumbox version|Auto\\.Asc has been created' "$typescript"; then
  echo "test_on_terminal: a test drew Dictumbox's screen on the caller's terminal" >&2
  exit 1
fi
echo "test_on_terminal: the terminal holds the test output alone"
exit "$status"
