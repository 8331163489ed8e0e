#!/usr/bin/env bash
# The README's example of dictumbox-check is what the check says of the
# example board with the pointer at 7, word for word.
# Usage: readme_check_test.sh DICTUMBOX-CHECK
set -euo pipefail
check=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
cp "$root"/examples/board/* "$board/"
printf '7\r\n' >"$board/pointer.ndx"
said=$(cd "$board" && { "$check" || true; } | sed 's/^/    /')
shown=$(sed -n '/For the example board with the pointer/,/^Its exit status/p' "$root/README.md" |
          sed -n '/^    /p')
if [ -z "$shown" ] || [ "$said" != "$shown" ]; then
  echo "the README's example of dictumbox-check differs from what it says:" >&2
  diff <(echo "$shown") <(echo "$said") >&2 || true
  exit 1
fi
echo "README: the check's example is what it says of the example board"
