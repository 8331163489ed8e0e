#!/usr/bin/env bash
# valgrind's memcheck over full runs of the example board: a copied quote
# and the end-of-file fallback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build memcheck
bash "$root/scripts/build.sh" memcheck
build="$root/build/memcheck"

board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
cp "$root"/examples/board/* "$board"/
for pointer in 1 100000; do
  printf '%s\r\n' "$pointer" > "$board/pointer.ndx"
  (cd "$board" && setsid -w valgrind -q --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite "$build/dictumbox" </dev/null)
  echo "memcheck: run with pointer $pointer clean"
done
