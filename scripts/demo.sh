#!/usr/bin/env bash
# Builds Dictumbox and shows the next quote of the example board, kept in a
# scratch copy outside this repository: each call shows the next quote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build

bash "$root/scripts/build.sh" demo
build="$root/build/demo"

board="${XDG_CACHE_HOME:-$HOME/.cache}/dictumbox/demo-board"
# A home that is not this user's (after sudo -u or setpriv) cannot keep the
# board: the checkout's build folder keeps it instead.
if ! { mkdir -p "$board" 2>/dev/null && [ -w "$board" ]; }; then
  board="$root/build/demo-board"
  mkdir -p "$board"
fi
[ -f "$board/quotes.bbs" ] || cp "$root"/examples/board/* "$board"/

status=0
(cd "$board" && "$build/dictumbox") || status=$?
echo "Demo board: $board (exit status $status; run this again for the next quote)"
echo "Its display file, auto.asc, now reads:"
tr -d '\r' < "$board/auto.asc" | sed 's/^/  | /'
exit "$status"
