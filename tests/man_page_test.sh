#!/usr/bin/env bash
# The man page as built passes mandoc's lint, and lists every exit status
# the program gives.
# Usage: man_page_test.sh MAN-PAGE
set -euo pipefail
page=$1
command -v mandoc >/dev/null || { echo "skipped: mandoc is not installed"; exit 77; }
mandoc -Tlint "$page"
for status in 0 2 3 4 5 101 106 150 160 161 162 255; do
  grep -qE "^\.B (.*[ ,])?$status(,|$)" "$page" || { echo "exit status $status is not listed"; exit 1; }
done
echo "man page: clean, every exit status listed"
